// The live window: a view of the back buffer, shown on every present.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/drawing_surface.h"

namespace treesheet {

inline constexpr const char* kWindowTitle = "Quorvex Application";

// The window lives in a module of its own (libtreesheet-window.so beside the
// executable, or in ../lib/treesheet/), loaded only when a window is asked
// for: a headless run never loads SDL or the window system's libraries.
inline constexpr const char* kWindowModuleName = "libtreesheet-window.so";
inline constexpr const char* kWindowModuleEntry = "treesheet_open_window";
using WindowModuleEntry = FrameView* (*)(int width, int height, int zoom, char* error, std::size_t size);

// Opens a visible, fixed-size window centred on the desktop whose client area
// is width * zoom by height * zoom, showing the back buffer scaled by zoom
// (nearest neighbour). Returns null, with the cause in error, when no window
// can be made (no display, no video driver, no window module).
std::unique_ptr<FrameView> OpenWindow(int width, int height, int zoom, std::string& error);

}  // namespace treesheet
