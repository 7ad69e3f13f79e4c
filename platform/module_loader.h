// Loading the program's own modules (shared objects built beside it), so
// that libraries only some runs need are loaded only by those runs.
#pragma once

#include <string>

#include "base/status.h"

namespace treesheet {

// Loads fileName from beside the executable (a build tree) or from
// ../lib/treesheet/ (an installed tree) and looks up entry, setting address.
// Fails with kResource and the cause: not found, or found but not loadable
// (usually a library it needs is missing), or without the entry; address is
// then null. A loaded module stays loaded for the life of the process.
Status LoadModuleEntry(const std::string& fileName, const char* entry, void*& address);

}  // namespace treesheet
