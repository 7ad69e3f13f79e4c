// One run of the program: generate the sheet (windowed or headless), write
// it and its atlas, report failures as one line.
#pragma once

#include "app/exit_status.h"
#include "app/run_options.h"

namespace treesheet {

ExitStatus RunTreesheet(const RunOptions& options);

}  // namespace treesheet
