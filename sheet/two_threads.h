// Work shared between this thread and one helper: a role for each thread,
// or a list of independent tasks both take from. A build without threads
// (TREESHEET_THREADS 0, as the web module is built) runs the tasks on this
// thread and starts no role.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "base/status.h"

#ifndef TREESHEET_THREADS
#define TREESHEET_THREADS 1
#endif

namespace treesheet {

// Which of the two threads a role runs on.
enum class ThreadSide { kThis, kHelper };

// Runs work(ThreadSide::kHelper) on a new thread and work(ThreadSide::kThis)
// here, and returns once both have finished. The first exception either side
// throws is rethrown here then; onFailure(side) runs on the failing thread
// as soon as it fails, so that the other side, if it waits for this one, can
// be let go. A helper that cannot start is kResource, and nothing has run;
// so it is in a build without threads, where two roles that may wait for
// each other cannot share one thread.
template <class Work, class OnFailure>
Status RunOnTwoThreads(Work work, OnFailure onFailure) {
#if !TREESHEET_THREADS
    (void)work;
    (void)onFailure;
    return {StatusCode::kResource, "this build paints on one thread"};
#else
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](ThreadSide side) {
        try {
            work(side);
        } catch (...) {
            {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
            onFailure(side);
        }
    };
    std::thread helper;
    try {
        helper = std::thread(run, ThreadSide::kHelper);
    } catch (const std::system_error& error) {
        return {StatusCode::kResource, "cannot start a painting thread: " + error.code().message()};
    }
    run(ThreadSide::kThis);
    helper.join();
    if (failure) std::rethrow_exception(failure);
    return Status::Ok();
#endif
}

// Tasks 0 .. count-1, handed out one at a time to whichever thread asks next.
class SharedTasks {
public:
    explicit SharedTasks(std::size_t count) : count_(count) {}

    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // Runs worker(task) on the next tasks until none are left, the tasks are
    // stopped, or a worker returns false (which stops them for both threads
    // and is remembered: the lowest such task is Failed()).
    template <class Worker>
    void RunEach(Worker& worker) {
        for (std::size_t task; !stopped_.load() && (task = next_.fetch_add(1)) < count_;) {
            if (!worker(task)) {
                for (std::size_t seen = failed_.load(); task < seen && !failed_.compare_exchange_weak(seen, task);) {
                }
                Stop();
            }
        }
    }
    void Stop() { stopped_.store(true); }
    std::size_t Failed() const { return failed_.load(); }

private:
    const std::size_t count_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<std::size_t> failed_{kNone};
};

// Runs tasks 0 .. count-1 on both threads, each taking the next from a
// shared counter. `makeWorker` runs once on each thread and returns that
// thread's worker, so scratch state is never shared; a worker returns false
// when its task's random draws left the plan, which stops both threads and
// makes the result an internal error of the text `offPlanText(task)` gives
// for the lowest such task. Without threads this thread takes every task in
// order, with the same stop and the same result; an exception leaves at once.
template <class MakeWorker, class OffPlanText>
Status RunOnTwoThreads(std::size_t count, MakeWorker makeWorker, OffPlanText offPlanText) {
    SharedTasks tasks(count);
#if TREESHEET_THREADS
    const Status status = RunOnTwoThreads(
        [&](ThreadSide) {
            auto worker = makeWorker();
            tasks.RunEach(worker);
        },
        [&](ThreadSide) { tasks.Stop(); });
#else
    auto worker = makeWorker();
    tasks.RunEach(worker);
    const Status status = Status::Ok();
#endif
    if (status && tasks.Failed() != SharedTasks::kNone) return {StatusCode::kInternal, offPlanText(tasks.Failed())};
    return status;
}

}  // namespace treesheet
