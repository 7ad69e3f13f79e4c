// The generator: grid geometry, the exact number and order of draws per cell,
// selector resolution, the painters' arithmetic and the key-out pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "generator/crown_painter.h"
#include "generator/sheet_generator.h"
#include "generator/sheet_settings.h"
#include "generator/trunk_painter.h"

namespace treesheet {
namespace {

TEST(SheetSettingsTest, GridFollowsCellStarts) {
    struct Case {
        std::int32_t width, height;
        float cellSize;
        std::int32_t columns, rows;
    };
    const Case cases[] = {
        {1024, 512, 64.0f, 16, 8},  // defaults: 128 cells
        {1000, 512, 64.0f, 16, 8},  // last column starts at 960 and is cut to 40
        {1025, 513, 64.0f, 17, 9},
        {64, 64, 64.0f, 1, 1},
        {100, 7, 33.3f, 4, 1},
        {5, 5, 1.0f, 5, 5},
    };
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        settings.cellSize = c.cellSize;
        EXPECT_EQ(ColumnCount(settings), c.columns) << c.width << " / " << c.cellSize;
        EXPECT_EQ(RowCount(settings), c.rows) << c.height << " / " << c.cellSize;
    }
}

TEST(SheetSettingsTest, CellFrameTruncates) {
    SheetSettings settings;
    const CellFrame frame = MakeCellFrame(settings, 3, 2);
    EXPECT_EQ(frame.left, 192);
    EXPECT_EQ(frame.top, 128);
    EXPECT_EQ(frame.centreX, 224);
    EXPECT_EQ(frame.centreY, 160);

    settings.cellSize = 40.5f;
    const CellFrame odd = MakeCellFrame(settings, 1, 3);
    EXPECT_EQ(odd.left, 40);      // 40.5
    EXPECT_EQ(odd.top, 121);      // 121.5
    EXPECT_EQ(odd.centreX, 60);   // 60.75
    EXPECT_EQ(odd.centreY, 141);  // 141.75
}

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
        DrawingSurface surface(256, 256);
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
        DrawingSurface surface(64, 64);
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

// Draws of one blob: 5, one more for the pale grey test, one more for the
// cone's reach; the tilted shape adds two radii and a turn.
std::uint64_t DrawsPerBlob(const CrownStyle& style) {
    std::uint64_t draws = 5;
    if (style.palette == CrownPalette::Pale) ++draws;
    if (style.layout == CrownLayout::Cone) ++draws;
    if (style.blobShape == BlobShape::Tilted) draws += 3;
    return draws;
}

TEST(CrownPainterTest, DrawCountFollowsStyle) {
    struct Case {
        const char* name;
        std::int32_t sizeChoice, layoutChoice, paletteChoice, shapeChoice;
        std::uint64_t styleDraws;
    };
    const Case cases[] = {
        {"all random", -1, -1, -1, -1, 5},
        {"size fixed: no size draw", 3, -1, -1, -1, 4},
        {"size out of range behaves as random", 5, -1, -1, -1, 5},
        {"layout and palette fixed: draws still made", -1, 2, 3, -1, 5},
        {"ellipse", -1, -1, -1, 1, 5},
        {"tilted", 2, 1, -1, 2, 4},
    };
    std::set<std::pair<CrownLayout, CrownPalette>> seen;
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.crownSizeChoice = c.sizeChoice;
        settings.crownLayoutChoice = c.layoutChoice;
        settings.paletteChoice = c.paletteChoice;
        settings.blobShapeChoice = c.shapeChoice;
        for (std::int32_t seed = 1; seed <= 30; ++seed) {
            DrawingSurface surface(64, 64);
            RandomSource random;
            random.SeedRandom(seed);
            const CrownStyle style = PaintCrown(surface, random, MakeCellFrame(settings, 0, 0), settings);
            const std::uint64_t blobs = 3 * (10 * static_cast<std::uint64_t>(style.spread) + 1);
            EXPECT_EQ(random.Steps(), 2 * (c.styleDraws + 3 + blobs * DrawsPerBlob(style)))
                << c.name << ", seed " << seed;
            // The planning count used to jump over a cell's draws agrees.
            EXPECT_EQ(CrownLayerDrawCount(style), 3 + blobs * DrawsPerBlob(style)) << c.name;
            if (c.sizeChoice >= 0 && c.sizeChoice <= 4) {
                EXPECT_EQ(style.sizeClass, c.sizeChoice);
            }
            if (c.layoutChoice >= 0) {
                EXPECT_EQ(static_cast<int>(style.layout), c.layoutChoice);
            }
            if (c.paletteChoice >= 0) {
                EXPECT_EQ(static_cast<int>(style.palette), c.paletteChoice);
            }
            seen.insert({style.layout, style.palette});
        }
    }
    // The random cases reach every layout with every palette.
    EXPECT_EQ(seen.size(), 12u);
}

TEST(CrownPainterTest, StyleRangesAtDefaultSize) {
    SheetSettings settings;
    for (std::int32_t seed = 1; seed <= 200; ++seed) {
        DrawingSurface surface(64, 64);
        RandomSource random;
        random.SeedRandom(seed);
        const CrownStyle style = PaintCrown(surface, random, MakeCellFrame(settings, 0, 0), settings);
        ASSERT_GE(style.sizeClass, 0);
        ASSERT_LE(style.sizeClass, 4);
        // spread is drawn from 16 .. 32 - radiusMax, with the unraised radiusMax.
        EXPECT_GE(style.spread, 16);
        EXPECT_LE(style.spread, 32 - style.radiusMax);
        EXPECT_GE(style.brightnessShift, -50);
        EXPECT_LE(style.brightnessShift, 50);
    }
}

TEST(CrownPainterTest, ExactQuotientsAndSinglePrecisionFactors) {
    // Radius bounds at the default size, per size class.
    const std::int32_t radiusMax[] = {0, 1, 2, 3, 4};
    const std::int32_t radiusMin[] = {0, 1, 1, 2, 2};
    for (std::int32_t sizeClass = 0; sizeClass < 5; ++sizeClass) {
        EXPECT_EQ(RadiusBound(64.0f, sizeClass, 80), radiusMax[sizeClass]);
        EXPECT_EQ(RadiusBound(64.0f, sizeClass, 120), radiusMin[sizeClass]);
    }
    // 48 / 80 * 5 is 2.9999999999999996 in doubles; the exact quotient is 3.
    EXPECT_EQ(RadiusBound(48.0f, 4, 80), 3);
    EXPECT_EQ(RadiusBound(72.0f, 4, 120), 3);

    // The 0.45 factor is taken in single precision: 28 at 64, 17 at 40, 8 at 20.
    EXPECT_EQ(CrownCentreDepth(64.0f), 28);
    EXPECT_EQ(CrownCentreDepth(40.0f), 17);
    EXPECT_EQ(CrownCentreDepth(20.0f), 8);

    struct Cone {
        float offsetY;
        std::int32_t spread, reach;
    };
    const Cone cones[] = {{40, 30, 16}, {37, 30, 14}, {35, 30, 14}, {3, 30, 2}, {-4, 30, 2}, {80, 20, 20}};
    for (const Cone& c : cones) EXPECT_EQ(ConeHalfWidth(c.offsetY, c.spread), c.reach) << c.offsetY;
}

TEST(CrownPainterTest, DiscKeepsInsidePointsAndPullsOutsidePointsToTheRim) {
    struct Case {
        float x, y;
        std::int32_t spread;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        {0, 28, 20, 0, 28},   // the disc centre itself
        {0, 60, 20, 0, 48},   // straight below, too far: spread below the centre
        {0, 0, 20, 0, 8},     // straight above, too far
        {30, 28, 20, 20, 28}, // to the right
        {3, 24, 20, 3, 24},   // inside stays
    };
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        PullIntoDisc(x, y, 28, c.spread);
        EXPECT_NEAR(x, c.expectedX, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.expectedY, 1e-5) << c.x << "," << c.y;
    }
}

TEST(CrownPainterTest, SizeClassOneHasUnitRadiusBlobs) {
    SheetSettings settings;
    settings.crownSizeChoice = 1;
    settings.crownLayoutChoice = 0;
    DrawingSurface surface(64, 64);
    RandomSource random;
    random.SeedRandom(3);
    const CrownStyle style = PaintCrown(surface, random, MakeCellFrame(settings, 0, 0), settings);
    EXPECT_EQ(style.radiusMin, 1);
    EXPECT_EQ(style.radiusMax, 1);
}

class SheetTest : public ::testing::Test {
protected:
    static RgbaImage Generate(const SheetSettings& settings, std::uint32_t seed,
                              std::vector<CellRecord>* cells = nullptr, std::uint64_t* steps = nullptr) {
        DrawingSurface surface(settings.sheetWidth, settings.sheetHeight);
        RandomSource random;
        RgbaImage image = GenerateSheet(settings, seed, surface, random, cells);
        if (steps != nullptr) *steps = random.Steps();
        EXPECT_EQ(surface.PresentCount(), static_cast<std::uint64_t>(ColumnCount(settings)) * RowCount(settings));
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

    DrawingSurface surface(64, 64);
    RandomSource random;
    random.SeedRandom(77);
    for (int i = 0; i < 202; ++i) random.Step();
    surface.SetColour(255, 0, 255);
    surface.FillRect(0, 0, 64, 64);
    const CellFrame frame = MakeCellFrame(settings, 0, 0);
    PaintTrunk(surface, random, frame, settings);
    PaintCrown(surface, random, frame, settings);
    RgbaImage manual = surface.ReadBack(0, 0, 64, 64);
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
        EXPECT_EQ(cell.style.palette, CrownPalette::Autumn);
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
    DrawingSurface surface(128, 64);
    RandomSource random;
    GenerateSheet(settings, 4, surface, random);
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
