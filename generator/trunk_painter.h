// Paints a cell's trunk and its flared base of root strokes.
#pragma once

#include "generator/sheet_settings.h"
#include "platform/drawing_surface.h"
#include "platform/random_source.h"

namespace treesheet {

// Makes the cell's first random draws: 3 + 3 * (rootStrokeCount + 1) of them.
void PaintTrunk(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                const SheetSettings& settings);

}  // namespace treesheet
