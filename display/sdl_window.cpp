// The window module on SDL2: shows the buffer through the window's own
// software surface, scaled by the zoom with nearest neighbour, and turns the
// few inputs the program reads into plain C events.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "display/window_module.h"

struct TreesheetWindow {
    SDL_Window* window = nullptr;
    int zoom = 1;
};

namespace {

void Fail(char* error, std::size_t size, const char* cause) {
    if (size > 0) std::snprintf(error, size, "%s", cause);
}

TreesheetWindow* Open(int width, int height, int zoom, const char* title, char* error, std::size_t size) {
    zoom = std::max(zoom, 1);
    // The program handles its signals itself; SDL must leave them alone.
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
        char cause[512];
        std::snprintf(cause, sizeof cause, "%s%s", SDL_GetError(),
                      std::getenv("DISPLAY") == nullptr && !wayland ? ": DISPLAY is not set" : "");
        Fail(error, size, cause);
        SDL_Quit();
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * zoom,
                                          height * zoom, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        Fail(error, size, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    auto* handle = new (std::nothrow) TreesheetWindow{window, zoom};
    if (handle == nullptr) {
        Fail(error, size, "out of memory");
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    return handle;
}

void Show(TreesheetWindow* handle, const std::uint32_t* pixels, int width, int height) {
    SDL_Surface* target = SDL_GetWindowSurface(handle->window);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (target == nullptr || source == nullptr) {
        SDL_FreeSurface(source);
        return;
    }
    // Every shown pixel is opaque: a plain copy, never a blend.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect area{0, 0, width * handle->zoom, height * handle->zoom};
    SDL_BlitScaled(source, nullptr, target, &area);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(handle->window);
}

void SetTitle(TreesheetWindow* handle, const char* title) { SDL_SetWindowTitle(handle->window, title); }

int Resize(TreesheetWindow* handle, int width, int height, int zoom) {
    handle->zoom = std::max(zoom, 1);
    const int w = width * handle->zoom;
    const int h = height * handle->zoom;
    // The window keeps a fixed size: both size limits move with it.
    SDL_SetWindowMinimumSize(handle->window, w, h);
    SDL_SetWindowMaximumSize(handle->window, w, h);
    SDL_SetWindowSize(handle->window, w, h);
    SDL_SetWindowPosition(handle->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return SDL_GetWindowSurface(handle->window) != nullptr ? 1 : 0;
}

int KeyOf(const SDL_Keysym& key) {
    const SDL_Keycode code = key.sym;
    if (code >= 'a' && code <= 'z') return static_cast<int>(code);
    if (code >= '0' && code <= '9') return static_cast<int>(code);
    switch (code) {
        case SDLK_BACKSPACE: return TREESHEET_KEY_BACKSPACE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return TREESHEET_KEY_RETURN;
        case SDLK_ESCAPE: return TREESHEET_KEY_ESCAPE;
        case SDLK_SPACE: return TREESHEET_KEY_SPACE;
        case SDLK_PLUS:
        case SDLK_EQUALS:  // the plus key without shift on most layouts
        case SDLK_KP_PLUS: return TREESHEET_KEY_PLUS;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return TREESHEET_KEY_MINUS;
        default: return 0;
    }
}

// Turns one SDL event into ours; false for events the program ignores.
bool Translate(const TreesheetWindow* handle, const SDL_Event& in, TreesheetEvent* out) {
    *out = TreesheetEvent{};
    switch (in.type) {
        case SDL_QUIT:
            out->kind = TREESHEET_EVENT_CLOSE;
            return true;
        case SDL_WINDOWEVENT:
            if (in.window.event == SDL_WINDOWEVENT_CLOSE) {
                out->kind = TREESHEET_EVENT_CLOSE;
                return true;
            }
            if (in.window.event == SDL_WINDOWEVENT_EXPOSED) {
                out->kind = TREESHEET_EVENT_EXPOSE;
                return true;
            }
            return false;
        case SDL_KEYDOWN: {
            const int key = KeyOf(in.key.keysym);
            if (key == 0) return false;
            out->kind = TREESHEET_EVENT_KEY;
            out->key = key;
            if ((in.key.keysym.mod & KMOD_SHIFT) != 0) out->modifiers |= TREESHEET_MOD_SHIFT;
            if ((in.key.keysym.mod & KMOD_CTRL) != 0) out->modifiers |= TREESHEET_MOD_CTRL;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (in.button.button != SDL_BUTTON_LEFT) return false;
            out->kind = TREESHEET_EVENT_CLICK;
            out->x = in.button.x / handle->zoom;
            out->y = in.button.y / handle->zoom;
            return true;
        default:
            return false;
    }
}

int NextEvent(TreesheetWindow* handle, int timeoutMs, TreesheetEvent* event) {
    // Polled, with short sleeps, rather than SDL's waiting call: that one
    // remembers the window it waited on and may later wake it with an X
    // event, which fails with BadWindow (and ends the process) once the
    // window is gone.
    const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(std::max(timeoutMs, 0));
    SDL_Event in;
    for (;;) {
        // Events the program ignores are dropped here, so a wait is only cut
        // short by one it reads.
        while (SDL_PollEvent(&in) != 0) {
            if (Translate(handle, in, event)) return 1;
        }
        if (timeoutMs <= 0 || SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) return 0;
        SDL_Delay(2);
    }
}

void Close(TreesheetWindow* handle) {
    SDL_DestroyWindow(handle->window);
    delete handle;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

constexpr TreesheetWindowFunctions kFunctions = {TREESHEET_WINDOW_ABI, Open, Show, SetTitle, Resize, NextEvent, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TreesheetWindowFunctions* treesheet_window_functions(void) {
    return &kFunctions;
}
