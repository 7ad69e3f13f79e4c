// The painting order: one rule from a cell to its index and back, the order
// the literal run paints in, for grids of every shape; plans of some cells
// agree with the whole plan at those cells and hold nothing else.
#include "generator/sheet_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generator/sheet_run.h"

namespace treesheet {
namespace {

TEST(SheetPlanTest, PaintingOrderAndItsInverseFollowTheLiteralRun) {
    struct Case {
        std::int32_t columns, rows;
    };
    const Case cases[] = {{1, 1}, {1, 5}, {5, 1}, {3, 4}, {4, 3}, {16, 8}, {7, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        SheetSettings settings;
        settings.cellSize = 8.0f;
        settings.sheetWidth = c.columns * 8;
        settings.sheetHeight = c.rows * 8;
        const SheetPlan plan = PlanSheet(settings, 99);
        ASSERT_EQ(plan.columns, c.columns);
        ASSERT_EQ(plan.rows, c.rows);
        RgbaImage image;
        const SheetRun run = GenerateSheet(settings, 99, image);
        ASSERT_EQ(run.cells.size(), plan.cellStarts.size());
        for (std::size_t index = 0; index < run.cells.size(); ++index) {
            const CellRecord& painted = run.cells[index];
            const CellPlace place = plan.CellAt(index);
            EXPECT_EQ(place, (CellPlace{painted.column, painted.row})) << "index " << index;
            EXPECT_EQ(plan.IndexOf(painted.column, painted.row), index);
            EXPECT_EQ(PaintingIndex(place.column, place.row, c.rows), index);
        }
    }
}

// A plan of some cells holds each of them once, with the start and end the
// whole plan gives it, whatever order and repeats they come in; cells off
// the grid are left out, and a cell it does not hold is painted off the plan.
TEST(SheetPlanTest, PlanOfSomeCellsAgreesWithTheWholePlanAndHoldsOnlyThem) {
    struct Case {
        const char* name;
        float cellSize;
        std::int32_t width, height;
        std::vector<CellPlace> cells;
        std::size_t held;
    };
    const Case cases[] = {
        {"first cell only", 16.0f, 160, 96, {{0, 0}}, 1},
        {"last cell", 16.0f, 160, 96, {{9, 5}}, 1},
        {"unordered with repeats", 16.0f, 160, 96, {{7, 1}, {0, 5}, {7, 1}, {3, 0}, {0, 5}}, 3},
        {"neighbours in painting order", 16.0f, 160, 96, {{2, 5}, {3, 0}, {2, 4}}, 3},
        {"off the grid left out", 16.0f, 160, 96, {{10, 0}, {0, 6}, {-1, 2}, {4, 4}}, 1},
        {"cells cut by the sheet's edge", 40.5f, 300, 150, {{7, 3}, {0, 0}, {2, 1}}, 3},
        {"one-pixel cells", 1.0f, 64, 32, {{63, 31}, {0, 0}, {31, 16}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetSettings settings;
        settings.cellSize = c.cellSize;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        const SheetPlan whole = PlanSheet(settings, 77);
        const SheetPlan some = PlanCells(settings, 77, c.cells);
        EXPECT_EQ(some.seed, 77u);
        EXPECT_EQ(some.columns, whole.columns);
        EXPECT_EQ(some.rows, whole.rows);
        EXPECT_EQ(some.afterWarmUp, whole.afterWarmUp);
        EXPECT_TRUE(some.cellStarts.empty());
        EXPECT_EQ(some.someCells.size(), c.held);
        for (const CellPlace& cell : c.cells) {
            if (cell.column < 0 || cell.column >= whole.columns || cell.row < 0 || cell.row >= whole.rows) continue;
            EXPECT_EQ(some.StartOf(cell.column, cell.row), whole.StartOf(cell.column, cell.row));
            EXPECT_EQ(some.EndOf(cell.column, cell.row), whole.EndOf(cell.column, cell.row));
        }
        // Every cell it does not hold: painting it is found off the plan.
        RgbaImage image(settings.sheetWidth, settings.sheetHeight);
        DrawingSurface surface(image.pixels.data(), image.width, image.height);
        for (std::int32_t column = 0; column < whole.columns; ++column) {
            for (std::int32_t row = 0; row < whole.rows; ++row) {
                const std::size_t index = whole.IndexOf(column, row);
                const bool held = std::any_of(some.someCells.begin(), some.someCells.end(),
                                              [&](const PlannedCell& cell) { return cell.index == index; });
                EXPECT_EQ(PaintPlannedCell(surface, settings, some, column, row).has_value(), held)
                    << column << ", " << row;
            }
        }
    }
}

// The whole plan, asked about a cell off its grid, gives the point no
// painted cell ends at, rather than reading past its cells.
TEST(SheetPlanTest, WholePlanOffItsGridIsOffThePlan) {
    SheetSettings settings;
    settings.cellSize = 32.0f;
    settings.sheetWidth = 64;
    settings.sheetHeight = 64;
    const SheetPlan plan = PlanSheet(settings, 5);
    ASSERT_EQ(plan.cellStarts.size(), 4u);
    EXPECT_EQ(plan.EndOf(1, 1), plan.end);
    EXPECT_EQ(&plan.StartOf(2, 0), &plan.EndOf(2, 0));
    EXPECT_EQ(&plan.StartOf(0, 9), &plan.EndOf(5, 5));
}

}  // namespace
}  // namespace treesheet
