// dlopen and dlsym over the module's two possible places.
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/process_paths.h"

namespace treesheet {

// Resolves one symbol from the first candidate path that exists, trying the executable's folder
// first. Once a file is found its outcome is final: if it fails to load or lacks the entry, the
// second place is not tried.
Status LoadModuleEntry(const std::string& fileName, const char* entry, void*& address) {
    address = nullptr;
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {folder + "/" + fileName, folder + "/../lib/treesheet/" + fileName};
    for (const std::string& path : candidates) {
        // Checking existence first keeps "not found" apart from "found but not loadable".
        if (access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW makes unresolved functions fail here, with a cause to report, not at a later
        // call.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // Present but unloadable: usually a library it needs is missing.
            const char* why = dlerror();
            return {StatusCode::kResource,
                    "the module " + path + " could not be loaded: " + (why != nullptr ? why : "unknown cause")};
        }
        address = dlsym(module, entry);
        if (address == nullptr) return {StatusCode::kResource, "the module " + path + " does not match this program"};
        return Status::Ok();
    }
    return {StatusCode::kResource, "the module " + fileName + " was not found beside the program"};
}

}  // namespace treesheet
