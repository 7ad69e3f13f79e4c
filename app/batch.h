// Many sheets in one run: each job's --count expanded into sheets of
// consecutive seeds, each made in a process of its own, several at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/run_options.h"
#include "base/status.h"

namespace treesheet {

// A batch's sheets as their jobs: each job's options held once (jobs of
// one palette share it), and a sheet's own options made from its job and
// number when it starts. A plan of 100,000 sheets takes the memory of its
// jobs, and every sheet is forked from a process of that size.
class BatchPlan {
public:
    std::int64_t Sheets() const { return sheets_; }
    // Sheet n's options: its job's, headless, with its seed and every
    // name's {seed} and {n} filled in.
    RunOptions Sheet(std::int64_t n) const;
    // The folders the sheets write their files in, resolved, each once.
    const std::vector<std::string>& Folders() const { return folders_; }

private:
    friend Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, BatchPlan& plan);
    struct Job {
        RunOptions options;
        std::uint32_t firstSeed;
        std::int64_t firstSheet;
    };
    std::vector<Job> jobs_;
    std::int64_t sheets_ = 0;
    std::vector<std::string> folders_;
};

// The sheets of the jobs in order: a job of count N from seed S (the clock's
// seed when it gives none) makes the seeds S, S+1, ... (mod 2^32), and {n}
// counts the sheets of the whole batch from 0. Refused when two sheets would
// write one file, or one sheet two of its files at one (as a run alone
// refuses it).
Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, BatchPlan& plan);

// The same, every sheet's options made at once (for a few sheets).
Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, std::vector<RunOptions>& sheets);

// Makes the sheets, jobs of them at once (0: one for each processor), each
// exactly as it is made alone and its files one unit. A sheet that fails is
// reported with its number and seed and the others go on; kOutputFailed if
// any failed. When the system refuses a process, a pipe or a sheet's thread
// while other sheets run, fewer run at once from then on and the refused
// sheet starts again once one has ended; only a sheet refused with none
// beside it fails. On a terminal a progress bar shows after a second and
// leaves one summary line, which verbose also prints. Stopped by a
// termination signal, the batch passes it on to its running sheets, waits
// for them (each removes what it has not put in place) and then ends as the
// signal ends a process; killed outright, its sheets die with it. Stale
// hidden files are swept from each folder once, before any sheet starts.
ExitStatus RunBatch(const BatchPlan& plan, int jobs, bool verbose);

}  // namespace treesheet
