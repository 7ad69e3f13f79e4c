// Grid and cell geometry derived from the settings.
#include "generator/sheet_settings.h"

#include <cmath>
#include <limits>

namespace treesheet {

std::int32_t TruncToInt(double value) {
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(value)) return 0;
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

namespace {
// Smallest count n with n * cellSize >= extent, i.e. the number of indices
// whose cell starts inside the extent.
std::int32_t CountCells(std::int32_t extent, float cellSize) {
    if (!(cellSize > 0.0f) || extent <= 0) return 0;
    const double size = cellSize;
    double estimate = std::ceil(extent / size);
    if (!(estimate < 1e9)) return 0;
    auto n = static_cast<std::int32_t>(estimate);
    while (n > 0 && (n - 1) * size >= extent) --n;
    while (n * size < extent) ++n;
    return n;
}
}  // namespace

std::int32_t ColumnCount(const SheetSettings& settings) {
    return CountCells(settings.sheetWidth, settings.cellSize);
}

std::int32_t RowCount(const SheetSettings& settings) {
    return CountCells(settings.sheetHeight, settings.cellSize);
}

CellFrame MakeCellFrame(const SheetSettings& settings, std::int32_t column, std::int32_t row) {
    const double size = settings.cellSize;
    CellFrame frame;
    frame.left = TruncToInt(column * size);
    frame.top = TruncToInt(row * size);
    frame.centreX = TruncToInt(column * size + size / 2.0);
    frame.centreY = TruncToInt(row * size + size / 2.0);
    return frame;
}

std::int32_t CellEdge(const SheetSettings& settings) { return TruncToInt(settings.cellSize); }

double TrunkBaseY(const CellFrame& frame, float cellSize) {
    // Below 32 px the 4 pixels above the bottom edge shrink with the cell
    // (cellSize / 8, 4 at 32), so the tree stands near the bottom of a small cell.
    const double size = cellSize;
    const double lift = ScalesWithCell(cellSize) ? size / 8.0 : 4.0;
    return frame.centreY + size / 2.0 - lift;
}

}  // namespace treesheet
