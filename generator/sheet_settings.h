// The settings that shape a sheet (size, cell size, style selectors and the
// style they select from), the grid derived from them, and one cell's geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "generator/style_tables.h"

namespace treesheet {

// The style a sheet is painted with, shared by the copies of its settings;
// two are equal when the styles they point to are, wherever those lie.
class SharedStyle : public std::shared_ptr<const TreeStyle> {
public:
    using std::shared_ptr<const TreeStyle>::shared_ptr;
    SharedStyle(std::shared_ptr<const TreeStyle> style) : std::shared_ptr<const TreeStyle>(std::move(style)) {}
    friend bool operator==(const SharedStyle& a, const SharedStyle& b) {
        return a.get() == b.get() || (a && b && *a == *b);
    }
};

struct SheetSettings {
    std::int32_t sheetWidth = 1024;
    std::int32_t sheetHeight = 512;
    float cellSize = 64.0f;
    // Style selectors: a value in the style's range pins it for every cell;
    // anything else (the default -1) lets each cell choose at random.
    std::int32_t paletteChoice = -1;      // index into the style's palettes
    std::int32_t crownLayoutChoice = -1;  // CrownLayout 0..2
    std::int32_t crownSizeChoice = -1;    // size class 0..4
    std::int32_t blobShapeChoice = -1;    // BlobShape 1 or 2; anything else is the circle
    // The look every cell is painted with; never null.
    SharedStyle style = BuiltInStylePointer();

    const TreeStyle& Style() const { return *style; }
    // Equal settings paint the same trees from the same seed.
    friend bool operator==(const SheetSettings&, const SheetSettings&) = default;
};

// One cell's position in sheet pixels, handed to both painters.
struct CellFrame {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    friend bool operator==(const CellFrame&, const CellFrame&) = default;
};

// Real-to-integer conversion: truncation toward zero, saturated at the 32-bit
// limits so that out-of-range settings cannot cause undefined behaviour.
std::int32_t TruncToInt(double value);

// Number of columns i = 0, 1, ... with i * cellSize < sheetWidth (16 by default).
std::int32_t ColumnCount(const SheetSettings& settings);
// Number of rows j = 0, 1, ... with j * cellSize < sheetHeight (8 by default).
std::int32_t RowCount(const SheetSettings& settings);

CellFrame MakeCellFrame(const SheetSettings& settings, std::int32_t column, std::int32_t row);

// The edge of a cell's visible (clip) square: trunc(cellSize).
std::int32_t CellEdge(const SheetSettings& settings);

// Below this cell size the trunk and its root flare are laid out scaled to
// the cell; from it up they stand at fixed pixel distances from the cell's
// bottom edge.
inline constexpr float kFixedTrunkFromCellSize = 32.0f;
inline bool ScalesWithCell(float cellSize) { return cellSize < kFixedTrunkFromCellSize; }

// Where the cell's trunk ends, in sheet pixels: half a cell less 4 pixels
// below the cell's centre, on its centre line (below 32 px, an eighth of the
// cell instead of the 4 pixels). The tree stands here; the root flare reaches
// a few pixels lower.
double TrunkBaseY(const CellFrame& frame, float cellSize);

}  // namespace treesheet
