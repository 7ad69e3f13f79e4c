// Record, then draw bands of cells on a worker while the encoder consumes
// finished rows. Cells' clips never overlap, so drawing them band by band
// instead of column by column gives the same pixels; the background run,
// recorded first with the whole surface as its clip, is drawn first.
#include "generator/sheet_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace treesheet {

SaveResult WriteSheetPng(const SheetSettings& settings, std::uint32_t seed, RandomSource& random, int level,
                         OutputStream& out, std::vector<CellRecord>* cells) {
    const int width = settings.sheetWidth;
    const int height = settings.sheetHeight;
    DrawingSurface surface(width, height);
    surface.StartRecording();
    PaintSheet(settings, seed, surface, random, cells);
    surface.StopRecording();

    // Replay order: by the clip's top row, keeping the recorded order among
    // equal tops (the background first, then each band's cells).
    std::vector<DrawingSurface::ClipRun> runs = surface.RecordedClipRuns();
    std::stable_sort(runs.begin(), runs.end(),
                     [](const DrawingSurface::ClipRun& a, const DrawingSurface::ClipRun& b) { return a.y0 < b.y0; });

    std::mutex mutex;
    std::condition_variable rowsReady;
    int finishedRows = 0;  // rows above this are final
    std::thread painter([&] {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            surface.ReplayClipRun(runs[i]);
            // Every run that touches a row above the next run's top is drawn.
            const int done = i + 1 < runs.size() ? runs[i + 1].y0 : height;
            if (done > finishedRows) {
                std::lock_guard lock(mutex);
                finishedRows = done;
                rowsReady.notify_one();
            }
        }
        std::lock_guard lock(mutex);
        finishedRows = height;
        rowsReady.notify_one();
    });

    std::vector<std::uint32_t> keyed(static_cast<std::size_t>(width));
    const std::uint32_t* pixels = surface.Pixels();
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
