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

SheetDescription DescribeSheet(const SheetSettings& settings, const SheetLayout& layout, std::uint32_t seed,
                               const std::vector<CellRecord>& cells, std::string image) {
    SheetDescription sheet;
    sheet.image = std::move(image);
    sheet.imageWidth = layout.Width();
    sheet.imageHeight = layout.Height();
    sheet.layout = layout.Options();
    sheet.seed = seed;
    sheet.settings = settings;
    sheet.columns = ColumnCount(settings);
    sheet.rows = RowCount(settings);
    const double halfCell = static_cast<double>(settings.cellSize) / 2.0;
    // Painting order is column by column; frames go row by row. Without
    // records (a description made before painting) a frame has only its place.
    const std::size_t count = static_cast<std::size_t>(sheet.columns) * static_cast<std::size_t>(sheet.rows);
    sheet.frames.reserve(count);
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        for (std::int32_t column = 0; column < sheet.columns; ++column) {
            const std::size_t painted =
                static_cast<std::size_t>(column) * static_cast<std::size_t>(sheet.rows) + static_cast<std::size_t>(row);
            const CellRecord cell = painted < cells.size()
                                        ? cells[painted]
                                        : CellRecord{column, row, MakeCellFrame(settings, column, row), {}};
            const CellFrame& frame = cell.frame;
            FrameDescription out;
            out.name = FrameName(sheet.frames.size(), count);
            const SheetLayout::Rect rect = layout.FrameOf(column, row);
            out.x = rect.x;
            out.y = rect.y;
            out.width = rect.width;
            out.height = rect.height;
            // The trunk ends 4 pixels above the cell's bottom edge, on the
            // cell's centre line; the frame holds the cell's square from its
            // top-left corner. In a frame cut by the sheet's edge the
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
