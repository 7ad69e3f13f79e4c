// The pixel look, tree by tree and frame by frame, measured from the pixels
// on a table of cell sizes, seeds, blob shapes and the shipped styles: inside
// its cell, outlined, lit from one side, few colours, clean, a trunk that
// reads, varied. And what the look shares with the default: the draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "generator/pixel_canvas.h"
#include "generator/pixel_painter.h"
#include "generator/pixel_shape.h"
#include "generator/sheet_run.h"
#include "generator/tree_form.h"
#include "input/style_file.h"
#include "raster/colour_quantizer.h"
#include "sheet/square_sheet.h"
#include "tests/test_support.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace {

using testing::MeasureTree;
using testing::TreeMeasure;

SheetSettings PixelSettings(float cellSize, std::int32_t columns, std::int32_t rows,
                            std::shared_ptr<const TreeStyle> from = BuiltInStylePointer()) {
    TreeStyle style = *from;
    style.look = TreeLook::Pixel;
    return testing::GridOfCells(cellSize, columns, rows, std::move(style));
}

// Checks every tree and frame of the sheet; returns how many trees had each
// silhouette (its opaque mask), for the variety check.
std::set<std::vector<bool>> CheckEveryTree(const SquareSheet& sheet, const std::string& what) {
    const std::int32_t edge = CellEdge(sheet.grid);
    const std::int32_t trees = sheet.grid.sheetHeight / edge;
    std::set<std::vector<bool>> silhouettes;
    for (std::int32_t tree = 0; tree < trees; ++tree) {
        for (int frame = 0; frame < sheet.frames; ++frame) {
            const TreeMeasure m = MeasureTree(sheet.pixels, frame * edge, tree * edge, edge);
            const std::string where = what + ", tree " + std::to_string(tree) + ", frame " + std::to_string(frame) +
                                      ": " + m.Describe();
            EXPECT_GT(m.opaque, 0) << where;
            EXPECT_EQ(m.edgePixels, 0) << where;
            EXPECT_LE(m.colours, edge <= 32 ? 8 : 12) << where;
            EXPECT_LE(m.isolated, std::max(1, m.opaque * 3 / 100)) << where;
            EXPECT_EQ(m.holes, 0) << where;
            EXPECT_TRUE(m.crownFound) << where;
            EXPECT_GE(m.leftL - m.rightL, 0.05) << where;
            EXPECT_GT(m.upperL, m.lowerL) << where;
            if (edge >= 16) {
                EXPECT_GE(m.bareTrunkRows, 2) << where;
            }
            if (frame == 0) {
                std::vector<bool> mask;
                for (std::int32_t y = 0; y < edge; ++y)
                    for (std::int32_t x = 0; x < edge; ++x) mask.push_back((sheet.pixels.Row(tree * edge + y)[x] >> 24) != 0);
                silhouettes.insert(mask);
            }
        }
    }
    return silhouettes;
}

TEST(PixelLookTest, EveryTreeAndFrameMeetsTheArtRulesAtEverySize) {
    const std::uint32_t seeds[] = {2026, 7, 90001};
    const std::int32_t blobShapes[] = {-1, 1, 2};  // circle, ellipse, tilted
    for (float cellSize : {12.0f, 16.0f, 20.0f, 24.0f, 32.0f, 48.0f, 64.0f}) {
        for (std::size_t k = 0; k < std::size(seeds); ++k) {
            SheetSettings settings = PixelSettings(cellSize, 16, 4);
            settings.blobShapeChoice = blobShapes[k];
            const std::string what = "cell " + std::to_string(static_cast<int>(cellSize)) + ", seed " + std::to_string(seeds[k]);
            SCOPED_TRACE(what);
            // The default sway, and at one seed the strongest the command line takes.
            const double sway = k == 1 ? cellSize / 4.0 : 2.0;
            const SquareSheet sheet = testing::EveryTreeInSquares(settings, seeds[k], 4, sway);
            const auto silhouettes = CheckEveryTree(sheet, what);
            // Varied: most of the 64 trees have a silhouette of their own.
            EXPECT_GE(silhouettes.size(), cellSize < 16.0f ? 16u : 32u);
        }
    }
}

TEST(PixelLookTest, ShippedStylesAndPinnedChoicesMeetTheArtRules) {
    struct Case {
        std::string style;  // empty: the built-in one
        std::int32_t palette, layout, sizeClass;
    };
    const Case cases[] = {{"winter", -1, -1, -1}, {"cherry-blossom", -1, -1, -1}, {"dry-summer", -1, -1, -1},
                          {"dark-forest", -1, -1, -1}, {"", 3, 1, 4}, {"", 1, 2, 0}, {"", 2, 0, 4}, {"", 0, 1, 0}};
    for (const Case& c : cases) {
        auto style = BuiltInStylePointer();
        if (!c.style.empty()) {
            TreeStyle read;
            std::string content;
            ASSERT_TRUE(ReadStyleFile(std::string(TREESHEET_SOURCE_DIR) + "/styles/" + c.style + ".toml", read, content).ok());
            style = std::make_shared<const TreeStyle>(std::move(read));
        }
        for (float cellSize : {16.0f, 24.0f, 32.0f, 48.0f}) {
            SheetSettings settings = PixelSettings(cellSize, 8, 2, style);
            settings.paletteChoice = c.palette;
            settings.crownLayoutChoice = c.layout;
            settings.crownSizeChoice = c.sizeClass;
            const std::string what = (c.style.empty() ? "built-in pinned" : c.style) + ", cell " +
                                     std::to_string(static_cast<int>(cellSize));
            SCOPED_TRACE(what);
            CheckEveryTree(testing::EveryTreeInSquares(settings, 31, 3, 2.0), what);
        }
    }
}

// Each crown form pinned, so that every form meets the rules at every size
// on its own, swaying too, not only the forms a seed happens to draw.
TEST(PixelLookTest, EveryCrownFormMeetsTheArtRules) {
    for (const CrownFormEntry& entry : CrownFormTable()) {
        TreeStyle style = BuiltInStyle();
        style.randomCrownForms = {entry.form};
        const auto pinned = std::make_shared<const TreeStyle>(style);
        for (float cellSize : {12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f}) {
            const std::string what = std::string(entry.name) + ", cell " + std::to_string(static_cast<int>(cellSize));
            SCOPED_TRACE(what);
            CheckEveryTree(testing::EveryTreeInSquares(PixelSettings(cellSize, 8, 2, pinned), 4711, 3, 2.0), what);
        }
    }
}

TEST(PixelLookTest, FractionalCellsStayInside) {
    for (float cellSize : {17.5f, 33.3f, 40.5f}) {
        SCOPED_TRACE(cellSize);
        CheckEveryTree(testing::EveryTreeInSquares(PixelSettings(cellSize, 6, 2), 5, 3, 2.0), "fractional");
    }
}

// The pixel look keeps each cell's style draws and the sheet's plan: every
// cell gets the default sheet's palette, layout and size class, painting
// ends where the plan says, and a frame moves nothing but the crown.
TEST(PixelLookTest, SharesTheDefaultLooksStylesAndPlan) {
    for (float cellSize : {16.0f, 64.0f}) {
        SheetSettings plain;
        plain.cellSize = cellSize;
        plain.sheetWidth = static_cast<std::int32_t>(8 * cellSize);
        plain.sheetHeight = static_cast<std::int32_t>(4 * cellSize);
        const SheetSettings pixel = PixelSettings(cellSize, 8, 4);
        RgbaImage a, b;
        const SheetRun defaultRun = GenerateSheet(plain, 77, a);
        const SheetRun pixelRun = GenerateSheet(pixel, 77, b);
        ASSERT_TRUE(pixelRun.PlanHeld());
        EXPECT_EQ(pixelRun.cells, defaultRun.cells);
        EXPECT_EQ(pixelRun.random, defaultRun.random);
        EXPECT_NE(a.pixels, b.pixels);
    }
}

// A picked or swaying tree's square (frame 0) is its cell of the still sheet,
// pixel for pixel, also where cells start at fractional places.
TEST(PixelLookTest, SquaresAreTheirCellsOfTheStillSheet) {
    for (float cellSize : {24.0f, 33.3f}) {
        SCOPED_TRACE(cellSize);
        const SheetSettings settings = PixelSettings(cellSize, 5, 2);
        RgbaImage still;
        ASSERT_TRUE(GenerateSheet(settings, 404, still).PlanHeld());
        const SquareSheet sheet = testing::EveryTreeInSquares(settings, 404, 3, 2.0);
        const std::int32_t edge = CellEdge(settings);
        for (std::int32_t tree = 0; tree < 10; ++tree) {
            const CellFrame cell = MakeCellFrame(settings, tree % 5, tree / 5);
            for (std::int32_t y = 0; y < edge; ++y) {
                for (std::int32_t x = 0; x < edge; ++x) {
                    const std::uint32_t expected =
                        cell.left + x < still.width && cell.top + y < still.height ? still.Row(cell.top + y)[cell.left + x] : 0u;
                    ASSERT_EQ(sheet.pixels.Row(tree * edge + y)[x], expected) << "tree " << tree << " at " << x << ", " << y;
                }
            }
        }
    }
}

// A cell whose draws were taken out of line is caught by the plan's check.
TEST(PixelLookTest, OffPlanCellIsCaught) {
    const SheetSettings settings = PixelSettings(32.0f, 4, 2);
    SheetPlan plan = PlanSheet(settings, 9);
    plan.cellStarts[3].Step();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(settings.sheetWidth) * settings.sheetHeight);
    DrawingSurface surface(pixels.data(), settings.sheetWidth, settings.sheetHeight);
    EXPECT_TRUE(PaintPlannedCell(surface, settings, plan, 0, 0).has_value());
    EXPECT_FALSE(PaintPlannedCell(surface, settings, plan, 1, 1).has_value());
}

// The silhouette's edge pixels (an empty 4-neighbour) of the tree in the
// edge x edge square from (left, top), against the tree pixels beside them
// of another colour: how many edge pixels are darker and how many lighter.
std::pair<int, int> EdgeAgainstInside(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge) {
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        return x < 0 || y < 0 || x >= edge || y >= edge ? 0u : image.Row(top + y)[left + x];
    };
    int darker = 0, lighter = 0;
    const std::pair<int, int> steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            const std::uint32_t p = at(x, y);
            if ((p >> 24) == 0) continue;
            bool onEdge = false;
            for (const auto& [dx, dy] : steps) onEdge = onEdge || (at(x + dx, y + dy) >> 24) == 0;
            if (!onEdge) continue;
            for (const auto& [dx, dy] : steps) {
                const std::uint32_t q = at(x + dx, y + dy);
                if ((q >> 24) == 0 || q == p) continue;
                bool qOnEdge = false;
                for (const auto& [ex, ey] : steps) qOnEdge = qOnEdge || (at(x + dx + ex, y + dy + ey) >> 24) == 0;
                if (qOnEdge) continue;
                (OkLab(p & 0xFFFFFFu)[0] < OkLab(q & 0xFFFFFFu)[0] ? darker : lighter) += 1;
            }
        }
    }
    return {darker, lighter};
}

// Whether a colour of the silhouette's edge is also a colour inside it: so
// with no outline, where the parts' own tones reach the edge.
bool EdgeSharesAColourWithInside(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge) {
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        return x < 0 || y < 0 || x >= edge || y >= edge ? 0u : image.Row(top + y)[left + x];
    };
    std::set<std::uint32_t> edgeColours, insideColours;
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if ((at(x, y) >> 24) == 0) continue;
            const bool onEdge = (at(x - 1, y) >> 24) == 0 || (at(x + 1, y) >> 24) == 0 || (at(x, y - 1) >> 24) == 0 ||
                                (at(x, y + 1) >> 24) == 0;
            (onEdge ? edgeColours : insideColours).insert(at(x, y));
        }
    }
    return std::any_of(edgeColours.begin(), edgeColours.end(), [&](std::uint32_t c) { return insideColours.count(c) > 0; });
}

// The style's light and outline: light from the right turns the shading
// round; the outline is darker than every pixel just inside it, and without
// it the parts' own tones make the edge.
TEST(PixelLookTest, LightAndOutlineFollowTheStyle) {
    TreeStyle fromRight = BuiltInStyle();
    fromRight.light = {1.0, -1.0};
    TreeStyle bare = BuiltInStyle();
    bare.outline = OutlineKind::None;
    for (float cellSize : {12.0f, 16.0f, 32.0f, 48.0f, 64.0f}) {
        SCOPED_TRACE(cellSize);
        const SquareSheet lit = testing::EveryTreeInSquares(PixelSettings(cellSize, 8, 2, std::make_shared<const TreeStyle>(fromRight)), 12, 1, 0.0);
        const SquareSheet outlined = testing::EveryTreeInSquares(PixelSettings(cellSize, 8, 2), 12, 1, 0.0);
        const SquareSheet unlined = testing::EveryTreeInSquares(PixelSettings(cellSize, 8, 2, std::make_shared<const TreeStyle>(bare)), 12, 1, 0.0);
        const std::int32_t edge = CellEdge(outlined.grid);
        for (std::int32_t tree = 0; tree < 16; ++tree) {
            SCOPED_TRACE(tree);
            // Still squares lie in rows of the sheet's 8 columns.
            const std::int32_t x = (tree % 8) * edge, y = (tree / 8) * edge;
            const TreeMeasure m = MeasureTree(lit.pixels, x, y, edge);
            EXPECT_GE(m.rightL - m.leftL, 0.05) << m.Describe();
            EXPECT_EQ(EdgeAgainstInside(outlined.pixels, x, y, edge).second, 0);
            const TreeMeasure without = MeasureTree(unlined.pixels, x, y, edge);
            EXPECT_EQ(without.edgePixels, 0);
            EXPECT_TRUE(EdgeSharesAColourWithInside(unlined.pixels, x, y, edge));
        }
    }
}

// The craft of the crowns, tree by tree over two seeds of 64 trees a size,
// measured from the pixels: separate lit clusters from 24 px (one per mass
// that faces the light, not one lit side), forms of differing height for
// their width sitting off the trunk's axis, edges that dent between their
// bumps from 32 px, no leaf colour above the chroma cap, and trunks that
// widen to their foot and do not narrow towards it.
TEST(PixelLookTest, CrownsAreMassesOfLeavesOfManyForms) {
    for (float cellSize : {16.0f, 24.0f, 32.0f, 48.0f, 64.0f}) {
        SCOPED_TRACE(cellSize);
        std::int32_t trees = 0, twoLit = 0, threeLit = 0, offAxis = 0, dented = 0, twiceDented = 0;
        double lowest = 10.0, highest = 0.0;
        for (std::uint32_t seed : {2026u, 7u}) {
            const SquareSheet sheet = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 4), seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 64; ++tree) {
                const testing::Craft c = testing::MeasureCraft(sheet.pixels, (tree % 16) * edge, (tree / 16) * edge, edge);
                const std::string where = "seed " + std::to_string(seed) + ", tree " + std::to_string(tree) + ": " + c.Describe();
                ASSERT_TRUE(c.crownFound) << where;
                ++trees;
                twoLit += c.litClusters >= 2 ? 1 : 0;
                threeLit += c.litClusters >= 3 ? 1 : 0;
                offAxis += std::abs(c.offAxis) >= 1.0 ? 1 : 0;
                dented += c.edgeDents >= 1 ? 1 : 0;
                twiceDented += c.edgeDents >= 2 ? 1 : 0;
                const double ratio = static_cast<double>(c.crownHeight) / c.crownWidth;
                lowest = std::min(lowest, ratio);
                highest = std::max(highest, ratio);
                EXPECT_LE(c.mostChroma, 0.205) << where;
                EXPECT_GE(c.footWidth, c.stemWidth + (edge >= 24 ? 2 : 1)) << where;
                EXPECT_EQ(c.narrowingRows, 0) << where;
            }
        }
        // Tall columns and flat umbrellas beside round crowns, at every size.
        EXPECT_LE(lowest, 0.72);
        EXPECT_GE(highest, 1.25);
        if (cellSize < 24.0f) continue;
        // Nine crowns in ten show two lit clusters or more at 24 px and more at
        // 32 px; from 48 px all but a few show three.
        EXPECT_GE(twoLit * 10, trees * (cellSize < 32.0f ? 8 : 9)) << twoLit << " of " << trees;
        if (cellSize >= 48.0f) {
            EXPECT_GE(twoLit * 50, trees * 49) << twoLit << " of " << trees;
            EXPECT_GE(threeLit * 10, trees * 8) << threeLit << " of " << trees;
        }
        // A third of the crowns or more sit a pixel or more off the trunk's axis.
        EXPECT_GE(offAxis * 3, trees) << offAxis << " of " << trees;
        // From 32 px the edge dents between bumps: in nine crowns in ten, twice
        // or more from 48 px.
        if (cellSize >= 32.0f) {
            EXPECT_GE(dented * 10, trees * 9) << dented << " of " << trees;
        }
        if (cellSize >= 48.0f) {
            EXPECT_GE(twiceDented * 10, trees * 9) << twiceDented << " of " << trees;
        }
    }
}

// A style pins a crown form: every tree of a column style is taller than
// wide and on average clearly taller than a round style's trees, which are
// about as tall as wide; an umbrella style's trees are far wider than tall.
// The cone layout draws the leafy forms that suit it (column, ovate), taller
// than wide, never tiers.
// A small crown reads as a tree when its top is a dome: no row of its top
// half wider than the row below it or broken by a notch (a goblet, a heart),
// and its lightest pixels in clusters side by side (a lone light pixel is a
// speck at this size), never near white.
TEST(PixelLookTest, SmallCrownsAreDomesWithJoinedLights) {
    for (float cellSize : {12.0f, 16.0f}) {
        for (std::uint32_t seed : {61843u, 27191u, 2026u}) {
            const SquareSheet sheet = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 4), seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 64; ++tree) {
                const std::int32_t left = (tree % 16) * edge, top = (tree / 16) * edge;
                const std::string where = "cell " + std::to_string(static_cast<int>(cellSize)) + ", seed " +
                                          std::to_string(seed) + ", tree " + std::to_string(tree);
                auto at = [&](std::int32_t x, std::int32_t y) { return sheet.pixels.Row(top + y)[left + x]; };
                const testing::Craft c = testing::MeasureCraft(sheet.pixels, left, top, edge);
                ASSERT_TRUE(c.crownFound) << where;
                std::int32_t first = 0;
                while (first < edge && std::none_of(sheet.pixels.Row(top + first) + left, sheet.pixels.Row(top + first) + left + edge,
                                                    [](std::uint32_t p) { return (p >> 24) != 0; })) {
                    ++first;
                }
                auto span = [&](std::int32_t y, std::int32_t& from, std::int32_t& to, std::int32_t& runs) {
                    from = edge, to = -1, runs = 0;
                    for (std::int32_t x = 0; x < edge; ++x) {
                        if ((at(x, y) >> 24) == 0) continue;
                        if (x == 0 || (at(x - 1, y) >> 24) == 0) ++runs;
                        from = std::min(from, x);
                        to = x;
                    }
                };
                for (std::int32_t y = first; y < first + c.crownHeight / 2; ++y) {
                    std::int32_t from = 0, to = 0, runs = 0, belowFrom = 0, belowTo = 0, belowRuns = 0;
                    span(y, from, to, runs);
                    span(y + 1, belowFrom, belowTo, belowRuns);
                    EXPECT_EQ(runs, 1) << where << ", row " << y;
                    EXPECT_GE(from, belowFrom) << where << ", row " << y;
                    EXPECT_LE(to, belowTo) << where << ", row " << y;
                }
                // The crown's lightest colour: the lightest opaque one of the crown's rows.
                std::uint32_t lightest = 0;
                float most = -1.0f;
                for (std::int32_t y = first; y < first + c.crownHeight; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        if ((at(x, y) >> 24) == 0) continue;
                        const float l = OkLab(at(x, y) & 0xFFFFFFu)[0];
                        if (l > most) most = l, lightest = at(x, y);
                    }
                }
                EXPECT_LE(most, 0.86f) << where;
                for (std::int32_t y = first; y < first + c.crownHeight; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        if (at(x, y) != lightest) continue;
                        const bool joined = (x > 0 && at(x - 1, y) == lightest) || (x + 1 < edge && at(x + 1, y) == lightest) ||
                                            (y > 0 && at(x, y - 1) == lightest) || (y + 1 < edge && at(x, y + 1) == lightest);
                        EXPECT_TRUE(joined) << where << ": a lone light pixel at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// Green crowns are one family of leaf greens: tree by tree, the mean OKLab
// hue of a crown's green pixels lies within a narrow band, so no crown reads
// as mint or teal beside an olive one.
TEST(PixelLookTest, GreenCrownsAreOneFamily) {
    for (float cellSize : {16.0f, 32.0f, 48.0f}) {
        double least = 360.0, most = 0.0;
        for (std::uint32_t seed : {27191u, 61843u, 2026u}) {
            const SquareSheet sheet = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 4), seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 64; ++tree) {
                const testing::Craft c = testing::MeasureCraft(sheet.pixels, (tree % 16) * edge, (tree / 16) * edge, edge);
                double sum = 0.0;
                std::int32_t count = 0, opaque = 0;
                for (std::int32_t y = 0; y < c.crownHeight; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        const std::uint32_t p = sheet.pixels.Row((tree / 16) * edge + y)[(tree % 16) * edge + x];
                        if ((p >> 24) != 0xFFu) continue;
                        ++opaque;
                        const auto lab = OkLab(p & 0xFFFFFFu);
                        const double hue = std::atan2(lab[2], lab[1]) * 180.0 / 3.14159265358979;
                        if (std::hypot(lab[1], lab[2]) < 0.05 || hue < 95.0 || hue > 200.0) continue;
                        sum += hue;
                        ++count;
                    }
                }
                // Autumn, blossom and frost crowns are not green ones.
                if (count * 2 < opaque) continue;
                least = std::min(least, sum / count);
                most = std::max(most, sum / count);
            }
        }
        EXPECT_LE(most - least, 18.0) << "cell " << cellSize << ": mean hues from " << least << " to " << most;
    }
}

TEST(PixelLookTest, AStylePinsTheCrownForm) {
    struct Case {
        std::vector<CrownForm> forms;
        std::int32_t layout;  // -1: the style's
        double lowest, highest;  // the crown's height over its width, tree by tree
    };
    const Case cases[] = {{{CrownForm::Column}, -1, 1.1, 3.0},
                          {{CrownForm::Round}, -1, 0.7, 1.25},
                          {{CrownForm::Umbrella}, -1, 0.2, 0.75},
                          {{}, 2, 1.0, 3.0}};
    for (float cellSize : {24.0f, 32.0f, 48.0f}) {
        SCOPED_TRACE(cellSize);
        double meanRatio[std::size(cases)] = {};
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            TreeStyle style = BuiltInStyle();
            if (!c.forms.empty()) style.randomCrownForms = c.forms;
            SheetSettings settings = PixelSettings(cellSize, 8, 2, std::make_shared<const TreeStyle>(style));
            settings.crownLayoutChoice = c.layout;
            const SquareSheet sheet = testing::EveryTreeInSquares(settings, 2026, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 16; ++tree) {
                const testing::Craft m = testing::MeasureCraft(sheet.pixels, (tree % 8) * edge, (tree / 8) * edge, edge);
                const double ratio = static_cast<double>(m.crownHeight) / m.crownWidth;
                meanRatio[k] += ratio / 16.0;
                EXPECT_GE(ratio, c.lowest) << "case " << k << ", tree " << tree << ": " << m.Describe();
                EXPECT_LE(ratio, c.highest) << "case " << k << ", tree " << tree << ": " << m.Describe();
            }
        }
        EXPECT_GE(meanRatio[0], meanRatio[1] + 0.2) << "columns " << meanRatio[0] << ", rounds " << meanRatio[1];
    }
}

// The outline's craft, pixel by pixel of the silhouette's edge beside a
// pixel of colour inside: darker than it, and in the hue of its part (the
// crown's outline green round a green crown, brown round a trunk), never a
// neutral black; the style's black outline is all neutral.
TEST(PixelLookTest, OutlinesAreDarkTonesOfTheirPartsHue) {
    TreeStyle black = BuiltInStyle();
    black.outline = OutlineKind::Black;
    for (float cellSize : {16.0f, 32.0f, 48.0f}) {
        SCOPED_TRACE(cellSize);
        for (const bool coloured : {true, false}) {
            const auto style = coloured ? BuiltInStylePointer() : std::make_shared<const TreeStyle>(black);
            const SquareSheet sheet = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 2, style), 2026, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            std::int32_t offHue = 0, checked = 0;
            for (std::int32_t tree = 0; tree < 32; ++tree) {
                const testing::Craft c = testing::MeasureCraft(sheet.pixels, (tree % 16) * edge, (tree / 16) * edge, edge);
                EXPECT_EQ(c.outlineLighter, 0) << tree << ": " << c.Describe();
                offHue += c.outlineOffHue;
                checked += c.outlineChecked;
            }
            ASSERT_GT(checked, 100);
            if (coloured) {
                // A few edge pixels beside a berry, a blossom or the trunk under the crown's line.
                EXPECT_LE(offHue * 100, checked * 6) << offHue << " of " << checked;
            } else {
                EXPECT_GE(offHue * 100, checked * 95) << offHue << " of " << checked;
            }
        }
    }
}

// The selective outline against the coloured one on the same trees: the
// same silhouette; the coloured line is one dark tone a part all round,
// while the selective one, from 24 px, softens to a lighter tone along the
// lit edge (below 24 px the two are the same tree, pixel for pixel).
TEST(PixelLookTest, TheSelectiveOutlineSoftensAlongTheLitEdge) {
    TreeStyle coloured = BuiltInStyle();
    coloured.outline = OutlineKind::Coloured;
    for (float cellSize : {16.0f, 24.0f, 32.0f, 48.0f}) {
        SCOPED_TRACE(cellSize);
        const SquareSheet plain = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 2, std::make_shared<const TreeStyle>(coloured)), 77, 1, 0.0);
        const SquareSheet selective = testing::EveryTreeInSquares(PixelSettings(cellSize, 16, 2), 77, 1, 0.0);
        if (cellSize < 24.0f) {
            EXPECT_TRUE(plain.pixels.pixels == selective.pixels.pixels);
            continue;
        }
        const std::int32_t edge = CellEdge(plain.grid);
        std::int32_t lighter = 0, lighterFacingTheLight = 0, treesSoftened = 0;
        for (std::int32_t tree = 0; tree < 32; ++tree) {
            const std::int32_t left = (tree % 16) * edge, top = (tree / 16) * edge;
            auto at = [&](const SquareSheet& sheet, std::int32_t x, std::int32_t y) -> std::uint32_t {
                return x < 0 || y < 0 || x >= edge || y >= edge ? 0u : sheet.pixels.Row(top + y)[left + x];
            };
            std::set<std::uint32_t> lineColours;
            std::int32_t lighterHere = 0;
            for (std::int32_t y = 0; y < edge; ++y) {
                for (std::int32_t x = 0; x < edge; ++x) {
                    const std::uint32_t p = at(plain, x, y), q = at(selective, x, y);
                    ASSERT_EQ(p >> 24 != 0, q >> 24 != 0) << tree << ": " << x << ", " << y;
                    if ((p >> 24) == 0) continue;
                    const bool openLeft = (at(plain, x - 1, y) >> 24) == 0, openUp = (at(plain, x, y - 1) >> 24) == 0;
                    if (!openLeft && !openUp && (at(plain, x + 1, y) >> 24) != 0 && (at(plain, x, y + 1) >> 24) != 0) continue;
                    lineColours.insert(p);
                    if (OkLab(q & 0xFFFFFFu)[0] <= OkLab(p & 0xFFFFFFu)[0] + 0.02) continue;
                    ++lighterHere;
                    // The light comes from the upper left: the softened pixel's open side faces it.
                    if (openLeft || openUp) ++lighterFacingTheLight;
                }
            }
            // The crown's line and the trunk's.
            EXPECT_LE(lineColours.size(), 2u) << tree;
            lighter += lighterHere;
            treesSoftened += lighterHere > 0 ? 1 : 0;
        }
        EXPECT_GE(treesSoftened, 16) << treesSoftened << " of 32";
        EXPECT_GE(lighterFacingTheLight * 10, lighter * 9) << lighterFacingTheLight << " of " << lighter;
    }
}

// The pixel look's page as written: its commands of the program alone run
// and write their sheet, and its style keys read as the style they say.
TEST(PixelLookTest, ThePagesCommandsAndKeysWorkAsWritten) {
    const std::string page = testing::DocPage("pixel-look.md");
    int commands = 0;
    for (const std::string& block : testing::CodeBlocks(page, "sh")) {
        if (block.rfind("treesheet ", 0) != 0) continue;
        SCOPED_TRACE(block);
        TempFolder folder;
        const ProcessResult run = testing::RunDocCommand(block, folder.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        EXPECT_FALSE(folder.Entries().empty());
        ++commands;
    }
    EXPECT_GE(commands, 1);
    const std::vector<std::string> keys = testing::CodeBlocks(page, "toml");
    ASSERT_EQ(keys.size(), 1u);
    TreeStyle style = BuiltInStyle();
    const Status read = ParseStyle(keys[0], "pixel-look.md", style);
    ASSERT_TRUE(read.ok()) << read.Message();
    EXPECT_EQ(style.look, TreeLook::Pixel);
    EXPECT_EQ(style.outline, OutlineKind::Selective);
    EXPECT_TRUE(style.contactShadow);
    EXPECT_EQ(style.randomCrownForms.size(), CrownFormTable().size());
}

// Cell sizes the command line takes but no game uses: painted without fault.
// A dome over an ellipse of unequal radii: its pixels are those whose centre
// lies in the ellipse, 2 rx wide and 2 ry high; it faces the viewer at its
// centre and outwards at its rim, sideways on the long axis as on the short
// one; and the dome of the radii swapped is its mirror across the diagonal.
TEST(PixelLookTest, ADomeOfUnequalRadiiFillsItsEllipse) {
    auto dome = [](float rx, float ry) {
        PixelCanvas canvas(32, 30.0, false);
        canvas.Dome(16.0f, 16.0f, rx, ry, TreePart::Crown, 0);
        return canvas.Shape();
    };
    const TreeShape wide = dome(10.0f, 5.0f), tall = dome(5.0f, 10.0f);
    std::int32_t left = 32, right = -1, top = 32, bottom = -1;
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            const bool in = wide.PartAt(x, y) == TreePart::Crown;
            const double u = (x + 0.5 - 16.0) / 10.0, v = (y + 0.5 - 16.0) / 5.0;
            EXPECT_EQ(in, u * u + v * v <= 1.0) << x << ", " << y;
            // Mirrored across the diagonal, normal and all.
            ASSERT_EQ(tall.PartAt(y, x), wide.PartAt(x, y)) << x << ", " << y;
            if (!in) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            const SurfaceNormal& n = wide.normals[wide.At(x, y)];
            const SurfaceNormal& m = tall.normals[tall.At(y, x)];
            EXPECT_NEAR(n.x, m.y, 1e-6f);
            EXPECT_NEAR(n.y, m.x, 1e-6f);
        }
    }
    EXPECT_EQ(right - left + 1, 20);
    EXPECT_EQ(bottom - top + 1, 10);
    auto normal = [&](std::int32_t x, std::int32_t y) { return wide.normals[wide.At(x, y)]; };
    EXPECT_GT(normal(16, 16).z, 0.95f);
    EXPECT_LT(normal(left, 15).x, -0.8f);   // its left end faces left
    EXPECT_GT(normal(right, 16).x, 0.8f);   // its right end right
    EXPECT_LT(normal(15, top).y, -0.8f);    // its top faces up
    EXPECT_GT(normal(16, bottom).y, 0.8f);  // its bottom down
    // Halfway out along each axis, the same slope: the dome is the ellipse's, not a circle's.
    EXPECT_NEAR(normal(21, 15).x, -normal(10, 15).x, 0.05f);
    EXPECT_NEAR(normal(21, 15).x, normal(15, 18).y, 0.1f);
}

// Pieces one after another in a form are painted front to back, each
// skipping what a later one covers: the canvas must come out as painting
// them one at a time, back to front, would leave it. A trunk and a limb
// under overlapping masses of every kind (turned, bumped, tufted, marked,
// clipped below, against the canvas's edge), each moved by its own sway or
// row by row, and a frond (painted back to front, as its links overlap)
// parting two runs of them.
TEST(PixelLookTest, PiecesPaintAsOneAfterAnother) {
    TreeForm form;
    FormTrunk trunk;
    trunk.footX = 20.0f;
    trunk.footY = 36.0f;
    trunk.topY = 14.0f;
    trunk.halfFoot = 2.5f;
    trunk.halfTop = 1.2f;
    trunk.lean = 2.0f;
    trunk.ground = 36;
    form.pieces.emplace_back(trunk);
    auto mass = [&](float cx, float cy, float rx, float ry, float turn, float pivotY) {
        FormMass m;
        m.cx = cx;
        m.cy = cy;
        m.rx = rx;
        m.ry = ry;
        m.turn = turn;
        m.bump = 0.12f;
        m.bumpLobes = 7;
        m.tufts = 2;
        m.seed = static_cast<std::uint32_t>(form.pieces.size()) * 2654435761u + 17u;
        m.markSpacing = 3.0f;
        PlaceGlint(m, 40, -0.7f, -0.7f);
        Clump clump;
        clump.mass = true;
        m.clump = form.AddClump(clump);
        m.sway = {1.0f, 1.0f, pivotY};
        form.pieces.emplace_back(m);
    };
    const float rowByRow = std::numeric_limits<float>::quiet_NaN();
    mass(14.0f, 16.0f, 9.0f, 7.0f, 0.0f, 10.0f);
    mass(22.0f, 14.0f, 8.0f, 6.0f, 0.4f, 30.0f);
    mass(34.0f, 18.0f, 7.0f, 9.0f, -0.3f, rowByRow);  // past the canvas's right edge
    FormStick stick;
    stick.x0 = 20.0f;
    stick.y0 = 34.0f;
    stick.x1 = 24.0f;
    stick.y1 = 12.0f;
    stick.half0 = 1.5f;
    form.pieces.emplace_back(stick);
    mass(18.0f, 22.0f, 6.0f, 5.0f, 0.9f, 5.0f);
    mass(20.0f, 18.0f, 10.0f, 4.0f, 0.2f, rowByRow);
    std::get<FormMass>(form.pieces.back()).clipBelow = 20.0f;
    mass(4.0f, 6.0f, 6.0f, 6.0f, 0.0f, 20.0f);  // past the top left corner
    FormFrond frond;
    frond.x = 20.0f;
    frond.y = 16.0f;
    frond.angle = 0.3f;
    frond.length = 16.0f;
    frond.droop = 0.6f;
    frond.half = 2.0f;
    frond.leafletStep = 2.0f;
    form.pieces.emplace_back(frond);
    mass(30.0f, 30.0f, 4.0f, 3.0f, 0.0f, 30.0f);

    auto oneAtATime = [&](const std::vector<FormPiece>& pieces, double sway) {
        PixelCanvas canvas(40, 36.0, true);
        for (const FormPiece& piece : pieces) {
            TreeForm single;
            single.clumps = form.clumps;
            single.pieces = {piece};
            RasteriseForm(single, canvas, sway);
        }
        return canvas.Shape();
    };
    for (double sway : {0.0, 3.0, -2.0}) {
        SCOPED_TRACE(sway);
        PixelCanvas canvas(40, 36.0, true);
        RasteriseForm(form, canvas, sway);
        const TreeShape& whole = canvas.Shape();
        const TreeShape apart = oneAtATime(form.pieces, sway);
        std::int32_t painted = 0;
        for (std::size_t at = 0; at < whole.parts.size(); ++at) {
            ASSERT_EQ(whole.parts[at], apart.parts[at]) << at;
            if (whole.parts[at] == TreePart::None) continue;
            ++painted;
            ASSERT_EQ(whole.clumpIds[at], apart.clumpIds[at]) << at;
            ASSERT_EQ(whole.marks[at], apart.marks[at]) << at;
            ASSERT_EQ(whole.normals[at].x, apart.normals[at].x) << at;
            ASSERT_EQ(whole.normals[at].y, apart.normals[at].y) << at;
            ASSERT_EQ(whole.normals[at].z, apart.normals[at].z) << at;
        }
        EXPECT_GT(painted, 400);
        // The masses overlap: painted the other way round, the canvas differs.
        const std::vector<FormPiece> reversed(form.pieces.rbegin(), form.pieces.rend());
        EXPECT_NE(oneAtATime(reversed, sway).clumpIds, whole.clumpIds);
    }
}

TEST(PixelLookTest, TinyAndHugeCellsPaint) {
    for (float cellSize : {1.0f, 3.0f, 5.5f, 8.0f, 11.0f, 200.0f}) {
        SCOPED_TRACE(cellSize);
        RgbaImage image;
        EXPECT_TRUE(GenerateSheet(PixelSettings(cellSize, 2, 1), 3, image).PlanHeld());
    }
}

}  // namespace
}  // namespace treesheet
