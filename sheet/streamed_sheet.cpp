// Plan every cell's start in the random sequence, then paint bands of cells
// while the encoder consumes finished rows. Cells' clips never overlap, so
// painting them band by band, even from two threads, gives the same pixels
// as painting them column by column.
#include "sheet/streamed_sheet.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "output/png_writer.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/two_threads.h"
#include "raster/alpha_bleed.h"
#include "platform/cpu_affinity.h"
#include "platform/huge_page_allocator.h"

namespace treesheet {

Status WriteSheetPng(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout, int level,
                     OutputStream& out, std::vector<CellRecord>& cells) {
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

    std::mutex mutex;
    std::condition_variable rowsReady;
    int finishedRows = 0;  // rows above this are final
    auto finish = [&](int rowsDone) {
        std::lock_guard lock(mutex);
        finishedRows = std::max(finishedRows, std::min(rowsDone, height));
        rowsReady.notify_one();
    };
    auto bandEnd = [&](std::int32_t row) {
        return row + 1 < rows ? MakeCellFrame(settings, 0, row + 1).top : height;
    };

    // The encoder can start only when the first band is done, so both
    // threads take its cells, one at a time, before the painter goes on alone.
    std::atomic<std::int32_t> nextFirstBandCell{0};
    std::atomic<std::int32_t> firstBandPainted{0};
    auto shareFirstBand = [&](DrawingSurface& surface) {
        for (std::int32_t column; (column = nextFirstBandCell.fetch_add(1)) < columns;) {
            paintCell(surface, column, 0);
            if (firstBandPainted.fetch_add(1) + 1 == columns) finish(bandEnd(0));
        }
    };

    // A failure on either side (memory running out, say) must not leave the
    // other waiting: it gives up the sheet and lets the other run through.
    std::atomic<bool> abandoned{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto giveUp = [&] {
        {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
        abandoned.store(true);
        finish(height);
    };

    const int encoderCpu = CurrentCpu();
    std::thread painter;
    try {
        painter = std::thread([&] {
            try {
                AvoidCpu(encoderCpu);  // painting beside the encoder, not in turn with it
                if (rows > 0) shareFirstBand(painterSide);
                for (std::int32_t row = 1; row < rows && !abandoned.load(); ++row) {
                    for (std::int32_t column = 0; column < columns; ++column) paintCell(painterSide, column, row);
                    // Later bands finish after the first: wait for it before publishing.
                    while (firstBandPainted.load() < columns && !abandoned.load()) std::this_thread::yield();
                    finish(bandEnd(row));
                }
                finish(height);
            } catch (...) {
                giveUp();
            }
        });
    } catch (const std::system_error& error) {
        return {StatusCode::kResource, "cannot start a painting thread: " + error.code().message()};
    }
    try {
        if (rows > 0) shareFirstBand(encoderSide);
    } catch (...) {
        giveUp();
    }

    const std::uint32_t* pixels = sheet.data();
    std::vector<std::uint32_t> written(static_cast<std::size_t>(layout.Width()));
    auto waitForRows = [&](int count) {
        std::unique_lock lock(mutex);
        rowsReady.wait(lock, [&] { return finishedRows >= count; });
    };
    const Status result =
        abandoned.load() ? Status{StatusCode::kInternal, "painting stopped"}
                         : WritePngRows(layout.Width(), layout.Height(), level, [&](int y) {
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
    painter.join();
    // What went wrong while painting is reported as itself (out of memory, say).
    if (failure) std::rethrow_exception(failure);
    if (const std::size_t index = offPlan.load(); index < cells.size()) {
        cells.clear();
        return {StatusCode::kInternal, OffPlanText(static_cast<std::int32_t>(index) / rows,
                                                   static_cast<std::int32_t>(index) % rows)};
    }
    return result;
}

}  // namespace treesheet
