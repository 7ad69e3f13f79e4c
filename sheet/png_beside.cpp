// One thread paints and encodes while the other is busy elsewhere; the
// painting is the literal run, so it needs no second painter of its own.
#include "sheet/png_beside.h"

#include "raster/drawing_surface.h"
#include "raster/rgba_image.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/two_threads.h"

namespace treesheet {

Status WriteSheetPngBeside(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                           const PngEncoding& encoding, OutputStream& out, std::vector<CellRecord>& cells,
                           const std::function<void()>& beside) {
    Status written;
    auto paintAndWrite = [&] {
        RgbaImage sheet(settings.sheetWidth, settings.sheetHeight);
        DrawingSurface surface(sheet.pixels.data(), sheet.width, sheet.height);
        SheetRun run = PaintSheet(settings, plan, surface);
        if (!run.PlanHeld()) {
            cells.clear();
            written = {StatusCode::kInternal, OffPlanText(run.offPlan->column, run.offPlan->row)};
            return;
        }
        KeyOutBackground(sheet);
        if (layout.Options().alphaBleed) BleedCells(settings, sheet);
        written = WriteLaidOutPng(sheet, layout, encoding, out);
        if (written) cells = std::move(run.cells);
    };
    const Status ran = RunOnTwoThreads(
        [&](ThreadSide side) {
            if (side == ThreadSide::kThis) {
                beside();
            } else {
                paintAndWrite();
            }
        },
        // Neither side waits for the other: each runs to its end.
        [](ThreadSide) {});
    if (ran.code() == StatusCode::kResource) {
        // No helper thread: one thing after the other.
        beside();
        paintAndWrite();
    }
    return written;
}

}  // namespace treesheet
