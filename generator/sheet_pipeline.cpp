// Plan every cell's start in the random sequence, then paint bands of cells
// while the encoder consumes finished rows. Cells' clips never overlap, so
// painting them band by band, even from two threads, gives the same pixels
// as painting them column by column.
#include "generator/sheet_pipeline.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "generator/trunk_painter.h"
#include "platform/cpu_affinity.h"
#include "platform/huge_page_allocator.h"

namespace treesheet {

SaveResult WriteSheetPng(const SheetSettings& settings, std::uint32_t seed, RandomSource& random, int level,
                         OutputStream& out, std::vector<CellRecord>* cells) {
    const int width = settings.sheetWidth;
    const int height = settings.sheetHeight;
    const std::int32_t columns = ColumnCount(settings);
    const std::int32_t rows = RowCount(settings);

    // Each cell's random source at its first draw, in painting (column) order.
    SeedAndWarmUp(random, seed);
    std::vector<RandomSource> cellStarts;
    cellStarts.reserve(static_cast<std::size_t>(columns) * rows);
    if (cells != nullptr) cells->reserve(static_cast<std::size_t>(columns) * rows);
    const std::uint64_t trunkSteps = 2 * TrunkDrawCount(settings.cellSize);
    for (std::int32_t column = 0; column < columns; ++column) {
        for (std::int32_t row = 0; row < rows; ++row) {
            cellStarts.push_back(random);
            random.Skip(trunkSteps);
            const CrownStyle style = ChooseCrownStyle(random, settings);
            random.Skip(2 * CrownLayerDrawCount(style));
            if (cells != nullptr) cells->push_back({column, row, MakeCellFrame(settings, column, row), style});
        }
    }

    // One sheet, two surfaces over it: each thread needs its own drawing state.
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> sheet(static_cast<std::size_t>(width) * height);
    DrawingSurface encoderSide(sheet.data(), width, height);
    DrawingSurface painterSide(sheet.data(), width, height);
    PaintBackground(encoderSide, settings);
    auto paintCell = [&](DrawingSurface& surface, std::int32_t column, std::int32_t row) {
        RandomSource cellRandom = cellStarts[static_cast<std::size_t>(column) * rows + row];
        PaintCell(surface, cellRandom, settings, column, row);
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

    const int encoderCpu = CurrentCpu();
    std::thread painter([&] {
        AvoidCpu(encoderCpu);  // painting beside the encoder, not in turn with it
        if (rows > 0) shareFirstBand(painterSide);
        for (std::int32_t row = 1; row < rows; ++row) {
            for (std::int32_t column = 0; column < columns; ++column) paintCell(painterSide, column, row);
            // Later bands finish after the first: wait for it before publishing.
            while (firstBandPainted.load() < columns) std::this_thread::yield();
            finish(bandEnd(row));
        }
        finish(height);
    });
    if (rows > 0) shareFirstBand(encoderSide);

    const std::uint32_t* pixels = sheet.data();
    std::vector<std::uint32_t> keyed(static_cast<std::size_t>(width));
    const SaveResult result = WritePngRows(width, height, level, [&](int y) {
        {
            std::unique_lock lock(mutex);
            rowsReady.wait(lock, [&] { return finishedRows > y; });
        }
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        std::copy(row, row + width, keyed.begin());
        KeyOutPixels(keyed.data(), keyed.size());
        return keyed.data();
    }, out);
    painter.join();
    return result;
}

}  // namespace treesheet
