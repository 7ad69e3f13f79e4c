// Paints a cell's trunk and its flared base of root strokes.
#pragma once

#include <cstdint>

#include "generator/random_source.h"
#include "generator/sheet_settings.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// Below 32 px: the trunk's top, as a depth below the cell's top: the middle
// crown band's depth without its jitter, which is where the crown's centre lies.
std::int32_t SmallCellTrunkTopDepth(float cellSize);

// The draws PaintTrunk makes; they depend on the cell size alone. The sheet's
// plan jumps over them; every run checks the landing at each cell's end.
std::uint64_t TrunkDrawCount(float cellSize);

// A tree's trunk colour: the style's trunk ranges drawn, green then red (two
// draws, for every species), or, when a trunk palette names the species, that
// palette's middle band (the green draw picks among several).
struct TrunkColour {
    Rgb colour;
    std::int32_t palette = -1;  // index into the style's species palettes, or -1
};
TrunkColour DrawTrunkColour(RandomSource& random, const TreeStyle& look, Species species);

// Makes the cell's first random draws: 3 + 3 * (rootStrokeCount + 1) of them.
TrunkColour PaintTrunk(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                       const SheetSettings& settings);

}  // namespace treesheet
