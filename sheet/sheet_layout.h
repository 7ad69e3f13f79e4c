// Where the painted cells go in the written image. By default the image is
// the painted sheet itself, keyed out. Given a margin, spacing or extrude,
// the sheet is laid out again: each cell's visible (clip) square is copied
// unchanged to a whole frame at a constant pitch of (cell + spacing), with
// the margin around the whole sheet, so a grid loader slices exactly; a cell
// cut by the sheet's edge keeps its visible pixels, padded with
// transparency. Extrude repeats each frame's edge pixels outwards into its
// gutter. Alpha bleed gives every transparent pixel of a frame, a cut
// frame's padding too, the colour of the nearest opaque pixel of that frame
// (as the frame's own square would be bled on a page), and the gutters and
// margins the colour of the nearest frame edge.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/sheet_settings.h"
#include "raster/alpha_bleed.h"
#include "sheet/layout_options.h"

namespace treesheet {

class ColourQuantizer;

// The width of whole cells: the smallest sheet edge that holds count whole
// cells as they are placed (the last one starting at trunc((count - 1) * cellSize)).
std::int64_t WholeCellsExtent(std::int64_t count, float cellSize);

// The written image's edge along one axis for count cells.
std::int64_t LaidOutExtent(std::int64_t count, float cellSize, const LayoutOptions& options);

class SheetLayout {
public:
    // quantize: colours (0xRRGGBB) every opaque written pixel is snapped to;
    // empty for none.
    SheetLayout(const SheetSettings& settings, const LayoutOptions& options, std::vector<std::uint32_t> quantize = {});
    SheetLayout(SheetLayout&&) noexcept;
    SheetLayout& operator=(SheetLayout&&) noexcept;
    ~SheetLayout();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const LayoutOptions& Options() const { return options_; }

    // The written image is the painted sheet keyed out, nothing more.
    bool Plain() const { return !options_.regrid && !options_.alphaBleed && !quantizer_; }

    // A frame's rectangle in the written image: a whole cell when laid out
    // again, else the cell's visible square.
    struct Rect {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
    };
    Rect FrameOf(std::int32_t column, std::int32_t row) const;

    // Row y of the written image from the painted sheet (sheet width pixels
    // per row, cells already bled when bleeding). Pixels of the key colour
    // become transparent. The rows of one image are assembled top down.
    // Not thread-safe when quantizing or when bleeding a cut frame: the
    // quantizer caches what it has seen, and a cut frame's bled square is
    // kept for the rows of its frame row.
    void AssembleRow(int y, const std::uint32_t* sheet, std::uint32_t* out) const;

    // How many rows of the painted sheet from the top row y reads.
    int SheetRowsFor(int y) const { return rowsRead_[static_cast<std::size_t>(y)]; }

private:
    enum class Kind : std::uint8_t {
        kVisible,   // a frame's visible pixel
        kExtruded,  // a frame's edge repeated into the gutter or margin
        kPadding,   // a cut frame's pixel beyond the sheet's edge: transparent (bled from its frame when bleeding)
        kOutside,   // gutter, margin, a gap between cells: transparent (coloured when bleeding)
    };
    // A run of one axis: out positions [start, start + length) read the
    // sheet from source on, one by one (step 1) or all the same (step 0).
    // Within a frame (frame its index along the axis, else -1) its first
    // position is inFrame from the frame's start.
    struct Run {
        int start;
        int length;
        Kind kind;
        int source;
        int step;
        int frame = -1;
        int inFrame = 0;
    };
    std::vector<Run> MakeRuns(int cellCount, int sheetExtent, float cellSize) const;
    bool Cut(std::size_t column, std::size_t row) const {
        return visibleWidths_[column] < edge_ || visibleHeights_[row] < edge_;
    }
    // The squares of frame row row's frames, bled whole as a page bleeds
    // them (empty for a frame that is not cut), from the painted sheet.
    const std::vector<std::vector<std::uint32_t>>& CutSquares(int row, const std::uint32_t* sheet, int y) const;

    LayoutOptions options_;
    std::unique_ptr<ColourQuantizer> quantizer_;
    int sheetWidth_;
    int width_ = 0;
    int height_ = 0;
    std::int32_t edge_;
    std::vector<std::int32_t> columnLefts_;
    std::vector<std::int32_t> rowTops_;
    std::vector<std::int32_t> visibleWidths_;
    std::vector<std::int32_t> visibleHeights_;
    std::vector<Run> columnRuns_;
    std::vector<Kind> rowKind_;      // per written row
    std::vector<int> rowSource_;     // per written row: the sheet row it reads
    std::vector<int> rowFrame_;      // per written row: its frame row, or -1
    std::vector<int> rowInFrame_;    // per written row: its row within that frame
    std::vector<int> rowsRead_;      // per written row: the sheet rows it needs, from the top
    bool bleedsCutFrames_ = false;   // laid out again and bled, with a cell cut by the sheet's edge

    // A frame row's cut frames, bled, kept while its rows are assembled.
    struct CutFrameCache {
        const std::uint32_t* sheet = nullptr;
        int row = -1;
        int lastY = -1;
        std::vector<std::vector<std::uint32_t>> squares;
        AlphaBleeder bleeder;
    };
    mutable CutFrameCache cut_;
};

}  // namespace treesheet
