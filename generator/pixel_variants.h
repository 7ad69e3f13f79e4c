// The pixel look's painter of a tree's variants. The cell's tree is built
// from its draws as the still tree is, then its form changes before it is
// rasterised (leaves dropped, scaled about its foot, cut low, laid down or
// turned about its foot) and its shading takes the state's colours, so each
// state keeps the pixel look's outline, ramps and clean pixels.
#pragma once

#include <cstdint>

#include "generator/tree_form.h"
#include "generator/tree_variant.h"

namespace treesheet {

// Paints the cell's tree in cell.variant's state, making the still tree's draws.
CrownStyle PaintPixelVariant(const VariantCell& cell);

// The angle (degrees, 0 upright, 90 lying) a falling tree has turned in a
// frame of its fall; the last frame is the felled log.
double FallDegrees(const TreeVariant& variant);

// Which way a tree falls: away from the light, +1 to the right.
double FallSideOf(const TreeStyle& look);

}  // namespace treesheet
