// Paints a cell's crown: three bands of small blobs in a per-cell style.
#pragma once

#include <cstdint>

#include "generator/random_source.h"
#include "generator/sheet_settings.h"
#include "generator/style_tables.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// The style a cell chose, once per cell.
struct CrownStyle {
    Species species = Species::Broadleaf;
    std::int32_t sizeClass = 0;
    std::int32_t radiusMax = 0;
    std::int32_t radiusMin = 0;
    std::int32_t spread = 0;
    CrownLayout layout = CrownLayout::Scatter;
    std::int32_t brightnessShift = 0;
    std::int32_t palette = 0;  // index into the sheet style's palettes
    // A palette of the species' own (indices into the style's species
    // palettes), which then colours that part instead; -1: none.
    std::int32_t speciesCrownPalette = -1;
    std::int32_t speciesTrunkPalette = -1;
    BlobShape blobShape = BlobShape::Circle;
    friend bool operator==(const CrownStyle&, const CrownStyle&) = default;
};

// The cell's style, with exactly the draws PaintCrown makes for it first.
// The palette draw goes over the crown palettes named for the species when
// the style has any, else over its random palette list: one draw either way.
CrownStyle ChooseCrownStyle(RandomSource& random, const SheetSettings& settings,
                            Species species = Species::Broadleaf);

// The palette that colours the cell's crown: the species' own or the style's.
const Palette& CrownPaletteOf(const CrownStyle& style, const TreeStyle& look);

// The style's trunk palette for a species, or -1 when none names it; with
// several, unit (0 .. 1) picks one.
std::int32_t TrunkPaletteFor(const TreeStyle& look, Species species, double unit);

// How many draws PaintCrown makes after the style: they depend on the style
// alone, never on the values drawn. The sheet's plan jumps over them, and
// every run checks at each cell's end that the jump landed where painting did.
std::uint64_t CrownLayerDrawCount(const CrownStyle& style, const SheetSettings& settings);

// The fewest draws CrownLayerDrawCount gives: three layers of one blob of
// five draws, each layer after its depth jitter.
inline constexpr std::uint64_t kFewestCrownLayerDraws = 3 * (1 + 5);

// A band's depth below the cell's top: trunc((4 - layer) * cellSize * 0.2f + 4)
// plus the drawn jitter, raised to 8, then cut to trunc(cellSize * 0.75).
std::int32_t LayerDepth(float cellSize, std::int32_t layer, std::int32_t jitter);

// Depth of the disc centre below the cell's top: trunc(cellSize * 0.45f).
std::int32_t CrownCentreDepth(float cellSize);

// trunc(cellSize * (sizeClass + 1) / divisor), taken from the exact quotient:
// a whole quotient is the result, never the integer below it.
std::int32_t RadiusBound(float cellSize, std::int32_t sizeClass, std::int32_t divisor);

// The cone's reach at a blob's depth: the integer part of offsetY / 2.5 (exact),
// raised to 2, then cut to spread.
std::int32_t ConeHalfWidth(float offsetY, std::int32_t spread);

// Keeps a blob centre's direction from the disc centre (0, discDepth) and caps
// its distance from it at spread.
void PullIntoDisc(float& offsetX, float& offsetY, std::int32_t discDepth, std::int32_t spread);

// Continues the cell's draws after the trunk painter's; returns the style it chose.
// A tilted blob shape leaves a rotation set; the caller resets it after the cell.
// swayAtTop moves each blob sideways by that many pixels times its height
// above the trunk's base (0 at the base, 1 at the cell's top); it makes no draw.
CrownStyle PaintCrown(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                      const SheetSettings& settings, double swayAtTop = 0.0);

}  // namespace treesheet
