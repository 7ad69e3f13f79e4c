// Swaying trees: frame 0 is the still tree, frames differ only where the
// crown is, the loop closes like any other step, neighbours sway out of
// step, and no crown moves further than asked; the draws are the still
// sheet's. Previews decode to the sheet's frames.
#include "sheet/square_sheet.h"

#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <limits>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "generator/sway.h"
#include "generator/trunk_painter.h"
#include "output/preview.h"
#include "tests/test_canvas.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

std::vector<TreeSource> AllTrees(const SheetSettings& settings, std::uint32_t seed) {
    const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, seed));
    std::vector<TreeSource> trees;
    for (std::int32_t row = 0; row < plan->rows; ++row)
        for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
    return trees;
}

// Square (tree k, frame f) of an animated sheet, as edge x edge pixels.
std::vector<std::uint32_t> Square(const SquareSheet& sheet, std::size_t k, int f) {
    const std::int32_t edge = CellEdge(sheet.grid);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < edge; ++y) {
        const std::uint32_t* row = sheet.pixels.Row(static_cast<int>(k) * edge + y) + f * edge;
        pixels.insert(pixels.end(), row, row + edge);
    }
    return pixels;
}

// The still sheet's square of a cell, transparent beyond the sheet's edge.
std::vector<std::uint32_t> StillSquare(const RgbaImage& still, const SheetSettings& settings, const CellFrame& cell) {
    const std::int32_t edge = CellEdge(settings);
    std::vector<std::uint32_t> pixels;
    for (int y = cell.top; y < cell.top + edge; ++y)
        for (int x = cell.left; x < cell.left + edge; ++x)
            pixels.push_back(x < still.width && y < still.height ? ReadPixel(still, x, y) : 0u);
    return pixels;
}

TEST(SquareSheetTest, FrameZeroIsTheStillTreeAndOnlyCrownsMove) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        float cellSize;
        std::int32_t shape;
        int frames;
        double sway;
    };
    const Case cases[] = {
        {"defaults, 8 frames", 256, 128, 64.0f, -1, 8, 2.0},
        {"fractional cells cut by the edge", 200, 100, 40.5f, -1, 5, 3.5},
        {"tilted blobs, strong wind", 128, 64, 64.0f, 2, 4, 16.0},
        {"small cells", 96, 48, 16.0f, 1, 3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSettings settings;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        settings.cellSize = c.cellSize;
        settings.blobShapeChoice = c.shape;
        RgbaImage still;
        const SheetRun run = GenerateSheet(settings, 41, still);
        ASSERT_TRUE(run.PlanHeld());
        const std::vector<TreeSource> trees = AllTrees(settings, 41);
        SquareSheet sheet;
        ASSERT_TRUE(PaintSquareSheet(settings, trees, c.frames, c.sway, ColumnCount(settings), sheet));
        ASSERT_EQ(sheet.pixels.width, c.frames * CellEdge(settings));
        ASSERT_EQ(sheet.pixels.height, static_cast<int>(trees.size()) * CellEdge(settings));
        int moved = 0;
        for (std::size_t k = 0; k < trees.size(); ++k) {
            const CellFrame cell = MakeCellFrame(settings, trees[k].column, trees[k].row);
            // The same record as the still run's: the same draws.
            EXPECT_EQ(sheet.trees[k], run.cells[trees[k].plan->IndexOf(trees[k].column, trees[k].row)]);
            ASSERT_EQ(Square(sheet, k, 0), StillSquare(still, settings, cell)) << "tree " << k << ": frame 0";
            // The trunk's colour, painted alone from the tree's start.
            std::vector<std::uint32_t> scratch(static_cast<std::size_t>(CellEdge(settings)) * CellEdge(settings));
            DrawingSurface surface(scratch.data(), CellEdge(settings), CellEdge(settings), cell.left, cell.top);
            RandomSource random = trees[k].plan->StartOf(trees[k].column, trees[k].row);
            PaintTrunk(surface, random, cell, settings);
            const std::uint32_t trunk = surface.Colour();
            for (int f = 0; f < c.frames; ++f) {
                const std::vector<std::uint32_t> a = Square(sheet, k, f);
                const std::vector<std::uint32_t> b = Square(sheet, k, (f + 1) % c.frames);
                for (std::size_t i = 0; i < a.size(); ++i) {
                    if (a[i] == b[i]) continue;
                    ++moved;
                    // Where a frame differs, a crown is in one of the two.
                    const bool crownInA = a[i] != 0 && a[i] != trunk;
                    const bool crownInB = b[i] != 0 && b[i] != trunk;
                    ASSERT_TRUE(crownInA || crownInB) << "tree " << k << " frame " << f << " pixel " << i;
                }
            }
        }
        EXPECT_GT(moved, 0) << "nothing swayed";
    }
}

// Picked trees from sheets of several seeds, each painted where it stood and
// moved: every square equals its tree's cell in its own sheet, for cell
// sizes whose positions round differently at different places.
TEST(SquareSheetTest, PickedTreesEqualTheirCellsInTheirOwnSheets) {
    for (float cellSize : {64.0f, 40.5f, 33.3f, 17.0f}) {
        SCOPED_TRACE(cellSize);
        SheetSettings settings;
        settings.sheetWidth = 300;
        settings.sheetHeight = 170;
        settings.cellSize = cellSize;
        const std::uint32_t seeds[] = {5, 77, 4000000000u};
        std::map<std::uint32_t, RgbaImage> sheets;
        std::map<std::uint32_t, std::shared_ptr<const SheetPlan>> plans;
        for (std::uint32_t seed : seeds) {
            GenerateSheet(settings, seed, sheets[seed]);
            plans[seed] = std::make_shared<const SheetPlan>(PlanSheet(settings, seed));
        }
        const int columns = ColumnCount(settings), rows = RowCount(settings);
        std::vector<std::pair<std::uint32_t, TreeSource>> picks = {
            {77, {plans[77], columns - 1, rows - 1}},  // cut by both edges
            {5, {plans[5], 0, 0}},
            {4000000000u, {plans[4000000000u], columns / 2, rows - 1}},
            {5, {plans[5], columns - 1, 0}},
            {77, {plans[77], 1, 1}},
        };
        std::vector<TreeSource> trees;
        for (const auto& pick : picks) trees.push_back(pick.second);
        SquareSheet sheet;
        ASSERT_TRUE(PaintSquareSheet(settings, trees, 1, 0.0, 2, sheet));
        const std::int32_t edge = CellEdge(settings);
        ASSERT_EQ(sheet.pixels.width, 2 * edge);
        ASSERT_EQ(sheet.pixels.height, 3 * edge);
        for (std::size_t k = 0; k < picks.size(); ++k) {
            const TreeSource& tree = picks[k].second;
            const CellFrame cell = MakeCellFrame(settings, tree.column, tree.row);
            std::vector<std::uint32_t> square;
            for (int y = 0; y < edge; ++y) {
                const std::uint32_t* row = sheet.pixels.Row(static_cast<int>(k / 2) * edge + y) + (k % 2) * edge;
                square.insert(square.end(), row, row + edge);
            }
            ASSERT_EQ(square, StillSquare(sheets[picks[k].first], settings, cell)) << "pick " << k;
        }
    }
}

// The sway bends a tree from its base: a blob moves by the top's sway times
// its height above the trunk's base over the base's depth, so the top rows of
// a crown move by about the tree's sway and its lowest rows little, while the
// trunk stays put. Measured row by row on the crown's outline (its leftmost and
// rightmost crown pixels), which blobs of one row move by nearly one amount.
TEST(SquareSheetTest, SwayBendsTheCrownFromTheTrunksBase) {
    struct Case {
        const char* name;
        float cellSize;
        std::int32_t shape;
        double sway;
    };
    const Case cases[] = {
        {"cells of 64", 64.0f, -1, 16.0},
        {"cells of 96, tilted blobs", 96.0f, 2, 24.0},
        {"cells of 48, ellipses", 48.0f, 1, 12.0},
    };
    constexpr int kFrames = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSettings settings;
        settings.cellSize = c.cellSize;
        settings.sheetWidth = static_cast<std::int32_t>(4 * c.cellSize);
        settings.sheetHeight = static_cast<std::int32_t>(2 * c.cellSize);
        settings.blobShapeChoice = c.shape;
        const std::vector<TreeSource> trees = AllTrees(settings, 29);
        SquareSheet sheet;
        ASSERT_TRUE(PaintSquareSheet(settings, trees, kFrames, c.sway, ColumnCount(settings), sheet));
        const int edge = CellEdge(settings);
        // Rows measured and rows whose outline moved as the bend says, near
        // the crown's top (above a quarter of the base's depth), near its
        // foot (below three quarters) and in all.
        enum { kTop, kFoot, kAll };
        int measured[3] = {}, bent[3] = {};
        for (std::size_t k = 0; k < trees.size(); ++k) {
            const TreeSource& tree = trees[k];
            const CellFrame cell = MakeCellFrame(settings, tree.column, tree.row);
            const double baseDepth = TrunkBaseY(cell, settings.cellSize) - cell.top;
            const std::uint32_t trunk = [&] {
                std::vector<std::uint32_t> scratch(static_cast<std::size_t>(edge) * edge);
                DrawingSurface surface(scratch.data(), edge, edge, cell.left, cell.top);
                RandomSource random = tree.plan->StartOf(tree.column, tree.row);
                PaintTrunk(surface, random, cell, settings);
                return surface.Colour();
            }();
            const std::vector<std::uint32_t> still = Square(sheet, k, 0);
            // The leftmost and rightmost crown pixel of a row; -1 for none.
            auto outline = [&](const std::vector<std::uint32_t>& square, int y) {
                int left = -1, right = -1;
                for (int x = 0; x < edge; ++x) {
                    const std::uint32_t p = square[static_cast<std::size_t>(y) * edge + x];
                    if (p == 0 || p == trunk) continue;
                    if (left < 0) left = x;
                    right = x;
                }
                return std::pair{left, right};
            };
            for (int f = 1; f < kFrames; ++f) {
                const double top = SwayAtTop(tree.plan->seed, tree.column, tree.row, f, kFrames, c.sway);
                const std::vector<std::uint32_t> swayed = Square(sheet, k, f);
                int lowestCrownRow = -1;
                for (int y = 0; y < edge; ++y) {
                    const auto [left0, right0] = outline(still, y);
                    const auto [left, right] = outline(swayed, y);
                    if (left0 < 0 && left < 0) continue;
                    lowestCrownRow = y;
                    if (std::abs(top) < c.sway / 2) continue;  // too little movement to tell
                    const double expected = top * std::clamp((baseDepth - y) / baseDepth, 0.0, 1.0);
                    // A blob reaching row y has its centre within its radius
                    // of it; that and the pixel grid bound the difference.
                    const double slack = std::abs(top) * (c.cellSize * 5.0 / 64.0) / baseDepth + 2.0;
                    // Rows whose outline reaches the square's edge, in either
                    // frame, are cut by the clip.
                    const double reach = std::abs(expected) + slack;
                    if (left0 < 0 || left < 0 || std::min(left0, left) <= reach ||
                        std::max(right0, right) >= edge - 1 - reach) {
                        continue;
                    }
                    const bool asBent =
                        std::abs(left - left0 - expected) <= slack && std::abs(right - right0 - expected) <= slack;
                    const int region = y < baseDepth / 4 ? kTop : y > baseDepth * 3 / 4 ? kFoot : kAll;
                    if (region != kAll) {
                        ++measured[region];
                        bent[region] += asBent;
                    }
                    ++measured[kAll];
                    bent[kAll] += asBent;
                }
                // Below the crown only the trunk: unmoved.
                for (int y = lowestCrownRow + 1; y < edge; ++y) {
                    for (int x = 0; x < edge; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * edge + x;
                        ASSERT_EQ(swayed[i], still[i]) << "tree " << k << " frame " << f << " at " << x << ", " << y;
                    }
                }
            }
        }
        // Nearly every row moved as the bend says, near the top and near the
        // foot alike (a row that is a blob's tip may lose or gain a pixel).
        const char* names[] = {"near the top", "near the foot", "in all"};
        for (int region : {kTop, kFoot, kAll}) {
            EXPECT_GE(measured[region], region == kAll ? 90 : 8) << names[region];
            EXPECT_GE(bent[region], 0.85 * measured[region]) << names[region] << ": " << bent[region] << " of "
                                                             << measured[region] << " rows";
        }
    }
}

// Blobs whose centre lies at or below the trunk's base have no height above
// it and do not sway: at the largest sway, the rows below the base that only
// such blobs (and the roots) reach are the same in every frame.
TEST(SquareSheetTest, BlobsAtOrBelowTheTrunksBaseStayPut) {
    for (std::int32_t layout : {0, 2}) {
        SCOPED_TRACE(layout == 0 ? "scatter" : "cone");
        SheetSettings settings;
        settings.sheetWidth = 256;
        settings.sheetHeight = 64;
        settings.cellSize = 32.0f;
        settings.crownLayoutChoice = layout;
        settings.crownSizeChoice = 4;  // blob radii below 3
        const std::vector<TreeSource> trees = AllTrees(settings, 52);
        constexpr int kFrames = 4;
        SquareSheet sheet;
        ASSERT_TRUE(PaintSquareSheet(settings, trees, kFrames, 8.0, ColumnCount(settings), sheet));
        const std::int32_t edge = CellEdge(settings);
        for (std::size_t k = 0; k < trees.size(); ++k) {
            const TreeSource& tree = trees[k];
            const CellFrame frame = MakeCellFrame(settings, tree.column, tree.row);
            const auto firstStill = static_cast<std::size_t>(TrunkBaseY(frame, settings.cellSize) - frame.top + 3);
            ASSERT_LT(firstStill, static_cast<std::size_t>(edge));
            ASSERT_NE(SwayAtTop(tree.plan->seed, tree.column, tree.row, 1, kFrames, 8.0), 0.0);
            const std::vector<std::uint32_t> still = Square(sheet, k, 0);
            for (int f = 1; f < kFrames; ++f) {
                const std::vector<std::uint32_t> moved = Square(sheet, k, f);
                EXPECT_TRUE(std::equal(moved.begin() + static_cast<std::ptrdiff_t>(firstStill * edge), moved.end(),
                                       still.begin() + static_cast<std::ptrdiff_t>(firstStill * edge)))
                    << "tree " << k << " frame " << f;
            }
        }
    }
}

TEST(SquareSheetTest, SwayLoopsStaysWithinItsBoundAndNeighboursAreOutOfStep) {
    constexpr int kFrames = 12;
    constexpr double kPixels = 3.0;
    std::set<int> peaks;
    double largest = 0.0;
    for (std::int32_t row = 0; row < 8; ++row) {
        for (std::int32_t column = 0; column < 16; ++column) {
            std::vector<double> d;
            for (int f = 0; f <= kFrames; ++f) d.push_back(SwayAtTop(2026, column, row, f, kFrames, kPixels));
            ASSERT_EQ(d[0], 0.0);
            // One period: frame N is frame 0 again, so N - 1 flows into 0.
            ASSERT_NEAR(d[kFrames], 0.0, 1e-12);
            // A smooth sine: no step, the closing one included, is more than
            // the largest a sine of this amplitude takes between frames.
            for (int f = 0; f < kFrames; ++f) {
                ASSERT_LE(std::abs(d[f + 1] - d[f]), 2.0 * kPixels * std::sin(std::numbers::pi / kFrames) + 1e-9);
            }
            int peak = 0;
            for (int f = 0; f < kFrames; ++f) {
                largest = std::max(largest, std::abs(d[f]));
                if (d[f] > d[peak]) peak = f;
            }
            peaks.insert(peak);
            if (column > 0) {
                std::vector<double> left;
                for (int f = 0; f < kFrames; ++f) left.push_back(SwayAtTop(2026, column - 1, row, f, kFrames, kPixels));
                EXPECT_NE(std::vector<double>(d.begin(), d.end() - 1), left) << column << ", " << row;
            }
        }
    }
    EXPECT_LE(largest, kPixels);
    EXPECT_GT(largest, 0.6 * kPixels);
    // Trees peak at many different moments: the wind does not move them in step.
    EXPECT_GE(peaks.size(), 6u);
    // No sway, no movement.
    EXPECT_EQ(SwayAtTop(2026, 3, 2, 5, kFrames, 0.0), 0.0);
}

// An independent decoder (ImageMagick) reads the preview: the GIF's frames
// match the sheet's frames with exact transparency and a small colour
// error, the lossless WebP's exactly.
TEST(SquareSheetTest, PreviewsDecodeToTheFrames) {
    SheetSettings settings;
    settings.sheetWidth = 96;
    settings.sheetHeight = 64;
    settings.cellSize = 32.0f;
    SquareSheet sheet;
    ASSERT_TRUE(PaintSquareSheet(settings, AllTrees(settings, 8), 4, 4.0, 3, sheet));
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 4; ++f) {
        RgbaImage frame(96, 64);
        for (std::size_t k = 0; k < sheet.trees.size(); ++k) {
            const CellFrame& cell = sheet.trees[k].frame;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    WritePixel(frame, cell.left + x, cell.top + y,
                               sheet.pixels.Row(static_cast<int>(k) * 32 + y)[f * 32 + x]);
        }
        frames.push_back(frame);
    }
    // The GIF through ImageMagick's own GIF reader.
    testing::TempFolder folder;
    MemoryStream gif;
    const Status gifWritten = WritePreview(PreviewFormat::kGif, frames, 8, gif);
    ASSERT_TRUE(gifWritten.ok()) << gifWritten.Message();
    testing::WriteFile(folder.File("p.gif"), std::string(gif.buffer.begin(), gif.buffer.end()));
    const testing::ProcessResult decoded =
        testing::RunProcess({"/usr/bin/convert", folder.File("p.gif"), "-coalesce", "-depth", "8", "rgba:-"});
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.standardError;
    ASSERT_EQ(decoded.standardOutput.size(), 4u * 96 * 64 * frames.size());
    double worst = 0.0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (std::size_t i = 0; i < frames[f].pixels.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(decoded.standardOutput.data()) +
                            4 * (f * frames[f].pixels.size() + i);
            const std::uint32_t want = frames[f].pixels[i];
            ASSERT_EQ(p[3], want >> 24) << "alpha, frame " << f << " pixel " << i;
            if (p[3] == 0) continue;
            const int dr = p[0] - static_cast<int>(want >> 16 & 0xFF), dg = p[1] - static_cast<int>(want >> 8 & 0xFF),
                      db = p[2] - static_cast<int>(want & 0xFF);
            worst = std::max(worst, std::sqrt(double(dr * dr + dg * dg + db * db)));
        }
    }
    EXPECT_LT(worst, 40.0) << "the GIF's largest colour error";

    // The WebP through libwebp's animation decoder: the same frames exactly.
    MemoryStream webp;
    const Status webpWritten = WritePreview(PreviewFormat::kWebp, frames, 8, webp);
    ASSERT_TRUE(webpWritten.ok()) << webpWritten.Message();
    WebPData data{webp.buffer.data(), webp.buffer.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;  // 0xAARRGGBB words on little-endian
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(info.frame_count, frames.size());
    EXPECT_EQ(info.loop_count, 0u);
    int previous = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &timestamp));
        EXPECT_EQ(timestamp - previous, 125) << "frame " << f;
        previous = timestamp;
        ASSERT_EQ(std::memcmp(pixels, frames[f].pixels.data(), frames[f].pixels.size() * 4), 0) << "frame " << f;
    }
    WebPAnimDecoderDelete(decoder);

    // Delays add up to the loop's length at the frame rate.
    const std::vector<int> delays = FrameDelaysMs(8, 12);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 667);
}

// The one grid rule of a sheet of squares, the command line's defaults and
// refusals among it: what is asked, what the rows hold, and where the sheet
// ends. Every square PlaceOf gives lies in the grid, and no two coincide.
TEST(SquareSheetTest, GridOfHoldsEveryPlaceAndSaysWhenAskedRowsAreTooFew) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::size_t count;
        int frames;
        std::int32_t stillColumns, stillRows, defaultColumns;
        SquareGrid expected;  // columns, rows, stillColumns, stillRows, holdsAll
    };
    const Case cases[] = {
        {"one row of the source's columns is as wide as its trees", 3, 1, 0, 0, 16, {3, 1, 16, 1, true}},
        {"a full row", 16, 1, 0, 0, 16, {16, 1, 16, 1, true}},
        {"one more tree starts a second row", 17, 1, 0, 0, 16, {16, 2, 16, 2, true}},
        {"given columns", 3, 1, 2, 0, 16, {2, 2, 2, 2, true}},
        {"given rows choose the columns", 3, 1, 0, 3, 16, {1, 3, 1, 3, true}},
        {"given rows, columns rounded up", 7, 1, 0, 3, 16, {3, 3, 3, 3, true}},
        {"more rows than needed stay", 3, 1, 4, 3, 16, {4, 3, 4, 3, true}},
        {"rows too few for the trees", 3, 1, 1, 2, 16, {1, 3, 1, 3, false}},
        {"columns and rows exactly full", 6, 1, 3, 2, 16, {3, 2, 3, 2, true}},
        {"frames: a row of frames per tree", 128, 8, 0, 0, 16, {8, 128, 16, 8, true}},
        {"frames of picked trees", 3, 64, 0, 0, 16, {64, 3, 16, 1, true}},
        {"no trees", 0, 1, 0, 0, 16, {0, 0, 16, 0, true}},
        {"no trees in asked rows", 0, 1, 0, 2, 16, {1, 2, 1, 2, true}},
        {"no default: one column", 3, 1, 0, 0, 0, {1, 3, 1, 3, true}},
        {"negative asks count as none", 3, 1, -4, -1, 2, {2, 2, 2, 2, true}},
        {"rows beyond 32 bits are held at the top", 3'000'000'000u, 1, 1, 0, 16, {1, kTop, 1, kTop, true}},
        {"trees beyond 32 bits are held at the top", 3'000'000'000u, 2, 0, 0, 16, {2, kTop, 16, 187'500'000, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SquareGrid grid = GridOf(c.count, c.frames, c.stillColumns, c.stillRows, c.defaultColumns);
        EXPECT_EQ(grid, c.expected) << grid.columns << " x " << grid.rows << ", still " << grid.stillColumns
                                    << " x " << grid.stillRows << (grid.holdsAll ? "" : ", too few rows");
        if (c.count > 1000) continue;
        std::set<std::pair<std::int32_t, std::int32_t>> taken;
        for (std::size_t k = 0; k < c.count; ++k) {
            for (int f = 0; f < c.frames; ++f) {
                const SquarePlace place = PlaceOf(k, f, c.frames, grid.stillColumns);
                EXPECT_TRUE(place.column >= 0 && place.column < grid.columns && place.row >= 0 &&
                            place.row < grid.rows)
                    << "tree " << k << " frame " << f << " at " << place.column << ", " << place.row;
                EXPECT_TRUE(taken.insert({place.column, place.row}).second) << "tree " << k << " frame " << f;
            }
        }
    }
}

}  // namespace
}  // namespace treesheet
