// Laying the painted cells out again: whole frames at a constant pitch with a
// margin, spacing and extruded edges, cut cells padded, alpha bled from the
// nearest opaque pixel; both paths write the same bytes, and without any of
// it the sheet is written as painted.
#include "sheet/sheet_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "output/png_writer.h"
#include "sheet/streamed_sheet.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "raster/alpha_bleed.h"
#include "tests/test_canvas.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::DecodedImage;
using testing::DecodePng;

// The whole-cell extent holds exactly that many whole cells as they are placed.
TEST(SheetLayoutTest, WholeCellsExtentHoldsExactlyThatManyWholeCells) {
    for (float cellSize : {64.0f, 40.5f, 1.0f, 33.3f, 100.25f, 7.0f}) {
        for (std::int64_t count : {1, 2, 3, 16, 37}) {
            SheetSettings settings;
            settings.cellSize = cellSize;
            settings.sheetWidth = static_cast<std::int32_t>(WholeCellsExtent(count, cellSize));
            ASSERT_EQ(ColumnCount(settings), count) << cellSize << " x " << count;
            const CellFrame last = MakeCellFrame(settings, static_cast<std::int32_t>(count) - 1, 0);
            EXPECT_EQ(last.left + CellEdge(settings), settings.sheetWidth) << cellSize << " x " << count;
            // One pixel less would cut the last cell.
            settings.sheetWidth -= 1;
            EXPECT_TRUE(ColumnCount(settings) < count || last.left + CellEdge(settings) > settings.sheetWidth);
        }
    }
    EXPECT_EQ(WholeCellsExtent(16, 64.0f), 1024);
    EXPECT_EQ(WholeCellsExtent(3, 40.5f), 121);  // 81 + 40
}

struct Painted {
    SheetSettings settings;
    RgbaImage keyed;  // as painted, keyed out
    std::vector<CellRecord> cells;
};

Painted Paint(const SheetSettings& settings, std::uint32_t seed) {
    Painted painted{settings, {}, {}};
    painted.cells = GenerateSheet(settings, seed, painted.keyed).cells;
    return painted;
}

// What a written pixel must hold, worked out per axis on its own: inside a
// frame's visible part, the cell's pixel; within extrude of a visible frame
// edge, that edge's pixel; anywhere else transparent.
struct AxisPlace {
    bool shown;  // visible or extruded
    int source;  // sheet coordinate read when shown
};

AxisPlace Place(int at, int cellCount, int sheetExtent, float cellSize, const LayoutOptions& options) {
    const int edge = static_cast<int>(cellSize);
    auto start = [&](int i) { return static_cast<int>(static_cast<double>(i) * cellSize); };
    auto visible = [&](int i) { return std::min(edge, sheetExtent - start(i)); };
    const int pitch = edge + options.spacing;
    const int offset = at - options.margin;
    if (offset < 0) return {-offset <= options.extrude, start(0)};  // leading margin
    const int frame = std::min(offset / pitch, cellCount - 1);
    const int inFrame = offset - frame * pitch;
    if (inFrame < visible(frame)) return {true, start(frame) + inFrame};
    const int last = start(frame) + visible(frame) - 1;
    if (inFrame < edge) return {false, last};  // padding of a cut cell
    const int beyond = inFrame - edge + 1;    // 1 for the first pixel past the frame
    if (beyond <= options.extrude && visible(frame) == edge) return {true, last};
    if (frame + 1 < cellCount && pitch - inFrame <= options.extrude) return {true, start(frame + 1)};
    return {false, last};
}

// Along one axis, the sheet coordinate of the visible frame pixel nearest to a
// written position, ties to the earlier frame: where a bled gutter, margin,
// padding or gap pixel takes its colour from ("the nearest frame edge").
int Nearest(int at, int cellCount, int sheetExtent, float cellSize, const LayoutOptions& options) {
    const int edge = static_cast<int>(cellSize);
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < cellCount; ++i) {
        const int start = static_cast<int>(static_cast<double>(i) * cellSize);
        const int visible = std::min(edge, sheetExtent - start);
        const int first = options.regrid ? options.margin + i * (edge + options.spacing) : start;
        const int last = first + visible - 1;
        const int distance = at < first ? first - at : at > last ? at - last : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = start + std::clamp(at, first, last) - first;
        }
    }
    return best;
}

// Along one axis of a laid-out sheet, the frame a written position lies in
// (-1 for a gutter or margin), and where in it.
struct FramePlace {
    int frame;
    int inFrame;
    bool padding;  // beyond the frame's visible part: a cut cell's padding
};

FramePlace FrameAt(int at, int cellCount, int sheetExtent, float cellSize, const LayoutOptions& options) {
    const int edge = static_cast<int>(cellSize);
    const int offset = at - options.margin;
    if (offset < 0) return {-1, 0, false};
    const int frame = offset / (edge + options.spacing);
    const int inFrame = offset % (edge + options.spacing);
    if (frame >= cellCount || inFrame >= edge) return {-1, 0, false};
    const int start = static_cast<int>(static_cast<double>(frame) * cellSize);
    return {frame, inFrame, inFrame >= std::min(edge, sheetExtent - start)};
}

// Whether colour (alpha 0) is that of an opaque pixel of the cell at
// (left, top) nearest to (x, y) of its frame, or transparent black when the
// cell's visible part, w x h, holds none: a cut frame's padding, bled.
bool NearestOpaqueOfItsFrame(const RgbaImage& bled, int left, int top, int w, int h, int x, int y,
                             std::uint32_t colour) {
    long best = std::numeric_limits<long>::max();
    bool colourAtBest = false;
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            const std::uint32_t p = ReadPixel(bled, left + u, top + v);
            if (p >> 24 == 0) continue;
            const long d = static_cast<long>(u - x) * (u - x) + static_cast<long>(v - y) * (v - y);
            if (d < best) colourAtBest = false;
            if (d <= best) {
                best = d;
                colourAtBest = colourAtBest || (p & 0xFFFFFFu) == colour;
            }
        }
    }
    return best == std::numeric_limits<long>::max() ? colour == 0 : colourAtBest;
}

TEST(SheetLayoutTest, FramesGutterAndMarginHoldWhatTheyShould) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        float cellSize;
        LayoutOptions layout;
    };
    const Case cases[] = {
        {"margin 1, spacing 2", 256, 128, 64.0f, {true, 1, 2, 0, false}},
        {"extrude 2 into spacing 5 and margin 3", 256, 128, 64.0f, {true, 3, 5, 2, false}},
        {"margin only, cut last column and row", 300, 150, 64.0f, {true, 2, 0, 0, false}},
        {"fractional cells close their gaps", 200, 130, 40.5f, {true, 0, 0, 0, false}},
        {"extrude wider than the margin", 128, 64, 32.0f, {true, 1, 6, 3, false}},
        {"cut cells with extrude", 100, 70, 32.0f, {true, 4, 4, 2, false}},
        // Bled: gutters and margins take the colour of the nearest frame
        // edge, alpha 0; a cut cell's padding, of its frame's nearest opaque
        // pixel (checked below).
        {"bled: margin 1, spacing 2", 256, 128, 64.0f, {true, 1, 2, 0, true}},
        {"bled: extrude 2 into spacing 5 and margin 3", 256, 128, 64.0f, {true, 3, 5, 2, true}},
        {"bled: odd spacing, cut cells", 100, 70, 32.0f, {true, 4, 3, 1, true}},
        {"bled: fractional cells, wide margin", 200, 130, 40.5f, {true, 6, 4, 0, true}},
        {"bled in place: fractional cells leave gap pixels", 200, 130, 40.5f, {false, 0, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSettings settings;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        settings.cellSize = c.cellSize;
        Painted painted = Paint(settings, 17);
        if (c.layout.alphaBleed) BleedCells(settings, painted.keyed);
        const SheetLayout layout(settings, c.layout);
        MemoryStream png;
        std::vector<CellRecord> cells;
        ASSERT_TRUE(WriteSheetPng(settings, PlanSheet(settings, 17), layout, 5, png, cells));
        const DecodedImage written = DecodePng(std::string(png.buffer.begin(), png.buffer.end()));
        const int columns = ColumnCount(settings), rows = RowCount(settings), edge = CellEdge(settings);
        const LayoutOptions& o = c.layout;
        ASSERT_EQ(written.width, o.regrid ? 2 * o.margin + columns * edge + (columns - 1) * o.spacing : c.width);
        ASSERT_EQ(written.height, o.regrid ? 2 * o.margin + rows * edge + (rows - 1) * o.spacing : c.height);
        int coloured = 0;
        for (int y = 0; y < written.height; ++y) {
            const AxisPlace row = o.regrid ? Place(y, rows, c.height, c.cellSize, o)
                                           : AxisPlace{Nearest(y, rows, c.height, c.cellSize, o) == y, y};
            const int nearestRow = Nearest(y, rows, c.height, c.cellSize, o);
            for (int x = 0; x < written.width; ++x) {
                const AxisPlace column = o.regrid ? Place(x, columns, c.width, c.cellSize, o)
                                                  : AxisPlace{Nearest(x, columns, c.width, c.cellSize, o) == x, x};
                std::uint32_t expected = 0;
                const FramePlace inColumn = FrameAt(x, columns, c.width, c.cellSize, o);
                const FramePlace inRow = FrameAt(y, rows, c.height, c.cellSize, o);
                if (o.regrid && o.alphaBleed && inColumn.frame >= 0 && inRow.frame >= 0 &&
                    (inColumn.padding || inRow.padding)) {
                    const CellFrame cell = MakeCellFrame(settings, inColumn.frame, inRow.frame);
                    const std::uint32_t got = written.At(x, y);
                    ASSERT_EQ(got >> 24, 0u) << "padding at " << x << ", " << y;
                    ASSERT_TRUE(NearestOpaqueOfItsFrame(painted.keyed, cell.left, cell.top,
                                                        std::min(edge, c.width - cell.left),
                                                        std::min(edge, c.height - cell.top), inColumn.inFrame,
                                                        inRow.inFrame, got))
                        << "padding at " << x << ", " << y << ": " << std::hex << got;
                    coloured += got != 0;
                    continue;
                }
                if (row.shown && column.shown) {
                    expected = ReadPixel(painted.keyed, column.source, row.source);
                } else if (o.alphaBleed) {
                    const int nearestColumn = Nearest(x, columns, c.width, c.cellSize, o);
                    expected = ReadPixel(painted.keyed, nearestColumn, nearestRow) & 0xFFFFFFu;
                    coloured += expected != 0;
                }
                ASSERT_EQ(written.At(x, y), expected) << "at " << x << ", " << y;
            }
        }
        // Bled gutters and margins are coloured, not left black.
        if (o.alphaBleed) {
            EXPECT_GT(coloured, written.width + written.height);
        }
        // The frames the atlas will describe: whole cells at a constant pitch.
        const SheetLayout::Rect second = layout.FrameOf(1, 1);
        EXPECT_EQ(second.x, c.layout.margin + edge + c.layout.spacing);
        EXPECT_EQ(second.width, edge);
        EXPECT_EQ(second.height, edge);
    }
}

// Laid out or bled, the streamed path and the paced path (paint everything,
// then write) give the same bytes; with nothing asked, the plain sheet.
TEST(SheetLayoutTest, BothPathsWriteTheSameBytes) {
    const LayoutOptions layouts[] = {
        {}, {false, 0, 0, 0, true}, {true, 1, 2, 1, false}, {true, 2, 4, 2, true}, {true, 0, 0, 0, true}};
    SheetSettings settings;
    settings.sheetWidth = 300;
    settings.sheetHeight = 170;
    settings.cellSize = 48.5f;
    for (const LayoutOptions& options : layouts) {
        SCOPED_TRACE(std::to_string(options.regrid) + " " + std::to_string(options.margin) + " " +
                     std::to_string(options.spacing) + " " + std::to_string(options.extrude) + " " +
                     std::to_string(options.alphaBleed));
        const SheetLayout layout(settings, options);
        Painted painted = Paint(settings, 5);
        if (options.alphaBleed) BleedCells(settings, painted.keyed);
        MemoryStream paced;
        ASSERT_TRUE(WriteLaidOutPng(painted.keyed, layout, 5, paced));
        MemoryStream streamed;
        std::vector<CellRecord> cells;
        ASSERT_TRUE(WriteSheetPng(settings, PlanSheet(settings, 5), layout, 5, streamed, cells));
        EXPECT_EQ(streamed.buffer, paced.buffer);
        if (layout.Plain()) {
            MemoryStream plain;
            ASSERT_TRUE(WritePng(Paint(settings, 5).keyed, 5, plain));
            EXPECT_EQ(streamed.buffer, plain.buffer);
        }
    }
}

// Every transparent pixel takes the colour of an opaque pixel at the least
// distance in its cell; alpha stays 0 and opaque pixels are untouched.
TEST(SheetLayoutTest, AlphaBleedTakesTheNearestOpaqueColour) {
    SheetSettings settings;
    settings.sheetWidth = 72;
    settings.sheetHeight = 48;
    settings.cellSize = 24.0f;
    const Painted painted = Paint(settings, 23);
    RgbaImage bled = painted.keyed;
    BleedCells(settings, bled);
    const int edge = CellEdge(settings);
    for (const CellRecord& cell : painted.cells) {
        const int x0 = cell.frame.left, y0 = cell.frame.top;
        for (int y = y0; y < y0 + edge; ++y) {
            for (int x = x0; x < x0 + edge; ++x) {
                const std::uint32_t before = ReadPixel(painted.keyed, x, y);
                const std::uint32_t after = ReadPixel(bled, x, y);
                if (before != 0) {
                    ASSERT_EQ(after, before);
                    continue;
                }
                ASSERT_EQ(after >> 24, 0u) << "alpha at " << x << ", " << y;
                long best = std::numeric_limits<long>::max();
                bool colourAtBest = false;
                for (int v = y0; v < y0 + edge; ++v) {
                    for (int u = x0; u < x0 + edge; ++u) {
                        const std::uint32_t p = ReadPixel(painted.keyed, u, v);
                        if (p == 0) continue;
                        const long d = static_cast<long>(u - x) * (u - x) + static_cast<long>(v - y) * (v - y);
                        if (d < best) colourAtBest = false;
                        if (d <= best) {
                            best = d;
                            colourAtBest = colourAtBest || (p & 0xFFFFFFu) == (after & 0xFFFFFFu);
                        }
                    }
                }
                ASSERT_TRUE(colourAtBest) << "at " << x << ", " << y << ": " << std::hex << after;
            }
        }
    }
    // A region with nothing opaque stays transparent black.
    RgbaImage empty(4, 4);
    std::fill(empty.pixels.begin(), empty.pixels.end(), 0xFFFF00FFu);
    AlphaBleeder().Bleed(empty.pixels.data(), 4, 0, 0, 4, 4, kKeyColour);
    EXPECT_EQ(empty.pixels, std::vector<std::uint32_t>(16, 0u));
}

}  // namespace
}  // namespace treesheet
