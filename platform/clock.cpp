// Clock readings through clock_gettime and an absolute clock_nanosleep.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace treesheet {

namespace {
std::int64_t ReadMilliseconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

std::uint32_t MillisecondsSinceBoot() {
    // CLOCK_BOOTTIME keeps counting through suspend, like an uptime counter.
    return static_cast<std::uint32_t>(ReadMilliseconds(CLOCK_BOOTTIME));
}

std::int64_t MonotonicMilliseconds() { return ReadMilliseconds(CLOCK_MONOTONIC); }

void SleepUntilMilliseconds(std::int64_t until) {
    timespec target{};
    target.tv_sec = static_cast<time_t>(until / 1000);
    target.tv_nsec = static_cast<long>((until % 1000) * 1000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

}  // namespace treesheet
