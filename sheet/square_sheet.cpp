// Two threads take (tree, frame) squares from a shared counter; each paints
// into a scratch square of its own and copies the result into the sheet.
#include "sheet/square_sheet.h"

#include <algorithm>
#include <limits>

#include "generator/sway.h"
#include "sheet/two_threads.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// Lays trees out as squares of a new sheet and paints every frame of each into its square. GridOf
// settles columns and rows, and SquareGridSettings turns them into pixel sizes. PaintSquareSheet
// sizes its images and its record list from those before a thread starts, so the threads share
// storage that no longer moves. Each task then paints one frame in its source sheet's coordinates,
// and PlaceOf gives the square it is copied to.
std::size_t CeilDiv(std::size_t count, std::size_t per) { return count / per + (count % per != 0 ? 1 : 0); }

SquarePlace PlaceOf(std::size_t tree, int frame, int frames, std::int32_t stillColumns) {
    if (frames > 1) return {frame, static_cast<std::int32_t>(tree)};
    // At least one column, since the count divides below.
    const auto columns = static_cast<std::size_t>(std::max(stillColumns, 1));
    // With 4 columns, tree 9 goes to column 1 (9 % 4) of row 2 (9 / 4).
    return {static_cast<std::int32_t>(tree % columns), static_cast<std::int32_t>(tree / columns)};
}

namespace {

// The cap comes before the cast, which could otherwise turn a large count negative.
std::int32_t HeldToInt32(std::size_t value) {
    return static_cast<std::int32_t>(std::min<std::size_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

SquareGrid GridOf(std::size_t count, int frames, std::int32_t stillColumns, std::int32_t stillRows,
                  std::int32_t defaultColumns) {
    SquareGrid grid;
    // A negative count is taken as 0, not asked for; cast directly to an unsigned type it would
    // become huge.
    const std::size_t askedRows = static_cast<std::size_t>(std::max(stillRows, 0));
    std::size_t columns = static_cast<std::size_t>(std::max(stillColumns, 0));
    if (columns == 0) {
        // 10 trees in 3 asked rows get 4 columns.
        columns = askedRows > 0 ? CeilDiv(count, askedRows) : static_cast<std::size_t>(defaultColumns);
    }
    // No trees in asked rows gives 0 columns above, and the next division needs at least 1.
    columns = std::max<std::size_t>(columns, 1);
    const std::size_t needed = CeilDiv(count, columns);
    grid.holdsAll = askedRows == 0 || askedRows >= needed;
    // 10 trees in 4 columns need 3 rows: asking for 2 gives 3 and clears holdsAll, asking for 5
    // keeps 5 and leaves the end blank.
    const std::size_t rows = std::max(needed, askedRows);
    grid.stillColumns = HeldToInt32(columns);
    grid.stillRows = HeldToInt32(rows);
    if (frames > 1) {
        grid.columns = frames;
        grid.rows = HeldToInt32(count);
    } else {
        // 3 trees at 8 columns make a sheet 3 squares wide, while stillColumns stays 8; 11 trees
        // take two rows and the full 8.
        grid.columns = HeldToInt32(rows > 1 ? columns : std::min(count, columns));
        grid.rows = grid.stillRows;
    }
    return grid;
}

SheetSettings SquareGridSettings(const SheetSettings& source, std::size_t count, int frames,
                                 std::int32_t stillColumns, std::int32_t stillRows) {
    const std::int32_t edge = CellEdge(source);
    const SquareGrid grid = GridOf(count, frames, stillColumns, stillRows);
    SheetSettings settings = source;
    settings.cellSize = static_cast<float>(edge);
    settings.sheetWidth = grid.columns * edge;
    settings.sheetHeight = grid.rows * edge;
    return settings;
}

Status PaintSquareSheet(const SheetSettings& source, const std::vector<TreeSource>& trees, int frames,
                        double swayPixels, std::int32_t stillColumns, SquareSheet& out, std::int32_t stillRows,
                        const LayerOptions& layers, const std::vector<TreeVariant>& variants) {
    // Checked before out is touched, so a mismatch leaves it as it was; variants is indexed by
    // frame below.
    if (!variants.empty() && variants.size() != static_cast<std::size_t>(frames)) {
        return {StatusCode::kInternal, "a row of " + std::to_string(frames) + " frames given " +
                                           std::to_string(variants.size()) + " variants"};
    }
    const std::int32_t edge = CellEdge(source);
    out.grid = SquareGridSettings(source, trees.size(), frames, stillColumns, stillRows);
    out.frames = frames;
    out.variants = variants;
    out.pixels = RgbaImage(out.grid.sheetWidth, out.grid.sheetHeight);
    out.layers = SheetLayers::Made(layers, out.grid.sheetWidth, out.grid.sheetHeight);
    out.layers.KeyOut();  // squares not painted (the grid's blank end) stay transparent
    out.trees.assign(trees.size(), CellRecord{});

    // Tasks run through a tree's frames before the next tree: with 3 frames, task 7 is frame 1 of
    // tree 2.
    const std::size_t squares = trees.size() * static_cast<std::size_t>(frames);
    const std::size_t area = static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge);
    // The outer lambda runs once on each thread, so the buffers captured by the inner one belong
    // to that thread and are reused from task to task. A normals or shadow buffer left empty means
    // that layer was not asked for.
    return RunOnTwoThreads(squares, [&] {
        return [&, scratch = std::vector<std::uint32_t>(area),
                normals = std::vector<std::uint32_t>(layers.normalMap ? area : 0),
                shadow = std::vector<std::uint32_t>(layers.shadow == ShadowKind::kLayer ? area : 0),
                covered = std::vector<std::uint8_t>()](std::size_t task) mutable {
            const std::size_t k = task / static_cast<std::size_t>(frames);
            const int frame = static_cast<int>(task % static_cast<std::size_t>(frames));
            const TreeSource& tree = trees[k];
            const CellFrame cell = MakeCellFrame(source, tree.column, tree.row);
            // The scratch square is the tree's square of its source sheet.
            DrawingSurface surface(scratch.data(), edge, edge, cell.left, cell.top);
            const LayerBuffers buffers{scratch.data(), normals.empty() ? nullptr : normals.data(),
                                       shadow.empty() ? nullptr : shadow.data(), edge, edge, cell.left, cell.top};
            surface.SetNormalLayer(buffers.normals);
            // The scratch still holds the last square this thread painted, so the background goes
            // down before each tree.
            PaintBackground(surface, source);
            const TreeVariant variant =
                variants.empty() ? TreeVariant{TreeState::Summer, frame, frames} : variants[static_cast<std::size_t>(frame)];
            const double sway = VariantSway(variant, tree.plan->seed, tree.column, tree.row, swayPixels);
            const auto record = PaintPlannedCell(surface, source, *tree.plan, tree.column, tree.row, sway, variant);
            // Stops both threads; out may then be left partly painted.
            if (!record) return false;
            // Just one task has frame 0 of tree k, so the record needs no lock.
            if (frame == 0) out.trees[k] = *record;
            // Must come before the copy, which takes the layers from these scratch buffers.
            if (layers.Any()) FinishCell(source, cell, layers, buffers, covered);
            // Copied keyed out; what lies beyond the source sheet's edge
            // (a cell cut there) stays transparent, as in the source.
            const SquarePlace place = PlaceOf(k, frame, frames, stillColumns);
            // A cell starting at 240 in a sheet 256 wide, with an edge of 32, has 16 columns to
            // copy.
            const int visibleWidth = std::min(edge, source.sheetWidth - cell.left);
            const int visibleHeight = std::min(edge, source.sheetHeight - cell.top);
            auto copy = [&](const std::vector<std::uint32_t>& from, RgbaImage& to) {
                // No two tasks share a square, so both threads can write to the sheet without a
                // lock.
                for (int y = 0; y < visibleHeight; ++y) {
                    const std::uint32_t* row = from.data() + static_cast<std::size_t>(y) * edge;
                    std::transform(row, row + visibleWidth, to.Row(place.row * edge + y) + place.column * edge,
                                   KeyedOut);
                }
            };
            copy(scratch, out.pixels);
            if (!normals.empty()) copy(normals, out.layers.normals);
            if (!shadow.empty()) copy(shadow, out.layers.shadow);
            return true;
        };
    }, [&](std::size_t task) {
        // The task number is turned back into its tree, so the error names the cell in the source
        // sheet, whichever frame failed.
        const TreeSource& tree = trees[task / static_cast<std::size_t>(frames)];
        return OffPlanText(tree.column, tree.row);
    });
}

}  // namespace treesheet
