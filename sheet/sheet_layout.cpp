// The written image described per axis as runs of positions, so that a row
// is assembled with a few copies and fills rather than a lookup per pixel.
#include "sheet/sheet_layout.h"

#include <algorithm>

#include "generator/sheet_run.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

// Works out, for each axis separately, which sheet pixel feeds each position of the written image,
// then builds rows from that. The constructor measures the cells, fixes the image's size and has
// MakeRuns describe both axes; the column runs are kept as runs, while the row runs are spread
// into one kind and one source per written row. AssembleRow joins one such row entry with the
// column runs. It leaves these tables unchanged, so rows can be assembled in any order once the
// sheet rows they read are painted.
std::int64_t WholeCellsExtent(std::int64_t count, float cellSize) {
    if (count <= 0) return 0;
    return TruncToInt(static_cast<double>(count - 1) * cellSize) + TruncToInt(cellSize);
}

// Adds count truncated edges, count - 1 gaps and two margins: three cells of 10.5 with spacing 2
// and margin 1 give 2 + 30 + 4 = 36. The max keeps zero cells from subtracting a gap.
std::int64_t LaidOutExtent(std::int64_t count, float cellSize, const LayoutOptions& options) {
    const std::int64_t edge = TruncToInt(cellSize);
    return 2 * std::int64_t{options.margin} + count * edge + std::max<std::int64_t>(count - 1, 0) * options.spacing;
}

SheetLayout::SheetLayout(const SheetSettings& settings, const LayoutOptions& options, std::vector<std::uint32_t> quantize)
    : options_(options), sheetWidth_(settings.sheetWidth), edge_(CellEdge(settings)) {
    if (!quantize.empty()) quantizer_ = std::make_unique<ColourQuantizer>(std::move(quantize));
    const std::int32_t columns = ColumnCount(settings);
    const std::int32_t rows = RowCount(settings);
    for (std::int32_t c = 0; c < columns; ++c) {
        const CellFrame frame = MakeCellFrame(settings, c, 0);
        columnLefts_.push_back(frame.left);
        visibleWidths_.push_back(std::min(edge_, settings.sheetWidth - frame.left));
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        const CellFrame frame = MakeCellFrame(settings, 0, r);
        rowTops_.push_back(frame.top);
        visibleHeights_.push_back(std::min(edge_, settings.sheetHeight - frame.top));
    }
    if (options_.regrid) {
        width_ = static_cast<int>(LaidOutExtent(columns, settings.cellSize, options_));
        height_ = static_cast<int>(LaidOutExtent(rows, settings.cellSize, options_));
    } else {
        width_ = settings.sheetWidth;
        height_ = settings.sheetHeight;
    }
    columnRuns_ = MakeRuns(columns, settings.sheetWidth, settings.cellSize);
    rowKind_.assign(static_cast<std::size_t>(height_), Kind::kOutside);
    rowSource_.assign(static_cast<std::size_t>(height_), 0);
    rowFrame_.assign(static_cast<std::size_t>(height_), -1);
    rowInFrame_.assign(static_cast<std::size_t>(height_), 0);
    for (const Run& run : MakeRuns(rows, settings.sheetHeight, settings.cellSize)) {
        for (int k = 0; k < run.length; ++k) {
            const auto y = static_cast<std::size_t>(run.start + k);
            rowKind_[y] = run.kind;
            rowSource_[y] = run.source + run.step * k;
            rowFrame_[y] = run.frame;
            rowInFrame_[y] = run.inFrame + k;
        }
    }
    const bool cutColumn = !visibleWidths_.empty() && visibleWidths_.back() < edge_;
    const bool cutRow = !visibleHeights_.empty() && visibleHeights_.back() < edge_;
    bleedsCutFrames_ = options_.regrid && options_.alphaBleed && (cutColumn || cutRow);
    // A row of a frame row holding a cut frame reads that frame's visible
    // part whole, to bleed its padding.
    rowsRead_.resize(static_cast<std::size_t>(height_));
    for (std::size_t y = 0; y < rowsRead_.size(); ++y) {
        rowsRead_[y] = rowSource_[y] + 1;
        const int frame = rowFrame_[y];
        if (!bleedsCutFrames_ || frame < 0) continue;
        const auto r = static_cast<std::size_t>(frame);
        if (cutColumn || visibleHeights_[r] < edge_) rowsRead_[y] = std::max(rowsRead_[y], rowTops_[r] + visibleHeights_[r]);
    }
}

// Defaulted here, where ColourQuantizer is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
SheetLayout::SheetLayout(SheetLayout&&) noexcept = default;
SheetLayout& SheetLayout::operator=(SheetLayout&&) noexcept = default;
SheetLayout::~SheetLayout() = default;

std::vector<SheetLayout::Run> SheetLayout::MakeRuns(int cellCount, int sheetExtent, float cellSize) const {
    std::vector<Run> runs;
    auto add = [&](int start, int length, Kind kind, int source, int step, int frame = -1, int inFrame = 0) {
        if (length > 0) runs.push_back({start, length, kind, source, step, frame, inFrame});
    };
    std::vector<int> starts, visible;
    for (int i = 0; i < cellCount; ++i) {
        starts.push_back(TruncToInt(static_cast<double>(i) * cellSize));
        visible.push_back(std::min(edge_, sheetExtent - starts.back()));
    }
    if (!options_.regrid) {
        // The sheet as painted; a fractional cell size leaves a pixel between
        // two cells' squares that belongs to neither.
        for (int i = 0; i < cellCount; ++i) {
            add(starts[i], visible[i], Kind::kVisible, starts[i], 1);
            const int next = i + 1 < cellCount ? starts[i + 1] : sheetExtent;
            const int end = starts[i] + visible[i];
            add(end, next - end, Kind::kOutside, end - 1, 0);
        }
        return runs;
    }
    const int margin = options_.margin;
    const int spacing = options_.spacing;
    const int extrude = options_.extrude;
    const int pitch = edge_ + spacing;
    // Before the first frame: margin, its last pixels the first frame's edge
    // repeated. A frame's first row and column are always visible.
    const int leading = std::min(extrude, margin);
    add(0, margin - leading, Kind::kOutside, starts[0], 0);
    add(margin - leading, leading, Kind::kExtruded, starts[0], 0);
    for (int i = 0; i < cellCount; ++i) {
        const int at = margin + i * pitch;
        const int last = starts[i] + visible[i] - 1;  // the frame's last visible pixel
        add(at, visible[i], Kind::kVisible, starts[i], 1, i, 0);
        add(at + visible[i], edge_ - visible[i], Kind::kPadding, last, 0, i, visible[i]);  // padding of a cut cell
        // A cut frame's far edge is padding: there is nothing to extrude.
        const Kind farEdge = visible[i] == edge_ ? Kind::kExtruded : Kind::kOutside;
        const int gap = at + edge_;
        if (i + 1 < cellCount) {
            // The gutter: this frame's edge, then each half nearer one frame,
            // then the next frame's edge.
            add(gap, extrude, farEdge, last, 0);
            const int middle = spacing - 2 * extrude;
            const int towardThis = std::max(0, std::min(middle, (spacing - 1) / 2 - extrude + 1));
            add(gap + extrude, towardThis, Kind::kOutside, last, 0);
            add(gap + extrude + towardThis, middle - towardThis, Kind::kOutside, starts[i + 1], 0);
            add(gap + spacing - extrude, extrude, Kind::kExtruded, starts[i + 1], 0);
        } else {
            const int trailing = std::min(extrude, margin);
            add(gap, trailing, farEdge, last, 0);
            add(gap + trailing, margin - trailing, Kind::kOutside, last, 0);
        }
    }
    return runs;
}

SheetLayout::Rect SheetLayout::FrameOf(std::int32_t column, std::int32_t row) const {
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    if (options_.regrid) {
        const std::int32_t pitch = edge_ + options_.spacing;
        return {options_.margin + column * pitch, options_.margin + row * pitch, edge_, edge_};
    }
    return {columnLefts_[c], rowTops_[r], visibleWidths_[c], visibleHeights_[r]};
}

const std::vector<std::vector<std::uint32_t>>& SheetLayout::CutSquares(int row, const std::uint32_t* sheet,
                                                                       int y) const {
    // Rows come top down: a row no lower than the last one begins another image.
    if (cut_.sheet != sheet || cut_.row != row || y <= cut_.lastY) {
        cut_.sheet = sheet;
        cut_.row = row;
        const auto r = static_cast<std::size_t>(row);
        const auto edge = static_cast<std::size_t>(edge_);
        cut_.squares.resize(columnLefts_.size());
        for (std::size_t c = 0; c < columnLefts_.size(); ++c) {
            std::vector<std::uint32_t>& square = cut_.squares[c];
            if (!Cut(c, r)) {
                square.clear();
                continue;
            }
            // The frame's visible part, the rest transparent, bled whole: its
            // opaque pixels are its own, so every colour it gives is too.
            square.assign(edge * edge, 0u);
            for (int v = 0; v < visibleHeights_[r]; ++v) {
                const std::uint32_t* from = sheet + static_cast<std::size_t>(rowTops_[r] + v) * sheetWidth_ +
                                            static_cast<std::size_t>(columnLefts_[c]);
                std::copy(from, from + visibleWidths_[c], square.begin() + static_cast<std::ptrdiff_t>(v * edge));
            }
            cut_.bleeder.Bleed(square.data(), edge_, 0, 0, edge_, edge_, kKeyColour);
        }
    }
    cut_.lastY = y;
    return cut_.squares;
}

void SheetLayout::AssembleRow(int y, const std::uint32_t* sheet, std::uint32_t* out) const {
    const Kind rowKind = rowKind_[static_cast<std::size_t>(y)];
    const std::uint32_t* source = sheet + static_cast<std::size_t>(rowSource_[static_cast<std::size_t>(y)]) * sheetWidth_;
    const bool bleed = options_.alphaBleed;
    auto isShown = [](Kind kind) { return kind == Kind::kVisible || kind == Kind::kExtruded; };
    const int frameRow = rowFrame_[static_cast<std::size_t>(y)];
    const std::vector<std::vector<std::uint32_t>>* squares =
        bleedsCutFrames_ && frameRow >= 0 ? &CutSquares(frameRow, sheet, y) : nullptr;
    for (const Run& run : columnRuns_) {
        std::uint32_t* to = out + run.start;
        if (squares != nullptr && run.frame >= 0 && (rowKind == Kind::kPadding || run.kind == Kind::kPadding) &&
            !(*squares)[static_cast<std::size_t>(run.frame)].empty()) {
            // A cut frame's padding: its own square, bled whole.
            const std::uint32_t* from = (*squares)[static_cast<std::size_t>(run.frame)].data() +
                                        static_cast<std::size_t>(rowInFrame_[static_cast<std::size_t>(y)]) * edge_ +
                                        run.inFrame;
            for (int k = 0; k < run.length; ++k) to[k] = KeyedOut(from[k]) & 0x00FFFFFFu;
            continue;
        }
        const bool shown = isShown(rowKind) && isShown(run.kind);
        if (!shown && !bleed) {
            std::fill(to, to + run.length, 0u);
            continue;
        }
        // Outside a frame a bled pixel keeps the colour and drops to alpha 0.
        const std::uint32_t mask = shown ? 0xFFFFFFFFu : 0x00FFFFFFu;
        if (run.step == 0) {
            std::fill(to, to + run.length, KeyedOut(source[run.source]) & mask);
        } else {
            const std::uint32_t* from = source + run.source;
            for (int k = 0; k < run.length; ++k) to[k] = KeyedOut(from[k]) & mask;
        }
    }
    if (quantizer_) quantizer_->SnapRow(out, width_, bleed);
}

}  // namespace treesheet
