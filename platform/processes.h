// Whether another process is still running, as the hidden files a run leaves
// behind are judged: a file named for a process that has ended is stale.
#pragma once

#include <sys/types.h>

#include <ctime>

namespace treesheet {

// Whether process pid runs now and was already running at time made (seconds
// since the epoch): a pid that has ended, or was taken again by a process
// started later, made nothing that is still in use.
bool ProcessRanSince(pid_t pid, std::time_t made);

}  // namespace treesheet
