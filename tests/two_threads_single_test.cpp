// The task sharer built without threads (as the web module is): every task
// runs on the calling thread, in order, with the same stop at the first task
// off its plan and the same exceptions as with two threads; two roles are
// refused as a helper that cannot start, before either runs.
#define TREESHEET_THREADS 0
#include "sheet/two_threads.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace treesheet {
namespace {

TEST(SingleThreadTasksTest, EveryTaskRunsOnTheCallingThreadInOrder) {
    std::vector<std::size_t> done;
    int workers = 0;
    const std::thread::id caller = std::this_thread::get_id();
    const Status status = RunOnTwoThreads(7, [&] {
        ++workers;
        return [&](std::size_t task) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            done.push_back(task);
            return true;
        };
    }, [](std::size_t) { return std::string("off plan"); });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(workers, 1);
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(SingleThreadTasksTest, StopsAtTheFirstTaskOffItsPlanAndRethrows) {
    std::vector<std::size_t> done;
    const Status status = RunOnTwoThreads(9, [&] {
        return [&](std::size_t task) {
            done.push_back(task);
            return task != 4;
        };
    }, [](std::size_t task) { return "task " + std::to_string(task) + " left its plan"; });
    EXPECT_EQ(status.code(), StatusCode::kInternal);
    EXPECT_NE(status.Message().find("task 4 left its plan"), std::string::npos);
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_THROW(RunOnTwoThreads(3, [] {
        return [](std::size_t task) -> bool {
            if (task == 1) throw std::runtime_error("broken");
            return true;
        };
    }, [](std::size_t) { return std::string(); }), std::runtime_error);
}

TEST(SingleThreadTasksTest, TwoRolesAreRefusedAsAHelperThatCannotStart) {
    int ran = 0;
    const Status status = RunOnTwoThreads([&](ThreadSide) { ++ran; }, [](ThreadSide) {});
    EXPECT_EQ(status.code(), StatusCode::kResource);
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace treesheet
