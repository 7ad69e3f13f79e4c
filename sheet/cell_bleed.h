// Alpha bleeding of a painted sheet, cell by cell.
#pragma once

#include <cstdint>

#include "generator/sheet_settings.h"
#include "raster/alpha_bleed.h"
#include "raster/rgba_image.h"

namespace treesheet {

// Gives one cell's transparent (key-coloured) pixels the colour of the
// nearest opaque pixel of that cell's visible square.
void BleedCell(AlphaBleeder& bleeder, const SheetSettings& settings, std::uint32_t* pixels, const CellFrame& frame);

// Gives each cell's transparent pixels the colour of the nearest opaque pixel
// of that cell, in a painted (keyed out or not) sheet.
void BleedCells(const SheetSettings& settings, RgbaImage& sheet);

}  // namespace treesheet
