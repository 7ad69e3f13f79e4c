// Present pacing over an injected clock and sleeper.
#include "display/pacer.h"

#include <utility>

namespace treesheet {

// The first tick reads the member clock_, as the parameter is already moved from, so clock_ must
// stay declared before tick_.
Pacer::Pacer(Clock clock, Sleeper sleeper)
    : clock_(std::move(clock)), sleeper_(std::move(sleeper)), tick_(clock_()) {}

void Pacer::WaitForTick() {
    tick_ += kPeriodMs;
    accumulator_ += kRemainderMs;
    // From zero the accumulator goes 40, 20, 0, giving steps of 16, 17 and 17 ms.
    if (accumulator_ >= kFramesPerSecond) {
        accumulator_ -= kFramesPerSecond;
        tick_ += 1;
    }
    std::int64_t now = clock_();
    if (tick_ > now) {
        sleeper_(tick_);
    } else {
        tick_ = now;
    }
}

}  // namespace treesheet
