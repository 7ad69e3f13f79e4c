// One run of the program: open the surface, generate, save, report.
#pragma once

#include "app/run_options.h"

namespace treesheet {

// Returns the exit status.
int RunTreesheet(const RunOptions& options);

}  // namespace treesheet
