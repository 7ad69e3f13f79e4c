// The manual page treesheet(1), written from the option table, the exit
// statuses, the shipped styles and the usage examples.
#pragma once

#include <string>

namespace treesheet {

// The page in roff with the man macros; version is the program's.
std::string ManPage(const std::string& version);

}  // namespace treesheet
