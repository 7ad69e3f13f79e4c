// Paints a cell's crown: three bands of small blobs in a per-cell style.
#pragma once

#include <cstdint>

#include "generator/sheet_settings.h"
#include "platform/drawing_surface.h"
#include "platform/random_source.h"

namespace treesheet {

enum class CrownLayout : std::int32_t { Scatter = 0, Disc = 1, Cone = 2 };
enum class CrownPalette : std::int32_t { Green = 0, DeepGreen = 1, Autumn = 2, Pale = 3 };
// Circle is the default; the ellipse takes its vertical radius from the second
// radius draw, the tilted blob draws two more radii and a turn of up to 25 degrees.
enum class BlobShape : std::int32_t { Circle = 0, Ellipse = 1, Tilted = 2 };

// The style a cell chose, once per cell.
struct CrownStyle {
    std::int32_t sizeClass = 0;
    std::int32_t radiusMax = 0;
    std::int32_t radiusMin = 0;
    std::int32_t spread = 0;
    CrownLayout layout = CrownLayout::Scatter;
    std::int32_t brightnessShift = 0;
    CrownPalette palette = CrownPalette::Green;
    BlobShape blobShape = BlobShape::Circle;
};

// The cell's style, with exactly the draws PaintCrown makes for it first.
CrownStyle ChooseCrownStyle(RandomSource& random, const SheetSettings& settings);

// How many draws PaintCrown makes after the style: they depend on the style
// alone, never on the values drawn.
std::uint64_t CrownLayerDrawCount(const CrownStyle& style);

// blobShapeChoice 1 selects the ellipse and 2 the tilted ellipse; every other
// value, the default -1 among them, keeps the circle.
BlobShape ResolveBlobShape(std::int32_t blobShapeChoice);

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

const char* CrownLayoutName(CrownLayout layout);
const char* CrownPaletteName(CrownPalette palette);
const char* BlobShapeName(BlobShape shape);

// Continues the cell's draws after the trunk painter's; returns the style it chose.
// A tilted blob shape leaves a rotation set; the caller resets it after the cell.
CrownStyle PaintCrown(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                      const SheetSettings& settings);

}  // namespace treesheet
