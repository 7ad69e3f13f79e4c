// The run's painting path, into memory: the same steps as the program's
// headless run takes before its encoder (plan, paint on both processors, bleed
// each cell, lay out, key out, snap), so every pixel is the PNG's.
#include "library/written_sheet.h"

#include <algorithm>
#include <optional>

#include "app/tree_sources.h"
#include "base/text.h"
#include "atlas/describe_sheet.h"
#include "generator/sheet_plan.h"
#include "input/recipes.h"
#include "sheet/cell_bleed.h"
#include "sheet/sheet_layers.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_painter.h"
#include "sheet/square_sheet.h"

namespace treesheet {

namespace {

// Every row of the written image through the layout, from the painted sheet.
RgbaImage WrittenImage(const SheetLayout& layout, const RgbaImage& painted) {
    RgbaImage image(layout.Width(), layout.Height());
    for (int y = 0; y < image.height; ++y) {
        if (layout.Plain()) {
            const std::uint32_t* row = painted.Row(y);
            std::transform(row, row + painted.width, image.Row(y), KeyedOut);
        } else {
            layout.AssembleRow(y, painted.pixels.data(), image.Row(y));
        }
    }
    return image;
}

}  // namespace

Status PaintWrittenSheet(const RunOptions& options, std::uint32_t seed, bool describe, WrittenSheet& out) {
    const SheetSettings& settings = options.settings;
    // Of the lighting layers only a shadow baked into the sheet is its
    // pixels; a normal map or a shadow layer is a file of its own.
    LayerOptions baked;
    if (InTheSheet(options.layers.shadow)) baked.shadow = options.layers.shadow;
    if (MadeOfSquares(options)) {
        // Swaying trees, variants or picked trees: each painted where it stood, then moved
        // to its square, as the program's run does.
        const std::vector<TreeSource> trees = TreesOf(options, seed);
        const SquareGrid grid = SquareGridFor(options, trees.size());
        SquareSheet squares;
        if (Status painted = PaintSquareSheet(settings, trees, FramesPerTree(options), options.sway,
                                              grid.stillColumns, squares, grid.stillRows, baked, VariantRow(options));
            !painted) {
            return painted;
        }
        if (options.layout.alphaBleed) BleedCells(squares.grid, squares.pixels);
        const SheetLayout layout(squares.grid, options.layout, options.quantize);
        out.image = WrittenImage(layout, squares.pixels);
        if (describe) {
            out.description = DescribeSquareSheet(squares, settings, layout, seed, grid.stillColumns, options.fps,
                                                  RecipeTexts(options), {});
        }
        return Status::Ok();
    }
    // The headless run finishes each cell of the sheet as painted (its
    // shadow baked under it), then bleeds it, before the key colour is taken
    // out; so does this. Each touches only its own cell.
    const SheetPlan plan = PlanSheet(settings, seed);
    RgbaImage painted;
    std::vector<CellRecord> cells;
    if (Status done = PaintSheetOnTwoThreads(settings, plan, painted, cells); !done) return done;
    if (baked.Any() || options.layout.alphaBleed) {
        const LayerBuffers buffers{painted.pixels.data(), nullptr, nullptr, painted.width, painted.height};
        std::vector<std::uint8_t> scratch;
        AlphaBleeder bleeder;
        for (const CellRecord& cell : cells) {
            if (baked.Any()) FinishCell(settings, cell.frame, baked, buffers, scratch);
            if (options.layout.alphaBleed) BleedCell(bleeder, settings, painted.pixels.data(), cell.frame);
        }
    }
    const SheetLayout layout(settings, options.layout, options.quantize);
    out.image = WrittenImage(layout, painted);
    if (describe) out.description = DescribeSheet(settings, layout, seed, cells, {});
    return Status::Ok();
}

Status OneTreeOptions(const RunOptions& options, std::uint32_t seed, std::int32_t column, std::int32_t row,
                      RunOptions& tree) {
    tree = options;
    tree.trees.clear();
    // The recipe is read as --trees reads one, against the sheet's grid.
    const std::string recipe = RecipeText({seed, column, row});
    if (Status read = ParseRecipes(recipe, ColumnCount(options.settings), RowCount(options.settings), tree.trees);
        !read) {
        return read;
    }
    tree.treesColumns = 1;
    tree.treesRows = 1;
    tree.frames = 1;
    tree.sway = 0.0;
    tree.variants.clear();
    tree.layout.regrid = false;
    tree.layout.margin = tree.layout.spacing = tree.layout.extrude = 0;
    return Status::Ok();
}

Status VariantTreeOptions(const RunOptions& options, std::string_view variant, int frame, RunOptions& tree,
                          int& square) {
    const std::optional<TreeState> state = VariantNamed(variant);
    if (!state) {
        std::string names;
        for (const VariantEntry& entry : VariantTable()) names += (names.empty() ? "" : ", ") + std::string(entry.name);
        return {StatusCode::kBadValue, "no variant is named " + Quoted(variant) + "; accepted: " + names};
    }
    const TreeLook look = options.settings.Style().look;
    if (VariantPainterOf(look) == nullptr) {
        return {StatusCode::kBadRequest, "the " + std::string(LookName(look)) + " look paints no variants yet"};
    }
    // The tree's row in that one state, swaying as the settings' frames say.
    tree.variants = {*state};
    tree.frames = options.frames;
    tree.sway = options.sway;
    const std::vector<TreeVariant> row = RowFrames(tree);
    if (frame < 0 || static_cast<std::size_t>(frame) >= row.size()) {
        return {StatusCode::kBadInput, "frame " + std::to_string(frame) + " of " + std::string(variant) + ", which has " +
                                           std::to_string(row.size()) + (row.size() == 1 ? " frame" : " frames") +
                                           " (0 to " + std::to_string(row.size() - 1) + ")"};
    }
    square = frame;
    return Status::Ok();
}

}  // namespace treesheet
