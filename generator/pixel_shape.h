// The pixel look's shape stage for a broad-leaved tree: a crown of leaf
// masses in one of several forms (round, oak, column, umbrella, weeping,
// ovate), off the trunk's axis and leaning, on a tapering trunk with a root
// flare, built as a TreeForm in whole pixels of the cell so that the outline
// and the sway stay inside it, then rasterised.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "generator/crown_painter.h"
#include "generator/tree_form.h"
#include "generator/tree_shape.h"

namespace treesheet {

class PixelTreeChange;

// The unit draws the pixel look makes after the cell's style, whatever the
// style; its shape takes everything else it needs from a FormRandom seeded
// from them.
inline constexpr std::size_t kPixelLookDraws = 16;
using PixelDraws = std::array<double, kPixelLookDraws>;

// Everything a shape stage works from.
struct ShapeRequest {
    std::int32_t edge = 0;      // the cell's whole pixels
    float cellSize = 0.0f;
    std::int32_t centreX = 0;   // the cell's centre line, as a canvas column edge
    double baseDepth = 0.0;     // the trunk's base below the canvas top (TrunkBaseY)
    CrownStyle style;
    std::span<const CrownForm> forms;  // the style's crown forms; empty: every form
    bool outline = true;        // room is kept for a 1-pixel outline
    double swayAtTop = 0.0;     // this frame's sideways move at the crown's top
    float lightX = -1.0f, lightY = -1.0f;  // towards the light in the picture (x right, y down)
    PixelDraws draws{};
    // A change the tree's form goes through before it is rasterised (a
    // variant's); none for the still tree.
    const PixelTreeChange* change = nullptr;
};

// Pixels kept free beside the crown on each side for the sway; a frame's
// move is cut to this, so every frame stays inside the cell.
std::int32_t SwayRoom(std::int32_t edge);

// The crown form a cell's tree takes: drawn among the request's forms that
// suit its layout, or among all of them when none does.
CrownForm ChooseCrownForm(const ShapeRequest& request);

// The tree as geometry, and as pixels.
TreeForm BroadleafForm(const ShapeRequest& request);
TreeShape ShapeBroadleaf(const ShapeRequest& request);

}  // namespace treesheet
