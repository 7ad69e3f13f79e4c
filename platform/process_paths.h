// Where the running program lives.
#pragma once

#include <string>

namespace treesheet {

// The folder that holds the running executable (from /proc/self/exe), without
// changing the working directory; "." when it cannot be read.
std::string ExecutableFolder();

// The running executable's path (from /proc/self/exe); "treesheet" when it
// cannot be read.
std::string ExecutablePath();

}  // namespace treesheet
