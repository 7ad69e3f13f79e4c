// The crown painter: the draws each style makes, the style ranges, the exact
// quotients and single-precision factors, the layouts' geometry and the
// colour rule of the bands.
#include "generator/crown_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <set>
#include <vector>

#include "generator/sheet_run.h"
#include "tests/test_canvas.h"

namespace treesheet {
namespace {

// The draws a cell's crown makes are counted from the generator's steps, for
// every palette, layout and blob shape; the plan's count must agree with them.
TEST(CrownPainterTest, ObservedDrawsMatchThePlannedCount) {
    struct Case {
        const char* name;
        std::int32_t sizeChoice, layoutChoice, paletteChoice, shapeChoice;
        std::uint64_t styleDraws;  // before the first band
    };
    const Case cases[] = {
        {"all random", -1, -1, -1, -1, 5},
        {"size pinned: no size draw", 3, -1, -1, -1, 4},
        {"size out of range behaves as random", 5, -1, -1, -1, 5},
        {"pinned layout and palette still draw", -1, 2, 3, -1, 5},
        {"ellipse", -1, -1, -1, 1, 5},
        {"tilted", 2, 1, -1, 2, 4},
    };
    std::set<std::pair<CrownLayout, std::int32_t>> seen;
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.crownSizeChoice = c.sizeChoice;
        settings.crownLayoutChoice = c.layoutChoice;
        settings.paletteChoice = c.paletteChoice;
        settings.blobShapeChoice = c.shapeChoice;
        for (std::int32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            RandomSource random;
            random.SeedRandom(seed);
            RandomSource styleOnly = random;
            ChooseCrownStyle(styleOnly, settings);
            EXPECT_EQ(styleOnly.Steps(), 2 * c.styleDraws);

            testing::TestCanvas canvas(64, 64);
            const CrownStyle style = PaintCrown(canvas.surface, random, MakeCellFrame(settings, 0, 0), settings);
            EXPECT_EQ(random.Steps() - styleOnly.Steps(), 2 * CrownLayerDrawCount(style, settings));
            if (c.sizeChoice >= 0 && c.sizeChoice <= 4) {
                EXPECT_EQ(style.sizeClass, c.sizeChoice);
            }
            if (c.layoutChoice >= 0) {
                EXPECT_EQ(static_cast<int>(style.layout), c.layoutChoice);
            }
            if (c.paletteChoice >= 0) {
                EXPECT_EQ(style.palette, c.paletteChoice);
            }
            seen.insert({style.layout, style.palette});
        }
    }
    // The random cases reach every layout with every palette.
    EXPECT_EQ(seen.size(), 12u);
}

// Per blob, as observed: 5 draws, one more for the pale palette's alternate
// test, one more for the cone's reach, three more for the tilted shape.
TEST(CrownPainterTest, ObservedDrawsPerBlob) {
    struct Case {
        std::int32_t layout, palette, shape;
        std::uint64_t perBlob;
    };
    const Case cases[] = {{0, 0, -1, 5}, {1, 2, -1, 5}, {0, 3, -1, 6}, {2, 1, -1, 6},
                          {2, 3, -1, 7}, {0, 0, 1, 5},  {1, 0, 2, 8},  {2, 3, 2, 10}};
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.crownLayoutChoice = c.layout;
        settings.paletteChoice = c.palette;
        settings.blobShapeChoice = c.shape;
        RandomSource random;
        random.SeedRandom(99);
        RandomSource styleOnly = random;
        ChooseCrownStyle(styleOnly, settings);
        testing::TestCanvas canvas(64, 64);
        const CrownStyle style = PaintCrown(canvas.surface, random, MakeCellFrame(settings, 0, 0), settings);
        const std::uint64_t blobs = 3 * (10 * static_cast<std::uint64_t>(style.spread) + 1);
        const std::uint64_t layerDraws = (random.Steps() - styleOnly.Steps()) / 2 - 3;  // less the depth jitters
        EXPECT_EQ(layerDraws % blobs, 0u);
        EXPECT_EQ(layerDraws / blobs, c.perBlob) << c.layout << " " << c.palette << " " << c.shape;
    }
}

TEST(CrownPainterTest, LayerDepthHasAFloorOfEightAndACapOfThreeQuarters) {
    struct Case {
        float cellSize;
        std::int32_t layer, jitter, depth;
    };
    const Case cases[] = {
        {64.0f, 1, 0, 42}, {64.0f, 2, 0, 29}, {64.0f, 3, 0, 16}, {64.0f, 1, 4, 46}, {64.0f, 3, -4, 12},
        {8.0f, 3, 0, 6},    // 5 raised to 8, then cut to trunc(6.0)
        {8.0f, 1, 2, 6},    // 10 cut to 6
        {12.0f, 3, -2, 8},  // 4 raised to 8
        {20.0f, 1, 1, 15},  // 17 cut to 15
        {10.0f, 3, -2, 7},  // raised to 8, then cut to trunc(7.5)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayerDepth(c.cellSize, c.layer, c.jitter), c.depth)
            << c.cellSize << " layer " << c.layer << " jitter " << c.jitter;
    }
}

// With a pinned palette, every crown pixel that no channel bound has touched
// keeps the band's channel differences: jitter and shift move all three
// channels of a blob by the same amount.
TEST(CrownPainterTest, UnclampedBlobsKeepTheirBandsChannelDifferences) {
    struct Case {
        std::int32_t palette;
        std::vector<std::pair<int, int>> differences;  // (green - red, blue - red) per band or set
    };
    const Case cases[] = {
        {0, {{40, 0}, {80, 0}, {120, 0}}},           // green: (30, 70, 30) x band
        {1, {{60, 0}, {120, 0}, {180, 0}}},          // deep green: (10, 70, 10) x band
        {2, {{-30, -50}, {-60, -100}, {-90, -150}}}, // autumn: (70, 40, 20) x band
        {3, {{-10, -20}, {-20, -40}, {-30, -60}, {0, 0}}},  // pale, or its grey
    };
    for (const Case& c : cases) {
        SheetSettings settings;
        settings.sheetWidth = 256;
        settings.sheetHeight = 128;
        settings.paletteChoice = c.palette;
        RgbaImage image;
        const SheetRun run = GenerateSheet(settings, 808, image);
        ASSERT_TRUE(run.PlanHeld());
        std::set<std::pair<int, int>> found;
        int crownPixels = 0;
        for (std::uint32_t v : image.pixels) {
            if (v == 0) continue;
            const int red = static_cast<int>(v >> 16 & 0xFF), green = static_cast<int>(v >> 8 & 0xFF),
                      blue = static_cast<int>(v & 0xFF);
            if (blue == 0 && red >= 60 && red <= 79 && green >= 30 && green <= 49) continue;  // trunk colours
            if (std::min({red, green, blue}) == 0 || std::max({red, green, blue}) == 255) continue;  // clamped
            ++crownPixels;
            found.insert({green - red, blue - red});
        }
        EXPECT_GT(crownPixels, 1000) << c.palette;
        for (const auto& difference : found) {
            EXPECT_NE(std::find(c.differences.begin(), c.differences.end(), difference), c.differences.end())
                << "palette " << c.palette << ": a crown pixel with green - red " << difference.first
                << " and blue - red " << difference.second;
        }
        // Every band shows up.
        EXPECT_GE(found.size(), 3u) << c.palette;
    }
}

TEST(CrownPainterTest, StyleRangesAtDefaultSize) {
    SheetSettings settings;
    for (std::int32_t seed = 1; seed <= 200; ++seed) {
        testing::TestCanvas surfaceCanvas(64, 64);
        DrawingSurface& surface = surfaceCanvas.surface;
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
    testing::TestCanvas surfaceCanvas(64, 64);
    DrawingSurface& surface = surfaceCanvas.surface;
    RandomSource random;
    random.SeedRandom(3);
    const CrownStyle style = PaintCrown(surface, random, MakeCellFrame(settings, 0, 0), settings);
    EXPECT_EQ(style.radiusMin, 1);
    EXPECT_EQ(style.radiusMax, 1);
}

}  // namespace
}  // namespace treesheet
