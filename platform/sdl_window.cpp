// The live window on SDL2: shows the back buffer through the window's own
// software surface, scaled by the zoom with nearest neighbour, and ignores all input.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace treesheet {

namespace {

class SdlWindow final : public FrameView {
public:
    SdlWindow(SDL_Window* window, int zoom) : window_(window), zoom_(zoom) {}
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    ~SdlWindow() override {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    void Show(const std::uint32_t* pixels, int width, int height) override {
        // The run reads no input: events are drained only so the window stays
        // responsive to the window manager; close requests, keys and clicks are dropped.
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4,
            SDL_PIXELFORMAT_ARGB8888);
        if (target == nullptr || source == nullptr) {
            SDL_FreeSurface(source);
            return;
        }
        // Every pixel is opaque: a plain copy, never a blend.
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_Rect area{0, 0, width * zoom_, height * zoom_};
        SDL_BlitScaled(source, nullptr, target, &area);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(window_);
    }

private:
    SDL_Window* window_;
    int zoom_;
};

}  // namespace

std::unique_ptr<FrameView> OpenSdlWindow(int width, int height, int zoom, std::string& error) {
    zoom = std::max(zoom, 1);
    // The program handles SIGINT and SIGTERM itself; SDL must leave them alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Present through the window system's own image transfer rather than a
    // GL texture, which without a GPU would rasterise on the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only drivers that put a window on a desktop (an SDL_VIDEODRIVER set by
    // the user still wins): without a display SDL would otherwise settle for
    // its invisible offscreen driver. Wayland is tried only in a Wayland
    // session, since its library complains on stderr everywhere else.
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        if (std::getenv("DISPLAY") == nullptr && !wayland) error += ": DISPLAY is not set";
        SDL_Quit();
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width * zoom, height * zoom, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlWindow>(window, zoom);
}

}  // namespace treesheet

// The module's entry point, looked up by name when the window is loaded. Only
// plain C types cross: the program and the module may each carry their own
// C++ runtime. On failure the cause goes into error (size bytes, terminated).
extern "C" __attribute__((visibility("default"))) treesheet::FrameView* treesheet_open_window(
    int width, int height, int zoom, char* error, std::size_t size) {
    std::string cause;
    std::unique_ptr<treesheet::FrameView> view = treesheet::OpenSdlWindow(width, height, zoom, cause);
    if (!view && size > 0) std::snprintf(error, size, "%s", cause.c_str());
    return view.release();
}
