// Many sheets in one run: each job's --count expanded into sheets of
// consecutive seeds, each made in a process of its own, several at once.
#pragma once

#include <cstdint>
#include <vector>

#include "app/exit_status.h"
#include "app/run_options.h"
#include "base/status.h"

namespace treesheet {

// The sheets of the jobs in order: a job of count N from seed S (the clock's
// seed when it gives none) makes the seeds S, S+1, ... (mod 2^32), and {n}
// counts the sheets of the whole batch from 0. Refused when two sheets would
// write one path.
Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, std::vector<RunOptions>& sheets);

// Makes the sheets, jobs of them at once (0: one for each processor), each
// exactly as it is made alone and its files one unit. A sheet that fails is
// reported with its number and seed and the others go on; kOutputFailed if
// any failed. On a terminal a progress bar shows after a second and leaves
// one summary line, which verbose also prints.
ExitStatus RunBatch(const std::vector<RunOptions>& sheets, int jobs, bool verbose);

}  // namespace treesheet
