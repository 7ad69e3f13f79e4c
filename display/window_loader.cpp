// Loads the window module on first use and wraps its C functions.
#include <dlfcn.h>
#include <unistd.h>

#include "display/window.h"
#include "platform/process_paths.h"

#ifndef TREESHEET_WINDOW_MODULE
#error "the build names the window module (TREESHEET_WINDOW_MODULE)"
#endif

namespace treesheet {

namespace {

// Finds and loads the module: beside the executable (the build tree), or in
// ../lib/treesheet/ (an installed tree). It stays loaded for the life of the
// process, since the window's code must outlive every window.
const TreesheetWindowFunctions* LoadModule(std::string& error) {
    static const TreesheetWindowFunctions* loaded = nullptr;
    if (loaded != nullptr) return loaded;
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {folder + "/" + TREESHEET_WINDOW_MODULE,
                                      folder + "/../lib/treesheet/" + TREESHEET_WINDOW_MODULE};
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // Present but unloadable: usually a library it needs is missing.
            const char* why = dlerror();
            error = "the window module " + path + " could not be loaded: " + (why ? why : "unknown cause");
            return nullptr;
        }
        auto entry = reinterpret_cast<const TreesheetWindowFunctions* (*)()>(dlsym(module, TREESHEET_WINDOW_ENTRY));
        const TreesheetWindowFunctions* functions = entry != nullptr ? entry() : nullptr;
        if (functions == nullptr || functions->abi != TREESHEET_WINDOW_ABI) {
            error = "the window module " + path + " does not match this program";
            return nullptr;
        }
        loaded = functions;
        return loaded;
    }
    error = std::string("the window module ") + TREESHEET_WINDOW_MODULE + " was not found beside the program";
    return nullptr;
}

}  // namespace

std::unique_ptr<Window> Window::Open(int width, int height, int zoom, const std::string& title,
                                     std::string& error) {
    const TreesheetWindowFunctions* functions = LoadModule(error);
    if (functions == nullptr) return nullptr;
    char cause[512] = {};
    TreesheetWindow* handle = functions->open(width, height, zoom, title.c_str(), cause, sizeof cause);
    if (handle == nullptr) {
        error = cause;
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(functions, handle));
}

Window::~Window() { functions_->close(handle_); }

void Window::Show(const std::uint32_t* pixels, int width, int height) {
    functions_->show(handle_, pixels, width, height);
}

void Window::SetTitle(const std::string& title) { functions_->set_title(handle_, title.c_str()); }

bool Window::Resize(int width, int height, int zoom) { return functions_->resize(handle_, width, height, zoom) != 0; }

std::optional<WindowEvent> Window::NextEvent(int timeoutMs) {
    TreesheetEvent event{};
    if (functions_->next_event(handle_, timeoutMs, &event) == 0) return std::nullopt;
    WindowEvent out;
    switch (event.kind) {
        case TREESHEET_EVENT_KEY: out.kind = WindowEvent::Kind::Key; break;
        case TREESHEET_EVENT_CLICK: out.kind = WindowEvent::Kind::Click; break;
        case TREESHEET_EVENT_CLOSE: out.kind = WindowEvent::Kind::Close; break;
        case TREESHEET_EVENT_EXPOSE: out.kind = WindowEvent::Kind::Expose; break;
        default: return std::nullopt;
    }
    out.key = event.key;
    out.modifiers = event.modifiers;
    out.x = event.x;
    out.y = event.y;
    return out;
}

void Window::DrainEvents() {
    while (NextEvent(0)) {
    }
}

}  // namespace treesheet
