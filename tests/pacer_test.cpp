// Present pacing over a fake clock: the 60-per-second schedule with its
// carried remainder, sleeping only for ticks ahead, and no catch-up after a late frame.
#include "display/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace treesheet {
namespace {

// A clock that moves only when the pacer sleeps or the test lets time pass.
struct FakeTime {
    explicit FakeTime(std::int64_t start) : now(start) {}

    std::int64_t now;
    int clockReads = 0;
    std::vector<std::int64_t> sleeps;  // the "until" of every sleep

    Pacer MakePacer() {
        return Pacer(
            [this] {
                ++clockReads;
                return now;
            },
            [this](std::int64_t until) {
                sleeps.push_back(until);
                if (until > now) now = until;
            });
    }
};

// The tick after n presents on time: each present adds 16 ms and 40/60 ms to
// an accumulator that adds a millisecond per 60 it collects, so n presents add
// 16 n + floor(40 n / 60) = floor(1000 n / 60) ms.
std::int64_t ScheduledOffset(std::int64_t presents) { return presents * 1000 / 60; }

TEST(Pacer, SleepsUntilEachTickOfTheSixtyPerSecondSchedule) {
    FakeTime time(123456);
    const std::int64_t start = time.now;
    Pacer pacer = time.MakePacer();

    for (std::int64_t n = 1; n <= 180; ++n) {
        time.clockReads = 0;
        pacer.WaitForTick();
        const std::int64_t expected = start + ScheduledOffset(n);
        ASSERT_EQ(pacer.Tick(), expected) << "present " << n;
        // One sleep for the tick itself, not a poll of the clock until it comes.
        ASSERT_EQ(time.sleeps.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(time.sleeps.back(), expected) << "present " << n;
        ASSERT_LE(time.clockReads, 1) << "present " << n;
    }
    // Whole seconds carry no drift: 60 presents span exactly 1000 ms.
    EXPECT_EQ(time.sleeps[59] - start, 1000);
    EXPECT_EQ(time.sleeps[119] - time.sleeps[59], 1000);
    EXPECT_EQ(time.sleeps[179] - time.sleeps[119], 1000);
}

TEST(Pacer, LatePresentRestartsFromNowWithoutCatchingUp) {
    FakeTime time(5000);
    const std::int64_t start = time.now;
    Pacer pacer = time.MakePacer();
    for (int n = 1; n <= 4; ++n) pacer.WaitForTick();
    ASSERT_EQ(time.now, start + ScheduledOffset(4));

    // The fifth frame takes 100 ms to paint: its tick is long past.
    time.now += 100;
    const std::int64_t late = time.now;
    const std::size_t sleepsBefore = time.sleeps.size();
    pacer.WaitForTick();
    EXPECT_EQ(time.sleeps.size(), sleepsBefore) << "slept for a tick already past";
    EXPECT_EQ(pacer.Tick(), late);

    // The schedule restarts from that moment, the accumulator carrying on:
    // the missed ticks are not rushed through.
    for (std::int64_t m = 1; m <= 10; ++m) {
        pacer.WaitForTick();
        ASSERT_EQ(time.sleeps.back(), late + ScheduledOffset(5 + m) - ScheduledOffset(5))
            << "present " << 5 + m;
    }
}

TEST(Pacer, TickExactlyNowNeedsNoSleep) {
    FakeTime time(0);
    Pacer pacer = time.MakePacer();
    time.now = ScheduledOffset(1);
    pacer.WaitForTick();
    EXPECT_TRUE(time.sleeps.empty());
    EXPECT_EQ(pacer.Tick(), ScheduledOffset(1));
}

}  // namespace
}  // namespace treesheet
