// Frames of the painted sheet, row by row.
#include "output/sheet_description.h"

#include <algorithm>

namespace treesheet {

const std::string& SheetDescription::PaletteName(const FrameDescription& frame) const {
    return settings.Style().palettes[static_cast<std::size_t>(frame.cell.style.palette)].name;
}

std::string FrameName(std::size_t index, std::size_t frameCount) {
    const std::size_t largest = frameCount > 0 ? frameCount - 1 : 0;
    const std::size_t width = std::max<std::size_t>(3, std::to_string(largest).size());
    std::string digits = std::to_string(index);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return "tree_" + digits;
}

SheetDescription DescribeSheet(const SheetSettings& settings, std::uint32_t seed,
                               const std::vector<CellRecord>& cells, std::string image) {
    SheetDescription sheet;
    sheet.image = std::move(image);
    sheet.imageWidth = settings.sheetWidth;
    sheet.imageHeight = settings.sheetHeight;
    sheet.seed = seed;
    sheet.settings = settings;
    sheet.columns = ColumnCount(settings);
    sheet.rows = RowCount(settings);
    // A cell's clip square has the edge trunc(cellSize); the sheet's right and
    // bottom edges cut the last column and row to what is visible.
    const std::int32_t edge = CellEdge(settings);
    const double halfCell = static_cast<double>(settings.cellSize) / 2.0;
    const std::size_t count = cells.size();
    sheet.frames.reserve(count);
    // Painting order is column by column; frames go row by row.
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        for (std::int32_t column = 0; column < sheet.columns; ++column) {
            const std::size_t painted =
                static_cast<std::size_t>(column) * static_cast<std::size_t>(sheet.rows) + static_cast<std::size_t>(row);
            if (painted >= count) continue;
            const CellRecord& cell = cells[painted];
            const CellFrame& frame = cell.frame;
            FrameDescription out;
            out.name = FrameName(sheet.frames.size(), count);
            out.x = frame.left;
            out.y = frame.top;
            out.width = std::min(edge, settings.sheetWidth - frame.left);
            out.height = std::min(edge, settings.sheetHeight - frame.top);
            // The trunk ends 4 pixels above the cell's bottom edge, on the
            // cell's centre line; in a frame cut by the sheet's edge the
            // fraction may exceed 1.
            const double trunkBottom = frame.centreY + halfCell - 4.0;
            out.anchorX = (frame.centreX - frame.left) / static_cast<double>(out.width);
            out.anchorY = (trunkBottom - frame.top) / static_cast<double>(out.height);
            out.cell = cell;
            sheet.frames.push_back(std::move(out));
        }
    }
    return sheet;
}

std::string ImageReference(const OutputTarget& image, const OutputTarget& metadata) {
    if (image.givenFolder == metadata.givenFolder) return image.givenName;
    return image.givenFolder == "/" ? "/" + image.givenName : image.givenFolder + "/" + image.givenName;
}

}  // namespace treesheet
