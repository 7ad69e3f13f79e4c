// Shares a list of independent tasks between this thread and one helper, or
// runs them all on this thread in a build without threads (TREESHEET_THREADS
// 0, as the web module is built).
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

// Runs tasks 0 .. count-1, each thread taking the next index from a shared
// counter. `makeWorker` runs once on each thread and returns that thread's
// worker, so scratch state is never shared; a worker returns false when its
// task's random draws left the plan, which stops both threads and makes the
// result an internal error of the text `offPlanText(task)` gives for the
// lowest such task. The first exception on either thread is rethrown here
// once both have finished. Without threads the calling thread takes every
// task in order, with the same stops and the same results.
template <class MakeWorker, class OffPlanText>
Status RunOnTwoThreads(std::size_t count, MakeWorker makeWorker, OffPlanText offPlanText) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> offPlan{kNone};
    std::atomic<bool> stopped{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        try {
            auto worker = makeWorker();
            for (std::size_t task; (task = next.fetch_add(1)) < count && !stopped.load();) {
                if (!worker(task)) {
                    for (std::size_t seen = offPlan.load(); task < seen && !offPlan.compare_exchange_weak(seen, task);) {
                    }
                    stopped.store(true);
                    break;
                }
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
            stopped.store(true);
        }
    };
#if TREESHEET_THREADS
    std::thread helper;
    try {
        helper = std::thread(work);
    } catch (const std::system_error& error) {
        return {StatusCode::kResource, "cannot start a painting thread: " + error.code().message()};
    }
    work();
    helper.join();
#else
    work();
#endif
    if (failure) std::rethrow_exception(failure);
    if (const std::size_t task = offPlan.load(); task != kNone) return {StatusCode::kInternal, offPlanText(task)};
    return Status::Ok();
}

}  // namespace treesheet
