// Loading the program's own modules (shared objects built beside it), so
// that libraries only some runs need are loaded only by those runs.
#pragma once

#include <string>

namespace treesheet {

// Loads fileName from beside the executable (a build tree) or from
// ../lib/treesheet/ (an installed tree) and looks up entry. Returns the
// entry's address, or null with the cause in error: not found, or found but
// not loadable (usually a library it needs is missing), or without the entry.
// A loaded module stays loaded for the life of the process.
void* LoadModuleEntry(const std::string& fileName, const char* entry, std::string& error);

}  // namespace treesheet
