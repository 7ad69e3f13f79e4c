// Paints a cell in the pixel-art look: the cell's style drawn as the default
// look draws it, the pixel look's own draws, then the shape and shade stages.
#pragma once

#include <cstdint>

#include "generator/crown_painter.h"
#include "generator/pixel_shade.h"
#include "generator/pixel_tree_change.h"
#include "generator/random_source.h"
#include "generator/sheet_settings.h"
#include "generator/trunk_painter.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// A broad-leaved tree's bark in the pixel look: the drawn brown a little
// greyer and lighter.
inline constexpr BarkTint kBroadleafBark{-4.0f, 0.72f, 0.04f};

// Shades a tree's shape and writes its pixels into the cell whose top-left
// corner is (left, top) in sheet pixels; on a surface with a normal layer,
// each pixel's normal too (see ShadeTree). Every pixel-look painter, of any
// kind of tree, ends with this, so its trees get normals from their shapes.
void PutShadedTree(DrawingSurface& surface, std::int32_t left, std::int32_t top, const TreeShape& shape,
                   const ShadeRequest& request);

// A pixel cell makes the default cell's draws in number and at the same
// places for what both looks share: the trunk's colour (its first two draws)
// and the style; it steps over the rest of the trunk's draws, and after its
// own draws over the rest of the crown's. So a seed gives every cell the
// same trunk colour, palette, layout and size class in both looks, and the
// sheet's plan is the same. swayAtTop moves the crown's clumps (see PaintCrown).
// A change (a variant's) reshapes the tree's form and finishes its shape.
CrownStyle PaintPixelTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                          const SheetSettings& settings, double swayAtTop = 0.0,
                          const PixelTreeChange* change = nullptr);

// What the shade stage needs of a cell of any species: its crown palette's
// bands lifted by the cell's brightness shift (a palette with next to no
// colour painted as blossom or frost on green), its trunk colour in its
// species' bark or its trunk palette, and the style's light and outline.
ShadeRequest ShadeRequestFor(const CrownStyle& style, const TrunkColour& trunk, const TreeStyle& look,
                             const BarkTint& bark);

// Shades the shape and writes its pixels into the cell.
void PutPixelTree(DrawingSurface& surface, const CellFrame& frame, const TreeShape& shape, const ShadeRequest& shade);

}  // namespace treesheet
