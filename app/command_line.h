// Turns the command line into RunOptions, or into what to print and the exit status.
#pragma once

#include <string>

#include "app/run_options.h"

namespace treesheet {

struct ParsedCommandLine {
    bool run = false;       // true: run with options; false: print and exit
    RunOptions options;
    int exitStatus = kExitDone;
    std::string standardOutput;  // help or version text
    std::string errorLine;       // one line for standard error, without newline
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace treesheet
