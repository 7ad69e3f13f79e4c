// The run sequence from seed to keyed-out image.
#include "generator/sheet_generator.h"

#include "generator/trunk_painter.h"

namespace treesheet {

namespace {
// Paints a sheet of trees from one random source and returns it with the background made
// transparent. PaintSheet seeds the source, lays the background, then paints cell after cell. The
// source's state runs on from each cell into the next, so the order of the cells, and of the draws
// within a cell, decides which trees appear. GenerateSheet reads the finished surface back and
// keys out that image.
constexpr int kWarmUpDraws = 101;
}

void SeedAndWarmUp(RandomSource& random, std::uint32_t seed) {
    random.SeedRandom(static_cast<std::int32_t>(seed));
    // Warm-up: 202 generator steps before the first tree; the values are dropped.
    for (int i = 0; i < kWarmUpDraws; ++i) static_cast<void>(TruncToInt(random.RandomReal(0, 10)));
}

void PaintBackground(DrawingSurface& surface, const SheetSettings& settings) {
    surface.Clear();
    surface.SetColour(255, 0, 255);
    surface.FillRect(0.0f, 0.0f, static_cast<float>(settings.sheetWidth),
                     static_cast<float>(settings.sheetHeight));
}

CellRecord PaintCell(DrawingSurface& surface, RandomSource& random, const SheetSettings& settings,
                     std::int32_t column, std::int32_t row) {
    const CellFrame frame = MakeCellFrame(settings, column, row);
    // Truncated like the frame's corners, so neighbouring clips never overlap: at cellSize 30.5
    // the columns start at 0, 30 and 61 with clips 30 wide, and pixel column 60 stays background.
    const std::int32_t clipEdge = TruncToInt(settings.cellSize);
    surface.SetClip(frame.left, frame.top, clipEdge, clipEdge);
    // The trunk must come first: its draws set where the crown's begin, and the crown is painted
    // over it.
    PaintTrunk(surface, random, frame, settings);
    const CrownStyle style = PaintCrown(surface, random, frame, settings);
    surface.SetRotation(0.0f);
    return {column, row, frame, style};
}

void PaintSheet(const SheetSettings& settings, std::uint32_t seed, DrawingSurface& surface,
                RandomSource& random, std::vector<CellRecord>* cells) {
    SeedAndWarmUp(random, seed);
    PaintBackground(surface, settings);

    const std::int32_t columns = ColumnCount(settings);
    const std::int32_t rows = RowCount(settings);
    if (cells != nullptr) cells->reserve(static_cast<std::size_t>(columns) * rows);

    // Column by column, each column from its top cell down; one present per cell.
    for (std::int32_t column = 0; column < columns; ++column) {
        for (std::int32_t row = 0; row < rows; ++row) {
            const CellRecord record = PaintCell(surface, random, settings, column, row);
            surface.Present();
            // Appended, so records the caller already had stay in front.
            if (cells != nullptr) cells->push_back(record);
        }
    }
}

RgbaImage GenerateSheet(const SheetSettings& settings, std::uint32_t seed, DrawingSurface& surface,
                        RandomSource& random, std::vector<CellRecord>* cells) {
    PaintSheet(settings, seed, surface, random, cells);
    RgbaImage image = surface.ReadBack(0, 0, settings.sheetWidth, settings.sheetHeight);
    KeyOutBackground(image);
    return image;
}

void KeyOutBackground(RgbaImage& image) { KeyOutPixels(image.pixels.data(), image.pixels.size()); }

void KeyOutPixels(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The mask drops the top byte: 0x80FF00FF becomes 0, while 0xFFFF00FE stays.
        if ((pixels[i] & 0xFFFFFFu) == kKeyColour) pixels[i] = 0;
    }
}

}  // namespace treesheet
