// The headless fast path must write exactly the bytes of the plain run
// sequence followed by the encoder, whatever the settings.
#include "generator/sheet_pipeline.h"

#include <gtest/gtest.h>

namespace treesheet {
namespace {

// Paints and encodes each case twice from the same settings and seed, once with GenerateSheet
// followed by WritePng and once with WriteSheetPng alone, then compares the encoded bytes, the
// random steps taken and the number of cell records.
TEST(SheetPipelineTest, SameBytesAsPaintingThenEncoding) {
    struct Case {
        const char* name;
        SheetSettings settings;
        std::uint32_t seed;
    };
    auto with = [](auto change) {
        SheetSettings settings;
        change(settings);
        return settings;
    };
    // The sizes reach the edge cases: 1000 wide with cells of 64 leaves a last column of 40, and
    // cells of 40.5 start at 0, 40 and 81, so pixel row 80 belongs to no cell.
    const Case cases[] = {
        {"defaults", SheetSettings{}, 1},
        {"defaults, another seed", SheetSettings{}, 4000000000u},
        {"cut last column and row", with([](SheetSettings& s) { s.sheetWidth = 1000; s.sheetHeight = 300; }), 7},
        {"fractional cells leave gap rows", with([](SheetSettings& s) { s.sheetWidth = 300; s.sheetHeight = 250; s.cellSize = 40.5f; }), 3},
        {"tilted blobs", with([](SheetSettings& s) { s.sheetWidth = 256; s.sheetHeight = 192; s.blobShapeChoice = 2; }), 5},
        {"one cell", with([](SheetSettings& s) { s.sheetWidth = 64; s.sheetHeight = 64; }), 9},
        {"big cells", with([](SheetSettings& s) { s.sheetWidth = 333; s.sheetHeight = 250; s.cellSize = 100.0f; }), 11},
    };
    for (const Case& c : cases) {
        DrawingSurface surface(c.settings.sheetWidth, c.settings.sheetHeight);
        RandomSource plainRandom;
        std::vector<CellRecord> plainCells;
        const RgbaImage image = GenerateSheet(c.settings, c.seed, surface, plainRandom, &plainCells);
        MemoryStream plain;
        ASSERT_TRUE(WritePng(image, 5, plain)) << c.name;

        // A fresh source, so its step count starts level with the plain run's.
        RandomSource fastRandom;
        std::vector<CellRecord> fastCells;
        MemoryStream fast;
        ASSERT_TRUE(WriteSheetPng(c.settings, c.seed, fastRandom, 5, fast, &fastCells)) << c.name;
        EXPECT_EQ(fast.buffer, plain.buffer) << c.name;
        // Equal bytes alone would not reveal extra numbers drawn after the last visible pixel.
        EXPECT_EQ(fastRandom.Steps(), plainRandom.Steps()) << c.name;
        EXPECT_EQ(fastCells.size(), plainCells.size()) << c.name;
    }
}

}  // namespace
}  // namespace treesheet
