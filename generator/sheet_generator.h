// The run sequence: seed, warm up, paint every cell column by column with one
// present per cell, read the sheet back and key out the background.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/crown_painter.h"
#include "generator/sheet_settings.h"
#include "platform/drawing_surface.h"
#include "platform/random_source.h"
#include "platform/rgba_image.h"

namespace treesheet {

// Magenta: painted under every tree and made transparent in the output.
constexpr std::uint32_t kKeyColour = 0xFF00FFu;

// What one painted cell holds, for callers that describe the sheet.
struct CellRecord {
    std::int32_t column = 0;
    std::int32_t row = 0;
    CellFrame frame;
    CrownStyle style;
};

// Seeds the random source and advances it by the 101 warm-up draws.
void SeedAndWarmUp(RandomSource& random, std::uint32_t seed);

// Clears the surface and fills the whole sheet with the key colour.
void PaintBackground(DrawingSurface& surface, const SheetSettings& settings);

// Clips to one cell and paints its tree (trunk, then crown), leaving the
// rotation at 0. Returns what the cell holds.
CellRecord PaintCell(DrawingSurface& surface, RandomSource& random, const SheetSettings& settings,
                     std::int32_t column, std::int32_t row);

// Seeds and warms up the random source, fills the background with the key
// colour and paints every cell, column by column, presenting after each.
void PaintSheet(const SheetSettings& settings, std::uint32_t seed, DrawingSurface& surface,
                RandomSource& random, std::vector<CellRecord>* cells = nullptr);

// Paints the whole sheet on a surface of the sheet's size and returns it read
// back and keyed out. The random source is seeded here; the surface's pacer
// and view (if any) see one present per cell. When cells is given, it receives
// one record per cell in painting order.
RgbaImage GenerateSheet(const SheetSettings& settings, std::uint32_t seed, DrawingSurface& surface,
                        RandomSource& random, std::vector<CellRecord>* cells = nullptr);

// Every pixel whose red, green and blue equal the key colour becomes 0
// (transparent black), whatever its alpha; all others keep their value.
void KeyOutBackground(RgbaImage& image);
void KeyOutPixels(std::uint32_t* pixels, std::size_t count);

}  // namespace treesheet
