// The shadow as a map from the ground back to the tree: a shadow row at
// height s above the anchor shows the tree's row at height s / squash,
// moved sideways by shear times that height, so the shadow has no gaps
// however it is squashed.
#include "generator/tree_shadow.h"

#include "generator/light.h"

#include <algorithm>
#include <cmath>

namespace treesheet {

namespace {

// The shadow's height over the tree's: the low sun of a late afternoon.
constexpr double kSquash = 0.4;
// How far the shadow leans, per pixel of the tree's height, with the light
// fully from one side.
constexpr double kLean = 0.7;

}  // namespace

ShadowCast ShadowOf(const TreeStyle& style) {
    ShadowCast cast;
    cast.squash = kSquash;
    cast.shear = -kLean * LightFrom(style.light).x;
    cast.alpha = static_cast<std::uint8_t>(std::lround(std::clamp(style.shadowOpacity, 0.0, 1.0) * 255.0));
    return cast;
}

void CastShadow(const std::uint32_t* square, int stride, int w, int h, double anchorY, const ShadowCast& cast,
                std::uint32_t keyColour, std::vector<std::uint8_t>& covered) {
    covered.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), 0);
    if (w <= 0 || h <= 0 || !(cast.squash > 0.0)) return;
    for (int y = 0; y < h; ++y) {
        const double above = anchorY - (y + 0.5);  // the shadow's height here
        if (!(above > 0.0)) continue;
        const double height = above / cast.squash;  // the tree's height it shows
        const double sourceY = std::floor(anchorY - height);
        if (sourceY < 0.0 || sourceY >= h) continue;
        // Column x shows the tree's column floor(x + 0.5 - shear * height).
        const double shift = std::floor(0.5 - cast.shear * height);
        if (!(std::abs(shift) < w)) continue;
        const int offset = static_cast<int>(shift);
        const std::uint32_t* source = square + static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(stride);
        std::uint8_t* out = covered.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = std::max(0, -offset); x < std::min(w, w - offset); ++x) {
            out[x] = (source[x + offset] & 0xFFFFFFu) != keyColour ? 1 : 0;
        }
    }
}

void ContactShadow(const std::uint32_t* square, int stride, int w, int h, double anchorX, double anchorY,
                   float cellSize, const TreeStyle& style, std::uint32_t keyColour, std::vector<std::uint8_t>& covered) {
    covered.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), 0);
    if (w <= 0 || h <= 0) return;
    auto tree = [&](int x, int y) {
        return (square[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)] &
                0xFFFFFFu) != keyColour;
    };
    int widest = 0;
    for (int y = 0; y < h; ++y) {
        int first = w, last = -1;
        for (int x = 0; x < w; ++x) {
            if (!tree(x, y)) continue;
            first = std::min(first, x);
            last = x;
        }
        widest = std::max(widest, last - first + 1);
    }
    if (widest <= 0) return;
    const Light light = LightFrom(style.light);
    const double halfWidth = std::max(2.0, 0.45 * widest + 1.0);
    // At least a row above the foot's and one below it, shorter than the
    // middle one, so even a small tree's shadow reads as a flattened ellipse
    // rather than a line.
    const double halfHeight = std::max(1.3, std::round(cellSize / 16.0) + 0.3);
    // Away from the light, by an eighth of the tree's width (a pixel at least).
    const double centreX = anchorX - light.x * std::max(1.0, 0.125 * widest);
    const double centreY = anchorY + 0.5;
    const int top = std::max(0, static_cast<int>(std::floor(centreY - halfHeight)));
    const int bottom = std::min(h - 1, static_cast<int>(std::ceil(centreY + halfHeight)));
    for (int y = top; y <= bottom; ++y) {
        const double v = (y + 0.5 - centreY) / halfHeight;
        if (v * v > 1.0) continue;
        const double reach = halfWidth * std::sqrt(1.0 - v * v);
        const int left = std::max(0, static_cast<int>(std::ceil(centreX - reach - 0.5)));
        const int right = std::min(w - 1, static_cast<int>(std::floor(centreX + reach - 0.5)));
        for (int x = left; x <= right; ++x) {
            if (!tree(x, y)) covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 1;
        }
    }
}

}  // namespace treesheet
