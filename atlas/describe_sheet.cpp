// Frames of a written sheet, row by row, where its layout put them.
#include "atlas/describe_sheet.h"

#include "base/limits.h"
#include "generator/sheet_plan.h"

namespace treesheet {

namespace {

// What both kinds of sheet say of the image as a whole.
SheetDescription DescribeImage(const SheetSettings& settings, const SheetLayout& layout, std::uint32_t seed,
                               const SheetSettings& grid, std::string image) {
    SheetDescription sheet;
    sheet.image = std::move(image);
    sheet.imageWidth = layout.Width();
    sheet.imageHeight = layout.Height();
    sheet.layout = layout.Options();
    sheet.seed = seed;
    sheet.settings = settings;
    sheet.columns = ColumnCount(grid);
    sheet.rows = RowCount(grid);
    return sheet;
}

// Puts the frame where the layout placed it, anchored at the trunk's base.
// The frame holds the cell's square from its top-left corner; in a frame cut
// by the sheet's edge the fraction may exceed 1.
void PlaceFrame(FrameDescription& out, const SheetLayout::Rect& rect, const CellRecord& cell, float cellSize) {
    out.x = rect.x;
    out.y = rect.y;
    out.width = rect.width;
    out.height = rect.height;
    out.anchorX = (cell.frame.centreX - cell.frame.left) / static_cast<double>(out.width);
    out.anchorY = (TrunkBaseY(cell.frame, cellSize) - cell.frame.top) / static_cast<double>(out.height);
    out.cell = cell;
}

}  // namespace

SheetDescription DescribeSheet(const SheetSettings& settings, const SheetLayout& layout, std::uint32_t seed,
                               const std::vector<CellRecord>& cells, std::string image) {
    SheetDescription sheet = DescribeImage(settings, layout, seed, settings, std::move(image));
    // Painting order is column by column; frames go row by row. Without
    // records (a description made before painting) a frame has only its place.
    const std::size_t count = static_cast<std::size_t>(sheet.columns) * static_cast<std::size_t>(sheet.rows);
    sheet.frames.reserve(count);
    for (std::int32_t row = 0; row < sheet.rows; ++row) {
        for (std::int32_t column = 0; column < sheet.columns; ++column) {
            const std::size_t painted = PaintingIndex(column, row, sheet.rows);
            const CellRecord cell = painted < cells.size()
                                        ? cells[painted]
                                        : CellRecord{column, row, MakeCellFrame(settings, column, row), {}};
            FrameDescription out;
            out.name = FrameName(sheet.frames.size(), count);
            PlaceFrame(out, layout.FrameOf(column, row), cell, settings.cellSize);
            out.treeName = out.name;
            out.tree = static_cast<std::int32_t>(sheet.frames.size());
            sheet.frames.push_back(std::move(out));
        }
    }
    return sheet;
}

namespace {

// Every tree's frames in order, each where place(tree, frame) puts it, named
// and anchored as a sheet of squares names them.
template <typename Place>
void DescribeSquares(SheetDescription& sheet, const SquareSheet& squares, const SheetSettings& source, int fps,
                     const std::vector<std::string>& recipes, const Place& place) {
    sheet.framesPerTree = squares.frames;
    sheet.fps = fps;
    sheet.variants = !squares.variants.empty();
    sheet.picked = !recipes.empty();
    const std::size_t trees = squares.trees.size();
    sheet.frames.reserve(trees * static_cast<std::size_t>(squares.frames));
    for (std::size_t k = 0; k < trees; ++k) {
        const CellRecord& cell = squares.trees[k];
        const std::string treeName = FrameName(k, trees);
        for (int f = 0; f < squares.frames; ++f) {
            FrameDescription out;
            out.treeName = treeName;
            out.name = treeName;
            if (sheet.variants) {
                out.variant = squares.variants[static_cast<std::size_t>(f)];
                out.name = VariantFrameName(treeName, *out.variant);
            } else if (squares.frames > 1) {
                std::string digits = std::to_string(f);
                digits.insert(0, static_cast<std::size_t>(kFrameNameDigits) - digits.size(), '0');
                out.name += "_" + digits;
            }
            out.tree = static_cast<std::int32_t>(k);
            out.frame = f;
            if (k < recipes.size()) out.recipe = recipes[k];
            // The square is the tree's cell square, its top-left corner first.
            PlaceFrame(out, place(k, f, out), cell, source.cellSize);
            sheet.frames.push_back(std::move(out));
        }
    }
}

}  // namespace

SheetDescription DescribeSquareSheet(const SquareSheet& squares, const SheetSettings& source,
                                     const SheetLayout& layout, std::uint32_t seed, std::int32_t stillColumns,
                                     int fps, const std::vector<std::string>& recipes, std::string image) {
    SheetDescription sheet = DescribeImage(source, layout, seed, squares.grid, std::move(image));
    DescribeSquares(sheet, squares, source, fps, recipes, [&](std::size_t k, int f, FrameDescription&) {
        const SquarePlace place = PlaceOf(k, f, squares.frames, stillColumns);
        return layout.FrameOf(place.column, place.row);
    });
    return sheet;
}

SheetDescription DescribePagedSheet(const SquareSheet& squares, const SheetSettings& source, const PagePlan& plan,
                                    std::uint32_t seed, int fps, const std::vector<std::string>& recipes) {
    SheetDescription sheet;
    sheet.layout = plan.layout;
    sheet.seed = seed;
    sheet.settings = source;
    // The grid of a full page; each page says its own.
    sheet.columns = plan.columns;
    sheet.rows = plan.rowsPerPage;
    const std::int32_t pitch = plan.frameEdge + plan.layout.spacing;
    DescribeSquares(sheet, squares, source, fps, recipes, [&](std::size_t k, int f, FrameDescription& out) {
        const PagePlan::Place place = plan.PlaceOf(k, f);
        out.page = static_cast<std::int32_t>(place.page);
        return SheetLayout::Rect{plan.layout.margin + place.column * pitch, plan.layout.margin + place.row * pitch,
                                 plan.frameEdge, plan.frameEdge};
    });
    const auto perTree = static_cast<std::size_t>(plan.framesPerTree);
    for (std::size_t k = 0; k < plan.Pages(); ++k) {
        PageDescription page;
        page.width = static_cast<std::int32_t>(plan.PageWidth(k));
        page.height = static_cast<std::int32_t>(plan.PageHeight(k));
        page.columns = plan.PageColumns(k);
        page.rows = plan.PageRows(k);
        page.first = plan.FirstTree(k) * perTree;
        page.end = plan.EndTree(k) * perTree;
        sheet.pages.push_back(std::move(page));
    }
    sheet.imageWidth = sheet.pages.empty() ? 0 : sheet.pages.front().width;
    sheet.imageHeight = sheet.pages.empty() ? 0 : sheet.pages.front().height;
    return sheet;
}

std::string ImageReference(const OutputTarget& image, const OutputTarget& metadata) {
    if (image.givenFolder == metadata.givenFolder) return image.givenName;
    return JoinPath(image.givenFolder, image.givenName);
}

}  // namespace treesheet
