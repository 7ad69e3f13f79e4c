// The live window: a view of the back buffer, shown on every present.
#pragma once

#include <memory>
#include <string>

#include "platform/drawing_surface.h"

namespace treesheet {

inline constexpr const char* kWindowTitle = "Quorvex Application";

// Opens a visible, fixed-size window centred on the desktop whose client area
// is width * zoom by height * zoom, showing the back buffer scaled by zoom
// (nearest neighbour). Returns null, with the cause in error, when no window
// can be made (no display, no video driver).
std::unique_ptr<FrameView> OpenWindow(int width, int height, int zoom, std::string& error);

}  // namespace treesheet
