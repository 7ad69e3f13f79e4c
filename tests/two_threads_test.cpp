// The two-thread helper: each role on its own thread, every shared task run
// once, a worker off the plan stopping both, and a failure on one side
// letting go of the other side's wait before it is reported.
#include "sheet/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace treesheet {
namespace {

TEST(TwoThreadsTest, EachRoleRunsOnceOnItsOwnThread) {
    std::thread::id here, helper;
    int runs = 0;
    std::mutex mutex;
    const Status status = RunOnTwoThreads(
        [&](ThreadSide side) {
            std::lock_guard lock(mutex);
            ++runs;
            (side == ThreadSide::kThis ? here : helper) = std::this_thread::get_id();
        },
        [](ThreadSide) {});
    ASSERT_TRUE(status.ok()) << status.Message();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(here, std::this_thread::get_id());
    EXPECT_NE(helper, std::this_thread::get_id());
    EXPECT_NE(helper, std::thread::id{});
}

TEST(TwoThreadsTest, EveryTaskRunsOnceOrAWorkerOffThePlanStopsBoth) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> workers{0};
        const Status status = RunOnTwoThreads(count, [&] {
            ++workers;
            return [&](std::size_t task) {
                ++runs[task];
                return true;
            };
        }, [](std::size_t task) { return "task " + std::to_string(task) + " off the plan"; });
        ASSERT_TRUE(status.ok()) << status.Message();
        EXPECT_EQ(workers.load(), 2);
        for (std::size_t task = 0; task < count; ++task) EXPECT_EQ(runs[task].load(), 1) << "task " << task;
    }
    std::atomic<std::size_t> ran{0};
    const Status stopped = RunOnTwoThreads(1000, [&] {
        return [&](std::size_t task) {
            ++ran;
            return task != 10 && task != 700;
        };
    }, [](std::size_t task) { return "task " + std::to_string(task) + " off the plan"; });
    EXPECT_EQ(stopped.code(), StatusCode::kInternal);
    // The lowest task off the plan is the one told of.
    EXPECT_EQ(stopped.Message(), "internal error (task 10 off the plan)");
    EXPECT_LT(ran.load(), 1000u);
}

// The side that waits for the other (as the encoder waits for painted rows)
// is let go by onFailure when the other fails, and the failure is what the
// helper reports, from either side.
TEST(TwoThreadsTest, AFailureLetsTheWaitingSideGoAndIsRethrown) {
    for (const ThreadSide failing : {ThreadSide::kHelper, ThreadSide::kThis}) {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::vector<ThreadSide> failed;
        auto run = [&] {
            return RunOnTwoThreads(
                [&](ThreadSide side) {
                    if (side == failing) throw std::runtime_error("painting failed");
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return released; });
                },
                [&](ThreadSide side) {
                    std::lock_guard lock(mutex);
                    failed.push_back(side);
                    released = true;
                    changed.notify_all();
                });
        };
        EXPECT_THROW(run(), std::runtime_error);
        EXPECT_EQ(failed, std::vector<ThreadSide>{failing});
    }
}

}  // namespace
}  // namespace treesheet
