// The trunk painter: its draws per cell size, and the trunk's shape and colour.
#include "generator/trunk_painter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace treesheet
