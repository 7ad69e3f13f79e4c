// The system clocks the program reads: the boot-relative millisecond count used
// as the default seed, and the monotonic clock with its sleep for pacing.
#pragma once

#include <cstdint>

namespace treesheet {

// Milliseconds since the system started, as a wrapping 32-bit count.
std::uint32_t MillisecondsSinceBoot();

// Monotonic milliseconds, for pacing.
std::int64_t MonotonicMilliseconds();

// Sleeps until MonotonicMilliseconds() reaches the given value (no busy wait).
void SleepUntilMilliseconds(std::int64_t until);

}  // namespace treesheet
