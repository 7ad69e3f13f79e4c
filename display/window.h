// The live window: shows a pixel buffer, tells of keys, clicks and close
// requests. It lives in a module of its own, loaded on first use, so a
// headless run never loads SDL or the window system's libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "display/window_module.h"

namespace treesheet {

inline constexpr const char* kWindowTitle = "Quorvex Application";

struct WindowEvent {
    enum class Kind { Key, Click, Close, Expose } kind = Kind::Key;
    int key = 0;        // TreesheetKey, a lowercase letter or a digit
    int modifiers = 0;  // TreesheetModifier bits
    int x = 0, y = 0;   // the clicked buffer pixel
};

class Window {
public:
    // Opens a visible, fixed-size window centred on the desktop whose client
    // area is width * zoom by height * zoom. Fails with kNoWindow and the
    // cause when no window can be made (no display, no module, a library
    // missing); window is then null.
    static Status Open(int width, int height, int zoom, const std::string& title, std::unique_ptr<Window>& window);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Show(const std::uint32_t* pixels, int width, int height);
    void SetTitle(const std::string& title);
    bool Resize(int width, int height, int zoom);
    // The next event, waiting up to timeoutMs; nothing when none came.
    std::optional<WindowEvent> NextEvent(int timeoutMs);
    // Drops every queued event, so the window stays responsive to the
    // window manager while the program ignores input.
    void DrainEvents();

private:
    Window(const TreesheetWindowFunctions* functions, TreesheetWindow* handle)
        : functions_(functions), handle_(handle) {}
    const TreesheetWindowFunctions* functions_;
    TreesheetWindow* handle_;
};

}  // namespace treesheet
