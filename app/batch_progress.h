// The lines a batch shows on a terminal while it runs, and the line it
// leaves: sheets done of the total, the rate, the time left.
#pragma once

#include <cstdint>
#include <string>

namespace treesheet {

struct BatchProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::int64_t failed = 0;
    double seconds = 0;  // since the batch started
};

// One line that fits columns characters: a bar, "12/50 sheets",
// "3.4/s" and "11 s left" (the rate and time once a sheet is done).
std::string ProgressBarLine(const BatchProgress& progress, int columns);

// What the batch did, once it is over: "50 sheets in 14.2 s (3.5/s)", and
// how many failed.
std::string BatchSummaryLine(const BatchProgress& progress);

}  // namespace treesheet
