// The sheet the interactive window shows, painted at once on two threads:
// the literal run's pixels and records. And the plan's seam on every path
// that paints cells from a plan on two threads (this painter and the sheets
// of squares): a cell whose draws end off its plan is a program fault.
#include "sheet/sheet_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sheet/square_sheet.h"

namespace treesheet {
namespace {

SheetSettings PainterSettings(std::int32_t width, std::int32_t height, float cellSize, std::int32_t blobShape = -1) {
    SheetSettings settings;
    settings.sheetWidth = width;
    settings.sheetHeight = height;
    settings.cellSize = cellSize;
    settings.blobShapeChoice = blobShape;
    return settings;
}

TEST(SheetPainterTest, SamePixelsAndRecordsAsTheLiteralRun) {
    struct Case {
        const char* name;
        SheetSettings settings;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"defaults", SheetSettings{}, 1},
        {"cut last column and row", PainterSettings(1000, 300, 64.0f), 7},
        {"fractional cells leave gap rows", PainterSettings(300, 250, 40.5f), 3},
        {"tilted blobs", PainterSettings(256, 192, 64.0f, 2), 5},
        {"one cell", PainterSettings(64, 64, 64.0f), 9},
        {"cells of 8", PainterSettings(96, 64, 8.0f), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetPlan plan = PlanSheet(c.settings, c.seed);
        RgbaImage literal(c.settings.sheetWidth, c.settings.sheetHeight);
        DrawingSurface surface(literal.pixels.data(), literal.width, literal.height);
        const SheetRun run = PaintSheet(c.settings, plan, surface);
        ASSERT_TRUE(run.PlanHeld());

        RgbaImage sheet;
        std::vector<CellRecord> cells;
        const Status status = PaintSheetOnTwoThreads(c.settings, plan, sheet, cells);
        ASSERT_TRUE(status.ok()) << status.Message();
        // Not keyed out: the key colour stays where nothing was painted.
        EXPECT_EQ(sheet.width, c.settings.sheetWidth);
        EXPECT_EQ(sheet.height, c.settings.sheetHeight);
        EXPECT_TRUE(sheet.pixels == literal.pixels);
        EXPECT_EQ(cells, run.cells);
    }
}

// One cell's start moved by one step, as in the streamed sheet's check: cell
// (0, 1) now ends off the plan and (1, 0) starts off it; (0, 0) is sound.
TEST(SheetPainterTest, EveryThreadedPathRefusesACellOffThePlan) {
    const SheetSettings settings = PainterSettings(256, 128, 64.0f);
    auto plan = std::make_shared<SheetPlan>(PlanSheet(settings, 21));
    plan->cellStarts[2].Step();

    RgbaImage sheet;
    std::vector<CellRecord> cells;
    EXPECT_EQ(PaintSheetOnTwoThreads(settings, *plan, sheet, cells).code(), StatusCode::kInternal);

    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> trees;
        int frames;
        StatusCode expected;
    };
    const Case cases[] = {
        {"a sound tree alone", {{0, 0}}, 1, StatusCode::kOk},
        {"a sound tree swaying", {{0, 0}}, 4, StatusCode::kOk},
        {"a tree ending off its plan", {{0, 1}}, 1, StatusCode::kInternal},
        {"a tree starting off its plan, swaying", {{1, 0}}, 3, StatusCode::kInternal},
        {"among sound trees", {{0, 0}, {3, 1}, {0, 1}, {2, 0}}, 1, StatusCode::kInternal},
        {"among sound trees, swaying", {{0, 0}, {3, 1}, {0, 1}, {2, 0}}, 2, StatusCode::kInternal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TreeSource> trees;
        for (const auto& [column, row] : c.trees) trees.push_back({plan, column, row});
        SquareSheet squares;
        EXPECT_EQ(PaintSquareSheet(settings, trees, c.frames, 3.0, 2, squares).code(), c.expected);
    }
}

}  // namespace
}  // namespace treesheet
