// The run sequence: warm-up, painting order, selector resolution, the
// plan's seam checked at every cell, the key-out pass and a regression hash.
#include "generator/sheet_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generator/trunk_painter.h"
#include "tests/test_canvas.h"

namespace treesheet {
namespace {

class SheetTest : public ::testing::Test {
protected:
    static RgbaImage Generate(const SheetSettings& settings, std::uint32_t seed,
                              std::vector<CellRecord>* cells = nullptr, std::uint64_t* steps = nullptr) {
        RgbaImage image;
        std::size_t reported = 0;
        SheetRun run = GenerateSheet(settings, seed, image, [&](const CellRecord& cell, const DrawingSurface&) {
            // One report per cell, in painting order.
            EXPECT_EQ(cell.column, static_cast<std::int32_t>(reported) / RowCount(settings));
            EXPECT_EQ(cell.row, static_cast<std::int32_t>(reported) % RowCount(settings));
            ++reported;
        });
        EXPECT_TRUE(run.PlanHeld());
        EXPECT_EQ(reported, static_cast<std::size_t>(ColumnCount(settings)) * RowCount(settings));
        if (cells != nullptr) *cells = run.cells;
        if (steps != nullptr) *steps = run.random.Steps();
        return image;
    }
};

TEST_F(SheetTest, FirstCellStartsAfterWarmUp) {
    // A one-cell sheet equals: seed, 202 steps, the trunk, the crown.
    SheetSettings settings;
    settings.sheetWidth = 64;
    settings.sheetHeight = 64;
    std::uint64_t steps = 0;
    const RgbaImage sheet = Generate(settings, 77, nullptr, &steps);

    testing::TestCanvas surfaceCanvas(64, 64);
    DrawingSurface& surface = surfaceCanvas.surface;
    RandomSource random;
    random.SeedRandom(77);
    for (int i = 0; i < 202; ++i) random.Step();
    surface.SetColour(255, 0, 255);
    surface.FillRect(0, 0, 64, 64);
    const CellFrame frame = MakeCellFrame(settings, 0, 0);
    PaintTrunk(surface, random, frame, settings);
    PaintCrown(surface, random, frame, settings);
    RgbaImage manual = ReadBack(surface, 0, 0, 64, 64);
    KeyOutBackground(manual);

    EXPECT_EQ(steps, random.Steps());
    EXPECT_EQ(sheet.pixels, manual.pixels);
}

TEST_F(SheetTest, SameSeedSameSheetAndColumnOrder) {
    SheetSettings settings;
    std::vector<CellRecord> cells;
    const RgbaImage first = Generate(settings, 2026, &cells);
    EXPECT_EQ(first.pixels, Generate(settings, 2026).pixels);
    EXPECT_NE(first.pixels, Generate(settings, 2027).pixels);

    ASSERT_EQ(cells.size(), 128u);
    EXPECT_EQ(cells[1].column, 0);
    EXPECT_EQ(cells[1].row, 1);
    EXPECT_EQ(cells[8].column, 1);
    EXPECT_EQ(cells[8].row, 0);

    // Every pixel is either transparent black or opaque.
    for (std::uint32_t v : first.pixels) ASSERT_TRUE(v == 0 || (v >> 24) == 0xFF);
}

TEST_F(SheetTest, OutOfRangeSelectorsBehaveAsRandom) {
    SheetSettings defaults;
    defaults.sheetWidth = 256;
    defaults.sheetHeight = 128;
    const RgbaImage reference = Generate(defaults, 11);
    struct Case {
        std::int32_t palette, layout, size, shape;
    };
    for (const Case& c : {Case{4, 3, 5, 0}, Case{-9, -2, -2, 7}, Case{-1, -1, -1, 3}}) {
        SheetSettings settings = defaults;
        settings.paletteChoice = c.palette;
        settings.crownLayoutChoice = c.layout;
        settings.crownSizeChoice = c.size;
        settings.blobShapeChoice = c.shape;
        EXPECT_EQ(Generate(settings, 11).pixels, reference.pixels) << c.palette << " " << c.layout;
    }
}

TEST_F(SheetTest, FixedPaletteStillDrawsItsNumber) {
    // With every palette pinned to a non-pale one and layout pinned, each
    // cell's draws are the same count whatever the drawn values were: the
    // total equals the warm-up plus the per-cell sums.
    SheetSettings settings;
    settings.sheetWidth = 128;
    settings.sheetHeight = 128;
    settings.paletteChoice = 2;
    settings.crownLayoutChoice = 0;
    std::vector<CellRecord> cells;
    std::uint64_t steps = 0;
    Generate(settings, 5, &cells, &steps);
    std::uint64_t expected = 202;
    for (const CellRecord& cell : cells) {
        EXPECT_EQ(cell.style.palette, 2);  // autumn
        EXPECT_EQ(cell.style.layout, CrownLayout::Scatter);
        expected += 2 * (54 + 5 + 3 + 3 * (10 * static_cast<std::uint64_t>(cell.style.spread) + 1) * 5);
    }
    EXPECT_EQ(steps, expected);
}

TEST_F(SheetTest, CutLastColumn) {
    SheetSettings settings;
    settings.sheetWidth = 1000;
    const RgbaImage image = Generate(settings, 9);
    ASSERT_EQ(image.width, 1000);
    ASSERT_EQ(image.height, 512);
    // The cut column still holds trees, and no key colour survives anywhere.
    int painted = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 960; x < 1000; ++x) painted += ReadPixel(image, x, y) != 0;
    EXPECT_GT(painted, 0);
    for (std::uint32_t v : image.pixels) ASSERT_NE(v & 0xFFFFFF, kKeyColour);
}

TEST_F(SheetTest, TiltedBlobsLeaveNoRotationBehind) {
    SheetSettings settings;
    settings.sheetWidth = 128;
    settings.sheetHeight = 64;
    settings.blobShapeChoice = 2;
    testing::TestCanvas surfaceCanvas(128, 64);
    DrawingSurface& surface = surfaceCanvas.surface;
    ASSERT_TRUE(PaintSheet(settings, PlanSheet(settings, 4), surface).PlanHeld());
    // The rotation is back to 0: a rectangle drawn now is axis-aligned.
    surface.SetClip(0, 0, 128, 64);
    surface.SetColour(1, 2, 3);
    surface.FillRect(10, 10, 4, 1);
    int count = 0;
    for (int x = 0; x < 128; ++x) count += surface.Pixels()[10 * 128 + x] == 0xFF010203u;
    EXPECT_EQ(count, 4);
}

TEST(KeyOutTest, OnlyTheExactKeyColourTurnsTransparent) {
    RgbaImage image(5, 1);
    image.pixels = {0xFFFF00FFu, 0x00FF00FFu, 0xFFFF00FEu, 0xFFFE00FFu, 0x12345678u};
    KeyOutBackground(image);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0, 0, 0xFFFF00FEu, 0xFFFE00FFu, 0x12345678u}));
}

// A whole sheet's pixels hashed, as a guard against unnoticed changes in
// drawing or draw order. Update only for an intended change of the output.
TEST_F(SheetTest, RegressionHashOfDefaultSheet) {
    const RgbaImage image = Generate(SheetSettings{}, 1);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t v : image.pixels) {
        for (int b = 0; b < 4; ++b) {
            hash ^= (v >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 0x19d30b4ac82063bcull) << std::hex << hash;
}

}  // namespace
}  // namespace treesheet
