// The trunk painter: its draws per cell size, and the trunk's shape and colour.
#include "generator/trunk_painter.h"

#include <gtest/gtest.h>

#include "generator/crown_painter.h"
#include "generator/sheet_run.h"
#include "tests/test_canvas.h"

namespace treesheet {
namespace {

TEST(TrunkPainterTest, DrawsThreePlusThreePerStroke) {
    struct Case {
        float cellSize;
        std::uint64_t draws;
    };
    // Strict tests on the stroke count: 64 gives 17 strokes, 64.5 and 96 give 21, 96.5 and 128 give 25.
    const Case cases[] = {{64.0f, 54}, {64.5f, 66}, {96.0f, 66}, {96.5f, 78}, {128.0f, 78}, {20.0f, 54}};
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.cellSize = c.cellSize;
        testing::TestCanvas surfaceCanvas(256, 256);
        DrawingSurface& surface = surfaceCanvas.surface;
        RandomSource random;
        random.SeedRandom(5);
        PaintTrunk(surface, random, MakeCellFrame(settings, 0, 0), settings);
        EXPECT_EQ(random.Steps(), 2 * c.draws) << "cellSize " << c.cellSize;
        EXPECT_EQ(TrunkDrawCount(c.cellSize), c.draws) << "cellSize " << c.cellSize;
    }
}

TEST(TrunkPainterTest, TrunkShapeAndColourAtDefaultSize) {
    SheetSettings settings;
    for (std::int32_t seed = 1; seed <= 40; ++seed) {
        testing::TestCanvas surfaceCanvas(64, 64);
        DrawingSurface& surface = surfaceCanvas.surface;
        surface.SetColour(255, 0, 255);
        surface.FillRect(0, 0, 64, 64);
        RandomSource random;
        random.SeedRandom(seed);
        PaintTrunk(surface, random, MakeCellFrame(settings, 0, 0), settings);
        const std::uint32_t trunk = surface.Pixels()[40 * 64 + 32];  // inside the trunk
        const int red = static_cast<int>(trunk >> 16 & 0xFF);
        const int green = static_cast<int>(trunk >> 8 & 0xFF);
        EXPECT_GE(red, 60);
        EXPECT_LE(red, 79);
        EXPECT_GE(green, 30);
        EXPECT_LE(green, 49);
        EXPECT_EQ(trunk & 0xFF, 0u);
        // Between the centre line and the root base the trunk is 6 to 12 pixels wide.
        int width = 0;
        for (int x = 0; x < 64; ++x) width += surface.Pixels()[33 * 64 + x] == trunk;
        EXPECT_GE(width, 6);
        EXPECT_LE(width, 12);
        EXPECT_EQ(width % 2, 0);
        // Nothing above the centre line.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(surface.Pixels()[y * 64 + x], 0xFFFF00FFu);
    }
}

// Below 32 px the trunk and its flare scale with the cell: the trunk hangs
// from the crown's centre to the base, the flare sits at the cell's foot,
// and the draws are the same as at any size.
TEST(TrunkPainterTest, SmallCellTrunkStandsUnderTheCrown) {
    for (float cellSize : {12.0f, 16.0f, 20.0f, 24.0f, 28.0f, 31.5f}) {
        SheetSettings settings;
        settings.cellSize = cellSize;
        const std::int32_t edge = CellEdge(settings);
        const CellFrame frame = MakeCellFrame(settings, 0, 0);
        const double base = TrunkBaseY(frame, cellSize);
        EXPECT_DOUBLE_EQ(base, frame.centreY + cellSize / 2.0 - cellSize / 8.0);
        for (std::int32_t seed = 1; seed <= 30; ++seed) {
            testing::TestCanvas canvas(edge, edge);
            canvas.surface.SetColour(255, 0, 255);
            canvas.surface.FillRect(0, 0, static_cast<float>(edge), static_cast<float>(edge));
            RandomSource random;
            random.SeedRandom(seed);
            PaintTrunk(canvas.surface, random, frame, settings);
            EXPECT_EQ(random.Steps(), 2 * TrunkDrawCount(cellSize));
            std::int32_t topRow = edge, bottomRow = -1;
            for (std::int32_t y = 0; y < edge; ++y)
                for (std::int32_t x = 0; x < edge; ++x)
                    if (canvas.surface.Pixels()[y * edge + x] != 0xFFFF00FFu) {
                        topRow = std::min(topRow, y);
                        bottomRow = std::max(bottomRow, y);
                    }
            SCOPED_TRACE(::testing::Message() << "cell " << cellSize << ", seed " << seed);
            EXPECT_GE(topRow, SmallCellTrunkTopDepth(cellSize));
            EXPECT_GE(static_cast<double>(topRow), LayerDepth(cellSize, 2, 0));
            EXPECT_GE(bottomRow + 1, static_cast<std::int32_t>(base));
        }
    }
    SheetSettings atFixedSize;
    EXPECT_EQ(TrunkBaseY(MakeCellFrame(atFixedSize, 1, 1), 64.0f), 64.0 + 32.0 + 28.0);
}

// The sheet the small-cell fault was seen on: no trunk-brown pixel in the
// top third of any cell from 12 to 28 px (the built-in trunk's colours:
// red 60..79, green 30..49, blue 0; the green crowns never have blue 0).
TEST(TrunkPainterTest, NoTrunkAboveTheCrownInSmallCells) {
    for (float cellSize : {12.0f, 16.0f, 20.0f, 24.0f, 28.0f}) {
        SheetSettings settings;
        settings.cellSize = cellSize;
        settings.sheetWidth = static_cast<std::int32_t>(16 * cellSize);
        settings.sheetHeight = static_cast<std::int32_t>(4 * cellSize);
        settings.paletteChoice = 0;
        RgbaImage image;
        ASSERT_TRUE(GenerateSheet(settings, 2026, image).PlanHeld());
        const std::int32_t edge = CellEdge(settings);
        int hats = 0;
        for (std::int32_t cell = 0; cell < 64; ++cell) {
            bool hat = false;
            for (std::int32_t y = 0; 3 * y < edge; ++y) {
                for (std::int32_t x = 0; x < edge; ++x) {
                    const std::uint32_t p = image.Row((cell / 16) * edge + y)[(cell % 16) * edge + x];
                    const std::uint32_t red = p >> 16 & 0xFF, green = p >> 8 & 0xFF;
                    hat = hat || ((p >> 24) != 0 && (p & 0xFF) == 0 && red >= 60 && red < 80 && green >= 30 && green < 50);
                }
            }
            hats += hat;
        }
        EXPECT_EQ(hats, 0) << "cell " << cellSize;
    }
}

}  // namespace
}  // namespace treesheet
