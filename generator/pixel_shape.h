// The pixel look's shape stage for a broad-leaved tree: a crown of a few large
// clumps (an irregular cluster, a round disc or a tiered cone, as the cell's
// layout says) on a short trunk with a flared foot, laid out in whole pixels
// of the cell so that the outline and the sway stay inside it.
#pragma once

#include <array>
#include <cstdint>

#include "generator/crown_painter.h"
#include "generator/tree_shape.h"

namespace treesheet {

// The unit draws the pixel look makes after the cell's style, whatever the
// style: clump count, placement, sizes, the trunk's width, the roots.
inline constexpr std::size_t kPixelLookDraws = 16;
using PixelDraws = std::array<double, kPixelLookDraws>;

// Everything a shape stage works from.
struct ShapeRequest {
    std::int32_t edge = 0;      // the cell's whole pixels
    float cellSize = 0.0f;
    std::int32_t centreX = 0;   // the cell's centre line, as a canvas column edge
    double baseDepth = 0.0;     // the trunk's base below the canvas top (TrunkBaseY)
    CrownStyle style;
    bool outline = true;        // room is kept for a 1-pixel outline
    double swayAtTop = 0.0;     // this frame's sideways move at the crown's top
    PixelDraws draws{};
};

// Pixels kept free beside the crown on each side for the sway; a frame's
// move is cut to this, so every frame stays inside the cell.
std::int32_t SwayRoom(std::int32_t edge);

TreeShape ShapeBroadleaf(const ShapeRequest& request);

}  // namespace treesheet
