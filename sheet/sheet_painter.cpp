// The whole sheet painted at once on both processors, for a view that wants
// it all at once rather than cell by cell.
#include "sheet/sheet_painter.h"

#include "sheet/two_threads.h"

namespace treesheet {

Status PaintSheetOnTwoThreads(const SheetSettings& settings, const SheetPlan& plan, RgbaImage& sheet,
                              std::vector<CellRecord>& cells) {
    sheet = RgbaImage(settings.sheetWidth, settings.sheetHeight);
    {
        DrawingSurface background(sheet.pixels.data(), sheet.width, sheet.height);
        PaintBackground(background, settings);
    }
    cells.assign(plan.cellStarts.size(), CellRecord{});
    return RunOnTwoThreads(cells.size(), [&] {
        return [&, surface = DrawingSurface(sheet.pixels.data(), sheet.width, sheet.height)](std::size_t index) mutable {
            const CellPlace cell = plan.CellAt(index);
            const auto record = PaintPlannedCell(surface, settings, plan, cell.column, cell.row);
            if (record) cells[index] = *record;
            return record.has_value();
        };
    }, [&](std::size_t index) {
        return OffPlanText(static_cast<std::int32_t>(index / static_cast<std::size_t>(plan.rows)),
                           static_cast<std::int32_t>(index % static_cast<std::size_t>(plan.rows)));
    });
}

}  // namespace treesheet
