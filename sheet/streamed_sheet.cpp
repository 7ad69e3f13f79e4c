// Plan every cell's start in the random sequence, then paint bands of cells
// while the encoder consumes finished rows. Cells' clips never overlap, so
// painting them band by band, even from two threads, gives the same pixels
// as painting them column by column.
#include "sheet/streamed_sheet.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "output/png_writer.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/two_threads.h"
#include "raster/alpha_bleed.h"
#include "platform/cpu_affinity.h"
#include "platform/huge_page_allocator.h"

namespace treesheet {

Status WriteSheetPng(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                     const PngEncoding& encoding, OutputStream& out, std::vector<CellRecord>& cells) {
    const int width = settings.sheetWidth;
    const int height = settings.sheetHeight;
    const std::int32_t columns = plan.columns;
    const std::int32_t rows = plan.rows;

    // One sheet, two drawing states over it: one per thread.
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> sheet(static_cast<std::size_t>(width) * height);
    DrawingSurface encoderSide(sheet.data(), width, height);
    DrawingSurface painterSide(sheet.data(), width, height);
    PaintBackground(encoderSide, settings);
    // Each thread fills the records of the cells it paints, at their own index.
    cells.assign(plan.cellStarts.size(), CellRecord{});
    std::atomic<std::size_t> offPlan{cells.size()};  // the first cell (painting order) off the plan
    const bool bleed = layout.Options().alphaBleed;
    AlphaBleeder encoderBleeder;
    AlphaBleeder painterBleeder;
    auto paintCell = [&](DrawingSurface& surface, std::int32_t column, std::int32_t row) {
        const std::size_t index = plan.IndexOf(column, row);
        if (auto record = PaintPlannedCell(surface, settings, plan, column, row)) {
            cells[index] = *record;
            if (bleed) {
                BleedCell(&surface == &encoderSide ? encoderBleeder : painterBleeder, settings, sheet.data(),
                          record->frame);
            }
            return;
        }
        for (std::size_t first = offPlan.load(); index < first && !offPlan.compare_exchange_weak(first, index);) {
        }
    };

    // Rows are final, top down, once the first band is (both threads share
    // it) and, below it, once the painter has finished their band. The
    // encoder waits for them; the painter never waits.
    auto bandEnd = [&](std::int32_t row) {
        return row + 1 < rows ? MakeCellFrame(settings, 0, row + 1).top : height;
    };
    std::mutex mutex;
    std::condition_variable rowsReady;
    bool firstBandDone = rows == 0 || columns == 0;
    int painterRows = 0;  // the painter has finished every band above this row
    bool released = false;  // a side failed: the encoder runs through
    auto rowsFinal = [&] {
        if (released) return height;
        return firstBandDone ? std::max(painterRows, bandEnd(0)) : 0;
    };
    auto publish = [&](auto change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        rowsReady.notify_one();
    };
    auto waitForRows = [&](int count) {
        std::unique_lock lock(mutex);
        rowsReady.wait(lock, [&] { return rowsFinal() >= std::min(count, height); });
    };

    // The encoder can start only when the first band is done, so both
    // threads take its cells, one at a time, before the painter goes on alone.
    SharedTasks firstBand(static_cast<std::size_t>(columns));
    std::atomic<std::int32_t> firstBandLeft{columns};
    std::atomic<bool> abandoned{false};

    const std::uint32_t* pixels = sheet.data();
    std::vector<std::uint32_t> written(static_cast<std::size_t>(layout.Width()));
    Status result;
    const int encoderCpu = CurrentCpu();
    const Status ran = RunOnTwoThreads(
        [&](ThreadSide side) {
            const bool encoder = side == ThreadSide::kThis;
            // Painting beside the encoder, not in turn with it.
            if (!encoder) AvoidCpu(encoderCpu);
            DrawingSurface& surface = encoder ? encoderSide : painterSide;
            auto paintFirstBandCell = [&](std::size_t column) {
                paintCell(surface, static_cast<std::int32_t>(column), 0);
                if (firstBandLeft.fetch_sub(1) == 1) publish([&] { firstBandDone = true; });
                return true;
            };
            firstBand.RunEach(paintFirstBandCell);
            if (!encoder) {
                for (std::int32_t row = 1; row < rows && !abandoned.load(); ++row) {
                    for (std::int32_t column = 0; column < columns; ++column) paintCell(surface, column, row);
                    publish([&] { painterRows = bandEnd(row); });
                }
                return;
            }
            if (abandoned.load()) {
                result = {StatusCode::kInternal, "painting stopped"};
                return;
            }
            result = WritePngRows(layout.Width(), layout.Height(), encoding, [&](int y) {
                if (layout.Plain()) {
                    waitForRows(y + 1);
                    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
                    std::copy(row, row + width, written.begin());
                    KeyOutPixels(written.data(), written.size());
                } else {
                    waitForRows(layout.SheetRowsFor(y));
                    layout.AssembleRow(y, pixels, written.data());
                }
                return written.data();
            }, out, FiltersFor(layout));
        },
        // A failure on either side (memory running out, say) must not leave
        // the other waiting: it gives up the sheet and lets the other run through.
        [&](ThreadSide) {
            abandoned.store(true);
            firstBand.Stop();
            publish([&] { released = true; });
        });
    // What went wrong while painting was rethrown as itself (out of memory,
    // say); a painter that could not start is reported here.
    if (!ran) return ran;
    if (const std::size_t index = offPlan.load(); index < cells.size()) {
        cells.clear();
        const CellPlace cell = plan.CellAt(index);
        return {StatusCode::kInternal, OffPlanText(cell.column, cell.row)};
    }
    return result;
}

}  // namespace treesheet
