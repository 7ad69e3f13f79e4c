// Alpha bleeding cell by cell: each cell's transparent pixels take the colour
// of the nearest opaque pixel of that cell, never of a neighbour.
#include "sheet/cell_bleed.h"

#include <algorithm>

#include "generator/sheet_run.h"

namespace treesheet {

// Bleeds one cell's visible square.
void BleedCell(AlphaBleeder& bleeder, const SheetSettings& settings, std::uint32_t* pixels, const CellFrame& frame) {
    const std::int32_t edge = CellEdge(settings);
    const int w = std::min(edge, settings.sheetWidth - frame.left);
    const int h = std::min(edge, settings.sheetHeight - frame.top);
    bleeder.Bleed(pixels, settings.sheetWidth, frame.left, frame.top, w, h, kKeyColour);
}

void BleedCells(const SheetSettings& settings, RgbaImage& sheet) {
    AlphaBleeder bleeder;
    for (std::int32_t column = 0; column < ColumnCount(settings); ++column) {
        for (std::int32_t row = 0; row < RowCount(settings); ++row) {
            BleedCell(bleeder, settings, sheet.pixels.data(), MakeCellFrame(settings, column, row));
        }
    }
}

}  // namespace treesheet
