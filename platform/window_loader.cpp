// Opens the window through its module, loaded on first use, so that only a
// windowed run pays for loading SDL and the window system's libraries.
#include <dlfcn.h>

#include "platform/process_paths.h"
#include "platform/window.h"

namespace treesheet {

std::unique_ptr<FrameView> OpenWindow(int width, int height, int zoom, std::string& error) {
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {folder + "/" + kWindowModuleName,
                                      folder + "/../lib/treesheet/" + kWindowModuleName};
    void* module = nullptr;
    std::string why;
    for (const std::string& path : candidates) {
        // The module stays loaded for the life of the process: the window's
        // code must outlive the view it returns.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) break;
        if (why.empty()) why = dlerror();
    }
    if (module == nullptr) {
        error = "window support not found: " + why;
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
    if (entry == nullptr) {
        error = std::string("window module without its entry point: ") + dlerror();
        return nullptr;
    }
    char cause[512] = {};
    std::unique_ptr<FrameView> view(entry(width, height, zoom, cause, sizeof cause));
    if (!view) error = cause;
    return view;
}

}  // namespace treesheet
