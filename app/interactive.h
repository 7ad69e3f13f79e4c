// The interactive window: browse seeds and styles, pick the trees worth
// keeping, write them as a sheet of picked trees (the same path as --trees)
// and print the command that makes the same files again.
#pragma once

#include "app/exit_status.h"
#include "app/run_options.h"

namespace treesheet {

ExitStatus RunInteractive(const RunOptions& options);

}  // namespace treesheet
