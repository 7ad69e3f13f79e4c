// Paints, lays out, encodes and describes a test sheet.
#include "tests/sheet_fixture.h"

#include <stdexcept>
#include <vector>

#include "generator/sheet_run.h"
#include "output/png_writer.h"
#include "output/streamed_sheet.h"

namespace treesheet::testing {

FixtureSheet MakeFixtureSheet(const SheetCase& sheetCase, std::uint32_t seed, const std::string& image) {
    SheetSettings settings;
    settings.sheetWidth = sheetCase.width;
    settings.sheetHeight = sheetCase.height;
    settings.cellSize = sheetCase.cellSize;
    RgbaImage painted;
    const std::vector<CellRecord> cells = GenerateSheet(settings, seed, painted).cells;
    if (sheetCase.layout.alphaBleed) BleedCells(settings, painted);
    const SheetLayout layout(settings, sheetCase.layout);
    MemoryStream png;
    if (!WriteLaidOutPng(painted, layout, 5, png)) throw std::runtime_error("the test sheet could not be encoded");
    return {DescribeSheet(settings, layout, seed, cells, image), std::string(png.buffer.begin(), png.buffer.end())};
}

}  // namespace treesheet::testing
