// A tree's shadow on the ground, for the shadow layer and for shadows baked
// into the sheet: the tree's silhouette squashed to a part of its height and
// sheared away from the light, standing on the tree's anchor (the trunk's
// base), in semi-transparent black.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/style_tables.h"

namespace treesheet {

struct ShadowCast {
    // The shadow of a point h pixels above the anchor lies squash * h above
    // it, moved sideways by shear * h (to the right when positive).
    double squash = 0.0;
    double shear = 0.0;
    std::uint8_t alpha = 0;  // the style's shadow opacity
    // Black at the shadow's opacity, 0xAARRGGBB.
    std::uint32_t Pixel() const { return static_cast<std::uint32_t>(alpha) << 24; }
};

// The shadow a style casts: away from its light (x right, y down, towards
// the light), so a light from the left casts it to the right; a light from
// straight above or below casts it straight up behind the tree.
ShadowCast ShadowOf(const TreeStyle& style);

// Marks in covered (w x h, row by row) the pixels of a w x h square that the
// silhouette in it casts its shadow on. The silhouette is every pixel of the
// square (row y at square + y * stride) that is not the key colour. anchorY
// is the anchor's height from the square's top edge; the shear turns about
// its row, so its column does not matter. Only rows whose centre lies above
// the anchor take shadow, and the shadow is cut at the square's edges: each
// shadow row is a silhouette row moved sideways.
void CastShadow(const std::uint32_t* square, int stride, int w, int h, double anchorY, const ShadowCast& cast,
                std::uint32_t keyColour, std::vector<std::uint8_t>& covered);

// Marks in covered (w x h) the pixels of a tree's contact shadow: a
// flattened ellipse on the ground under its foot (anchorX, anchorY from the
// square's top-left corner), as wide as most of the tree's widest row, a few
// pixels tall (more in larger cells), moved a little away from the light, so
// the tree stands on the ground. Only the square's pixels of the key colour
// take it: every tree pixel stays.
void ContactShadow(const std::uint32_t* square, int stride, int w, int h, double anchorX, double anchorY,
                   float cellSize, const TreeStyle& style, std::uint32_t keyColour, std::vector<std::uint8_t>& covered);

}  // namespace treesheet
