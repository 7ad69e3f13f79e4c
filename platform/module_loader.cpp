// dlopen and dlsym over the module's two possible places.
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/process_paths.h"

namespace treesheet {

void* LoadModuleEntry(const std::string& fileName, const char* entry, std::string& error) {
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {folder + "/" + fileName, folder + "/../lib/treesheet/" + fileName};
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // Present but unloadable: usually a library it needs is missing.
            const char* why = dlerror();
            error = "the module " + path + " could not be loaded: " + (why != nullptr ? why : "unknown cause");
            return nullptr;
        }
        void* address = dlsym(module, entry);
        if (address == nullptr) error = "the module " + path + " does not match this program";
        return address;
    }
    error = "the module " + fileName + " was not found beside the program";
    return nullptr;
}

}  // namespace treesheet
