// Paces presents at 60 per second: a 16 ms period with the 40/60 ms remainder
// carried in an accumulator, so 60 presents span exactly 1000 ms.
#pragma once

#include <cstdint>
#include <functional>

namespace treesheet {

class Pacer {
public:
    using Clock = std::function<std::int64_t()>;             // milliseconds, monotonic
    using Sleeper = std::function<void(std::int64_t until)>;  // sleep until that clock value

    static constexpr int kFramesPerSecond = 60;
    static constexpr int kPeriodMs = 1000 / kFramesPerSecond;                       // 16
    static constexpr int kRemainderMs = 1000 - kPeriodMs * kFramesPerSecond;        // 40

    // Pacing starts at the moment of construction.
    Pacer(Clock clock, Sleeper sleeper);

    // Advances the tick by one period and sleeps until it when it lies ahead;
    // a tick already past becomes now, so a late frame is never caught up.
    void WaitForTick();

    std::int64_t Tick() const { return tick_; }

private:
    Clock clock_;
    Sleeper sleeper_;
    std::int64_t tick_;
    int accumulator_ = 0;
};

}  // namespace treesheet
