// The frames of a preview: every tree's square at one frame, put back where
// the tree stands in its sheet (or, for picked trees, in rows as given).
#include "sheet/preview_frames.h"

#include <algorithm>
#include <memory>

#include "raster/colour_quantizer.h"

namespace treesheet {

// Returns one image for each of squares.frames, and none when that is zero.
std::vector<RgbaImage> PreviewFrames(const SquareSheet& squares, const SheetSettings& settings, bool picked,
                                     std::int32_t stillColumns, std::int32_t stillRows,
                                     const std::vector<std::uint32_t>& quantize) {
    const std::int32_t edge = CellEdge(settings);
    // One square a tree, whatever the number of frames; it sizes the picture for picked trees.
    const SquareGrid still = GridOf(squares.trees.size(), 1, stillColumns, stillRows);
    const int width = picked ? still.columns * edge : settings.sheetWidth;
    const int height = picked ? still.rows * edge : settings.sheetHeight;
    std::unique_ptr<ColourQuantizer> quantizer;
    // Made once for all the frames; left null, the colours stay as painted.
    if (!quantize.empty()) quantizer = std::make_unique<ColourQuantizer>(quantize);
    std::vector<RgbaImage> frames;
    for (int f = 0; f < squares.frames; ++f) {
        RgbaImage frame(width, height);
        for (std::size_t k = 0; k < squares.trees.size(); ++k) {
            const CellFrame& cell = squares.trees[k].frame;
            // Frame f picks the square to read, while stand ignores f, so a tree keeps its spot
            // from frame to frame.
            const SquarePlace place = PlaceOf(k, f, squares.frames, stillColumns);
            const SquarePlace stand = PlaceOf(k, 0, 1, stillColumns);
            const int left = picked ? stand.column * edge : cell.left;
            const int top = picked ? stand.row * edge : cell.top;
            // A cell may be cut by the sheet's edge: a 64-pixel square at left 480 of a 512-wide
            // sheet shows 32 columns. Copying the full edge would spill into the next row, or past
            // the image on the last one.
            const int shownWidth = std::min(edge, width - left);
            const int shownHeight = std::min(edge, height - top);
            for (int y = 0; y < shownHeight; ++y) {
                const std::uint32_t* from = squares.pixels.Row(place.row * edge + y) + place.column * edge;
                std::copy(from, from + shownWidth, frame.Row(top + y) + left);
            }
        }
        // The pixels lie in one contiguous vector, so the whole frame is snapped as a single long
        // row.
        if (quantizer) quantizer->SnapRow(frame.pixels.data(), static_cast<int>(frame.pixels.size()));
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace treesheet
