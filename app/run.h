// One run of the program: generate the sheet (windowed or headless), write
// it and its atlas, report failures as one line.
#pragma once

#include "app/exit_status.h"
#include "app/run_options.h"
#include "base/status.h"

namespace treesheet {

// One sheet: its names' {seed} and {n} filled in (n is 0), the failure
// reported as one line.
ExitStatus RunTreesheet(const RunOptions& options);

// One sheet whose names are as they are written; a failure is returned, not
// printed. The caller has installed the output cleanup.
Status RunSheet(const RunOptions& options);

}  // namespace treesheet
