// The painting order: one rule from a cell to its index and back, the order
// the literal run paints in, for grids of every shape.
#include "generator/sheet_plan.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace treesheet
