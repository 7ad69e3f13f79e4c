// Paints, lays out, encodes and describes a test sheet.
#include "tests/sheet_fixture.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "generator/sheet_run.h"
#include "generator/sheet_plan.h"
#include "output/png_writer.h"
#include "sheet/square_sheet.h"
#include "sheet/streamed_sheet.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/sheet_layers.h"

namespace treesheet::testing {

namespace {

// Turns a sheet case and a seed into an encoded PNG with a matching description, for a still sheet
// or one of swaying trees. Both routes build settings from the case, paint into memory, bleed the
// colours if asked, encode through a SheetLayout and hand that same layout to the describing call,
// so image and description agree on where frames lie. Painting the swaying squares or encoding any
// image can fail, which throws std::runtime_error instead of returning a partial fixture.
SheetSettings SettingsOf(const SheetCase& sheetCase, const std::vector<Species>& species) {
    SheetSettings settings;
    settings.sheetWidth = sheetCase.width;
    settings.sheetHeight = sheetCase.height;
    settings.cellSize = sheetCase.cellSize;
    if (!species.empty()) {
        TreeStyle style = BuiltInStyle();
        style.randomSpecies = species;
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    return settings;
}

}  // namespace

std::vector<Species> EverySpecies() {
    std::vector<Species> every;
    for (const SpeciesEntry& entry : SpeciesTable()) every.push_back(entry.species);
    return every;
}

FixtureSheet MakeFixtureSheet(const SheetCase& sheetCase, std::uint32_t seed, const std::string& image,
                              const std::vector<Species>& species) {
    const SheetSettings settings = SettingsOf(sheetCase, species);
    RgbaImage painted;
    const std::vector<CellRecord> cells = GenerateSheet(settings, seed, painted).cells;
    // Bleeding changes the pixels in place, so it has to come before the encoder reads them.
    if (sheetCase.layout.alphaBleed) BleedCells(settings, painted);
    const SheetLayout layout(settings, sheetCase.layout);
    MemoryStream png;
    if (!WriteLaidOutPng(painted, layout, 5, png)) throw std::runtime_error("the test sheet could not be encoded");
    return {DescribeSheet(settings, layout, seed, cells, image), std::string(png.buffer.begin(), png.buffer.end()), {}};
}

FixtureSheet MakeSwayingFixtureSheet(const SheetCase& sheetCase, std::uint32_t seed, int frames, double sway, int fps,
                                     const std::string& image, const std::string& normalMap,
                                     const std::vector<Species>& species) {
    const SheetSettings settings = SettingsOf(sheetCase, species);
    // One plan is shared by all the tree sources through the pointer, so adding a tree doesn't
    // copy the plan.
    const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, seed));
    std::vector<TreeSource> trees;
    // Rows are the outer loop, so tree k sits at column k % columns, row k / columns: with 4
    // columns, tree 5 is column 1, row 1. The plan itself counts cells down each column instead.
    for (std::int32_t row = 0; row < plan->rows; ++row) {
        for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
    }
    SquareSheet squares;
    LayerOptions layers;
    layers.normalMap = !normalMap.empty();
    if (!PaintSquareSheet(settings, trees, frames, sway, ColumnCount(settings), squares, 0, layers)) {
        throw std::runtime_error("the swaying test sheet could not be painted");
    }
    if (sheetCase.layout.alphaBleed) BleedCells(squares.grid, squares.pixels);
    // The layout follows the grid of the painted squares, not the still sheet's settings, because
    // frames and trees decide this image's shape.
    const SheetLayout layout(squares.grid, sheetCase.layout);
    MemoryStream png;
    if (!WriteLaidOutPng(squares.pixels, layout, 5, png)) {
        throw std::runtime_error("the swaying test sheet could not be encoded");
    }
    FixtureSheet fixture{DescribeSquareSheet(squares, settings, layout, seed, ColumnCount(settings), fps, {}, image),
                         std::string(png.buffer.begin(), png.buffer.end()), {}};
    if (!normalMap.empty()) {
        // The normals are a separate image and need their own bleed; reusing the layout keeps each
        // frame at the same place in both PNGs.
        if (sheetCase.layout.alphaBleed) BleedCells(squares.grid, squares.layers.normals);
        MemoryStream normals;
        if (!WriteNormalMapPng(squares.layers.normals, NormalConvention::kOpenGl, layout, 5, normals)) {
            throw std::runtime_error("the swaying test sheet's normal map could not be encoded");
        }
        fixture.normalPng.assign(normals.buffer.begin(), normals.buffer.end());
        fixture.description.normalMap = normalMap;
    }
    return fixture;
}

}  // namespace treesheet::testing
