// Loads the window module on first use and wraps its C functions.
#include "display/window.h"
#include "platform/module_loader.h"

#ifndef TREESHEET_WINDOW_MODULE
#error "the build names the window module (TREESHEET_WINDOW_MODULE)"
#endif

namespace treesheet {

namespace {

// The module's functions, loaded on first use.
Status LoadModule(const TreesheetWindowFunctions*& functions) {
    // Kept across calls, so later windows reuse the table; a failed load leaves it null and the
    // next Open tries again.
    static const TreesheetWindowFunctions* loaded = nullptr;
    functions = loaded;
    if (loaded != nullptr) return Status::Ok();
    void* address = nullptr;
    if (Status found = LoadModuleEntry(TREESHEET_WINDOW_MODULE, TREESHEET_WINDOW_ENTRY, address); !found) {
        return Status::Said(StatusCode::kNoWindow, "window support: " + found.Message());
    }
    const TreesheetWindowFunctions* module = reinterpret_cast<const TreesheetWindowFunctions* (*)()>(address)();
    // The version is compared before any function pointer is used, since a table of another layout
    // would send calls through the wrong slots. A module reporting 2 against this program's 1 ends
    // here with kNoWindow.
    if (module == nullptr || module->abi != TREESHEET_WINDOW_ABI) {
        return Status::Said(StatusCode::kNoWindow, std::string("window support: the module ") +
                                                       TREESHEET_WINDOW_MODULE + " does not match this program");
    }
    loaded = functions = module;
    return Status::Ok();
}

}  // namespace

Status Window::Open(int width, int height, int zoom, const std::string& title, std::unique_ptr<Window>& window) {
    // Closes any window the caller still holds before a new one opens, and leaves null on every
    // failure path below.
    window.reset();
    const TreesheetWindowFunctions* functions = nullptr;
    if (Status loaded = LoadModule(functions); !loaded) return loaded;
    // Zeroed, so the message is an empty string if the module writes no cause.
    char cause[512] = {};
    TreesheetWindow* handle = functions->open(width, height, zoom, title.c_str(), cause, sizeof cause);
    // The cause as the window system gave it; the caller shows it in its line.
    if (handle == nullptr) return Status::Said(StatusCode::kNoWindow, cause);
    // The constructor is private, which rules out std::make_unique.
    window.reset(new Window(functions, handle));
    return Status::Ok();
}

// The handle is never null here, as Open builds a Window only around an opened one, and with
// copying deleted it is closed once.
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
    // Kinds are mapped by name because the numbers differ: a key is 1 in the module but 0 in
    // WindowEvent::Kind.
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
    // A zero timeout takes only what is already queued, so the loop doesn't wait for new input.
    while (NextEvent(0)) {
    }
}

}  // namespace treesheet
