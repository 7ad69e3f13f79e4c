// A drawing surface over a buffer of its own, for tests: opaque black at
// first, as a fresh back buffer.
#pragma once

#include <algorithm>

#include "raster/drawing_surface.h"
#include "raster/rgba_image.h"

namespace treesheet::testing {

struct TestCanvas {
    TestCanvas(int width, int height) : image(width, height), surface(image.pixels.data(), width, height) {
        std::fill(image.pixels.begin(), image.pixels.end(), 0xFF000000u);
    }
    RgbaImage image;
    DrawingSurface surface;
};

}  // namespace treesheet::testing
