// Two threads take (tree, frame) squares from a shared counter; each paints
// into a scratch square of its own and copies the result into the sheet.
#include "sheet/square_sheet.h"

#include <algorithm>

#include "generator/sway.h"
#include "sheet/two_threads.h"
#include "raster/drawing_surface.h"

namespace treesheet {

SquarePlace PlaceOf(std::size_t tree, int frame, int frames, std::int32_t stillColumns) {
    if (frames > 1) return {frame, static_cast<std::int32_t>(tree)};
    const auto columns = static_cast<std::size_t>(std::max(stillColumns, 1));
    return {static_cast<std::int32_t>(tree % columns), static_cast<std::int32_t>(tree / columns)};
}

SquarePlace GridOf(std::size_t count, int frames, std::int32_t stillColumns, std::int32_t stillRows) {
    if (frames > 1) return {frames, static_cast<std::int32_t>(count)};
    const auto columns = static_cast<std::size_t>(std::max(stillColumns, 1));
    const auto needed = static_cast<std::int32_t>((count + columns - 1) / columns);
    const std::int32_t rows = std::max(needed, stillRows);
    return {static_cast<std::int32_t>(rows > 1 ? columns : std::min(count, columns)), rows};
}

SheetSettings SquareGridSettings(const SheetSettings& source, std::size_t count, int frames,
                                 std::int32_t stillColumns, std::int32_t stillRows) {
    const std::int32_t edge = CellEdge(source);
    const SquarePlace grid = GridOf(count, frames, stillColumns, stillRows);
    SheetSettings settings = source;
    settings.cellSize = static_cast<float>(edge);
    settings.sheetWidth = grid.column * edge;
    settings.sheetHeight = grid.row * edge;
    return settings;
}

Status PaintSquareSheet(const SheetSettings& source, const std::vector<TreeSource>& trees, int frames,
                        double swayPixels, std::int32_t stillColumns, SquareSheet& out, std::int32_t stillRows) {
    const std::int32_t edge = CellEdge(source);
    out.grid = SquareGridSettings(source, trees.size(), frames, stillColumns, stillRows);
    out.frames = frames;
    out.pixels = RgbaImage(out.grid.sheetWidth, out.grid.sheetHeight);
    out.trees.assign(trees.size(), CellRecord{});

    const std::size_t squares = trees.size() * static_cast<std::size_t>(frames);
    return RunOnTwoThreads(squares, [&] {
        return [&, scratch = std::vector<std::uint32_t>(static_cast<std::size_t>(edge) * edge)](
                   std::size_t task) mutable {
            const std::size_t k = task / static_cast<std::size_t>(frames);
            const int frame = static_cast<int>(task % static_cast<std::size_t>(frames));
            const TreeSource& tree = trees[k];
            const CellFrame cell = MakeCellFrame(source, tree.column, tree.row);
            // The scratch square is the tree's square of its source sheet.
            DrawingSurface surface(scratch.data(), edge, edge, cell.left, cell.top);
            PaintBackground(surface, source);
            const double sway = SwayAtTop(tree.plan->seed, tree.column, tree.row, frame, frames, swayPixels);
            const auto record = PaintPlannedCell(surface, source, *tree.plan, tree.column, tree.row, sway);
            if (!record) return false;
            if (frame == 0) out.trees[k] = *record;
            // Copied keyed out; what lies beyond the source sheet's edge
            // (a cell cut there) stays transparent, as in the source.
            const SquarePlace place = PlaceOf(k, frame, frames, stillColumns);
            const int visibleWidth = std::min(edge, source.sheetWidth - cell.left);
            const int visibleHeight = std::min(edge, source.sheetHeight - cell.top);
            for (int y = 0; y < visibleHeight; ++y) {
                const std::uint32_t* from = scratch.data() + static_cast<std::size_t>(y) * edge;
                std::uint32_t* to = out.pixels.Row(place.row * edge + y) + place.column * edge;
                std::transform(from, from + visibleWidth, to, KeyedOut);
            }
            return true;
        };
    }, [&](std::size_t task) {
        const TreeSource& tree = trees[task / static_cast<std::size_t>(frames)];
        return OffPlanText(tree.column, tree.row);
    });
}

}  // namespace treesheet
