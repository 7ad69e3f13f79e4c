// A drawing surface over a buffer of its own, for tests: opaque black at
// first, as a fresh back buffer; and what tests read of painted pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/drawing_surface.h"
#include "raster/rgba_image.h"

namespace treesheet {

inline std::uint32_t ReadPixel(const RgbaImage& image, int x, int y) { return image.Row(y)[x]; }
inline void WritePixel(RgbaImage& image, int x, int y, std::uint32_t value) { image.Row(y)[x] = value; }

// A w x h region of the surface's buffer (its own coordinates) with alpha
// 255, whatever the clip; pixels outside the buffer read as opaque black.
inline RgbaImage ReadBack(const DrawingSurface& surface, int x, int y, int w, int h) {
    RgbaImage image(std::max(w, 0), std::max(h, 0));
    for (int j = 0; j < image.height; ++j) {
        const std::int64_t sy = static_cast<std::int64_t>(y) + j;
        for (int i = 0; i < image.width; ++i) {
            const std::int64_t sx = static_cast<std::int64_t>(x) + i;
            const bool inside = sx >= 0 && sx < surface.Width() && sy >= 0 && sy < surface.Height();
            image.Row(j)[i] =
                inside ? surface.Pixels()[static_cast<std::size_t>(sy) * static_cast<std::size_t>(surface.Width()) +
                                          static_cast<std::size_t>(sx)] |
                             0xFF000000u
                       : 0xFF000000u;
        }
    }
    return image;
}

// The normal a normal map's pixel encodes, in the map's own axes (+Y up);
// not normalised, so that its length shows the encoding's rounding.
struct DecodedNormal {
    double x = 0.0, y = 0.0, z = 0.0;
};
inline DecodedNormal DecodeNormal(std::uint32_t pixel) {
    auto axis = [](std::uint32_t channel) { return static_cast<double>(channel & 0xFFu) / 255.0 * 2.0 - 1.0; };
    return {axis(pixel >> 16), axis(pixel >> 8), axis(pixel)};
}

}  // namespace treesheet

namespace treesheet::testing {

struct TestCanvas {
    TestCanvas(int width, int height) : image(width, height), surface(image.pixels.data(), width, height) {
        std::fill(image.pixels.begin(), image.pixels.end(), 0xFF000000u);
    }
    RgbaImage image;
    DrawingSurface surface;
};

}  // namespace treesheet::testing
