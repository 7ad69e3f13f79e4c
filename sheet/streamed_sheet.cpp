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

namespace {

// Which pixel rows of the sheet are final, top down: none until the first
// band of cells is (both threads share it), then, below it, those of each
// band the painter has finished. The encoder waits for them; the painter
// never waits.
class FinishedRows {
public:
    FinishedRows(const SheetSettings& settings, std::int32_t columns, std::int32_t rows)
        : settings_(settings), rows_(rows), firstBandDone_(rows == 0 || columns == 0) {}

    // The first pixel row below cell row row's band.
    int BandEnd(std::int32_t row) const {
        return row + 1 < rows_ ? MakeCellFrame(settings_, 0, row + 1).top : settings_.sheetHeight;
    }
    void FirstBandDone() {
        Publish([&] { firstBandDone_ = true; });
    }
    void BandDone(std::int32_t row) {
        Publish([&] { painterRows_ = BandEnd(row); });
    }
    // A side failed: the encoder runs through without waiting.
    void Release() {
        Publish([&] { released_ = true; });
    }
    // Waits until the top count rows (or every row) are final.
    void WaitFor(int count) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return Final() >= std::min(count, settings_.sheetHeight); });
    }

private:
    int Final() const {
        if (released_) return settings_.sheetHeight;
        return firstBandDone_ ? std::max(painterRows_, BandEnd(0)) : 0;
    }
    template <class Change>
    void Publish(Change change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        ready_.notify_one();
    }

    const SheetSettings& settings_;
    const std::int32_t rows_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool firstBandDone_;
    int painterRows_ = 0;  // the painter has finished every band above this row
    bool released_ = false;
};

// The sheet as two threads paint it: one buffer of pixels (and the layers
// asked for), and for each thread a drawing state over it, a bleeder and
// scratch of its own. Each cell's record goes to its own index.
class StreamedPainting {
public:
    StreamedPainting(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                     SheetLayers* layers, std::vector<CellRecord>& cells)
        : settings_(settings),
          plan_(plan),
          options_(layers != nullptr ? layers->options : LayerOptions{}),
          bleed_(layout.Options().alphaBleed),
          sheet_(static_cast<std::size_t>(settings.sheetWidth) * settings.sheetHeight),
          encoder_(sheet_.data(), settings.sheetWidth, settings.sheetHeight),
          painter_(sheet_.data(), settings.sheetWidth, settings.sheetHeight),
          cells_(cells) {
        if (options_.Any()) *layers = SheetLayers::Made(options_, settings.sheetWidth, settings.sheetHeight);
        buffers_ = {sheet_.data(), options_.normalMap ? layers->normals.pixels.data() : nullptr,
                    options_.shadow == ShadowKind::kLayer ? layers->shadow.pixels.data() : nullptr,
                    settings.sheetWidth, settings.sheetHeight};
        encoder_.surface.SetNormalLayer(buffers_.normals);
        painter_.surface.SetNormalLayer(buffers_.normals);
        PaintBackground(encoder_.surface, settings);
        cells_.assign(plan.cellStarts.size(), CellRecord{});
        offPlan_ = cells_.size();
    }

    // Paints the cell from the side's drawing state, then finishes its
    // layers and bleeds it when asked. A cell whose draws end off the plan
    // is remembered, the first in painting order kept.
    void PaintCell(ThreadSide side, std::int32_t column, std::int32_t row) {
        Side& own = side == ThreadSide::kThis ? encoder_ : painter_;
        const std::size_t index = plan_.IndexOf(column, row);
        const auto record = PaintPlannedCell(own.surface, settings_, plan_, column, row);
        if (!record) {
            for (std::size_t first = offPlan_.load(); index < first && !offPlan_.compare_exchange_weak(first, index);) {
            }
            return;
        }
        cells_[index] = *record;
        if (options_.Any()) FinishCell(settings_, record->frame, options_, buffers_, own.scratch);
        if (bleed_) {
            BleedCell(own.bleeder, settings_, sheet_.data(), record->frame);
            if (buffers_.normals != nullptr) BleedCell(own.bleeder, settings_, buffers_.normals, record->frame);
        }
    }

    const std::uint32_t* Pixels() const { return sheet_.data(); }

    // Once both threads are done: kInternal naming the first cell off the
    // plan (the records are then cleared), else the layers keyed out.
    Status Finish(SheetLayers* layers) {
        if (const std::size_t index = offPlan_.load(); index < cells_.size()) {
            cells_.clear();
            const CellPlace cell = plan_.CellAt(index);
            return {StatusCode::kInternal, OffPlanText(cell.column, cell.row)};
        }
        if (options_.Any()) layers->KeyOut();
        return Status::Ok();
    }

private:
    struct Side {
        Side(std::uint32_t* pixels, int width, int height) : surface(pixels, width, height) {}
        DrawingSurface surface;
        AlphaBleeder bleeder;
        std::vector<std::uint8_t> scratch;
    };

    const SheetSettings& settings_;
    const SheetPlan& plan_;
    const LayerOptions options_;
    const bool bleed_;
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> sheet_;
    LayerBuffers buffers_;
    Side encoder_;  // this thread's, which also encodes
    Side painter_;  // the helper's
    std::vector<CellRecord>& cells_;
    std::atomic<std::size_t> offPlan_{0};  // the first cell (painting order) off the plan
};

// The written image's rows, each encoded once the sheet's rows it reads are
// final.
Status EncodeRows(const SheetLayout& layout, const PngEncoding& encoding, OutputStream& out,
                  const std::uint32_t* pixels, int width, FinishedRows& finished) {
    std::vector<std::uint32_t> written(static_cast<std::size_t>(layout.Width()));
    return WritePngRows(layout.Width(), layout.Height(), encoding, [&](int y) {
        if (layout.Plain()) {
            finished.WaitFor(y + 1);
            const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
            std::copy(row, row + width, written.begin());
            KeyOutPixels(written.data(), written.size());
        } else {
            finished.WaitFor(layout.SheetRowsFor(y));
            layout.AssembleRow(y, pixels, written.data());
        }
        return written.data();
    }, out, FiltersFor(layout));
}

}  // namespace

Status WriteSheetPng(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                     const PngEncoding& encoding, OutputStream& out, std::vector<CellRecord>& cells, SheetLayers* layers) {
    const std::int32_t columns = plan.columns;
    StreamedPainting painting(settings, plan, layout, layers, cells);
    FinishedRows finished(settings, columns, plan.rows);
    // The encoder can start only when the first band is done, so both
    // threads take its cells, one at a time, before the painter goes on alone.
    SharedTasks firstBand(static_cast<std::size_t>(columns));
    std::atomic<std::int32_t> firstBandLeft{columns};
    std::atomic<bool> abandoned{false};
    Status encoded;
    const int encoderCpu = CurrentCpu();
    const Status ran = RunOnTwoThreads(
        [&](ThreadSide side) {
            // Painting beside the encoder, not in turn with it.
            if (side == ThreadSide::kHelper) AvoidCpu(encoderCpu);
            auto paintFirstBandCell = [&](std::size_t column) {
                painting.PaintCell(side, static_cast<std::int32_t>(column), 0);
                if (firstBandLeft.fetch_sub(1) == 1) finished.FirstBandDone();
                return true;
            };
            firstBand.RunEach(paintFirstBandCell);
            if (side == ThreadSide::kHelper) {
                for (std::int32_t row = 1; row < plan.rows && !abandoned.load(); ++row) {
                    for (std::int32_t column = 0; column < columns; ++column) painting.PaintCell(side, column, row);
                    finished.BandDone(row);
                }
                return;
            }
            if (abandoned.load()) {
                encoded = {StatusCode::kInternal, "painting stopped"};
                return;
            }
            encoded = EncodeRows(layout, encoding, out, painting.Pixels(), settings.sheetWidth, finished);
        },
        // A failure on either side (memory running out, say) must not leave
        // the other waiting: it gives up the sheet and lets the other run through.
        [&](ThreadSide) {
            abandoned.store(true);
            firstBand.Stop();
            finished.Release();
        });
    // What went wrong while painting was rethrown as itself (out of memory,
    // say); a painter that could not start is reported here.
    if (!ran) return ran;
    if (Status finishedCells = painting.Finish(layers); !finishedCells) return finishedCells;
    return encoded;
}

}  // namespace treesheet
