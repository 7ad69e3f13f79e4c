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
    // MakeRuns reads options_ and edge_, and the row tables take their size from height_, so these
    // must be set first.
    columnRuns_ = MakeRuns(columns, settings.sheetWidth, settings.cellSize);
    rowKind_.assign(static_cast<std::size_t>(height_), Kind::kOutside);
    rowSource_.assign(static_cast<std::size_t>(height_), 0);
    for (const Run& run : MakeRuns(rows, settings.sheetHeight, settings.cellSize)) {
        for (int k = 0; k < run.length; ++k) {
            rowKind_[static_cast<std::size_t>(run.start + k)] = run.kind;
            // Step 0 repeats one sheet row for the whole run; step 1 advances with k, so a run
            // from source 21 reads 21, 22, 23.
            rowSource_[static_cast<std::size_t>(run.start + k)] = run.source + run.step * k;
        }
    }
}

// Defaulted here, where ColourQuantizer is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
SheetLayout::SheetLayout(SheetLayout&&) noexcept = default;
SheetLayout& SheetLayout::operator=(SheetLayout&&) noexcept = default;
SheetLayout::~SheetLayout() = default;

std::vector<SheetLayout::Run> SheetLayout::MakeRuns(int cellCount, int sheetExtent, float cellSize) const {
    std::vector<Run> runs;
    auto add = [&](int start, int length, Kind kind, int source, int step) {
        // Dropping empty runs lets the code below pass a zero length for a part that does not
        // exist, such as the padding of an uncut cell.
        if (length > 0) runs.push_back({start, length, kind, source, step});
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
            // With cells of 10.5 and an edge of 10, starts are 0, 10 and 21: cell 1 covers 10 to
            // 19, and pixel 20 becomes a run of one that repeats pixel 19. After the last cell the
            // run reaches to the sheet's edge.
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
        add(at, visible[i], Kind::kVisible, starts[i], 1);
        add(at + visible[i], edge_ - visible[i], Kind::kOutside, last, 0);  // padding of a cut cell
        // A cut frame's far edge is padding: there is nothing to extrude.
        const Kind farEdge = visible[i] == edge_ ? Kind::kExtruded : Kind::kOutside;
        const int gap = at + edge_;
        if (i + 1 < cellCount) {
            // The gutter: this frame's edge, then each half nearer one frame,
            // then the next frame's edge.
            add(gap, extrude, farEdge, last, 0);
            const int middle = spacing - 2 * extrude;
            // Gutter position g lies g + 1 pixels from this frame and spacing - g from the next,
            // so positions up to (spacing - 1) / 2 belong here and a tie goes to this frame.
            // Spacing 5 and extrude 1 leave a middle of 3: positions 1 and 2 repeat this frame, 3
            // the next. The four runs fill the gutter exactly when spacing is at least 2 *
            // extrude.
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

void SheetLayout::AssembleRow(int y, const std::uint32_t* sheet, std::uint32_t* out) const {
    const Kind rowKind = rowKind_[static_cast<std::size_t>(y)];
    // The stride is the painted sheet's width, which can differ from width_ once the sheet is laid
    // out again.
    const std::uint32_t* source = sheet + static_cast<std::size_t>(rowSource_[static_cast<std::size_t>(y)]) * sheetWidth_;
    const bool bleed = options_.alphaBleed;
    for (const Run& run : columnRuns_) {
        std::uint32_t* to = out + run.start;
        // A pixel shows only if both axes show it; where two extruded runs cross, the frame's
        // corner pixel is repeated.
        const bool shown = rowKind != Kind::kOutside && run.kind != Kind::kOutside;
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
    // Snapping comes last because the runs above write the sheet's own colours over the whole row.
    if (quantizer_) quantizer_->SnapRow(out, width_, bleed);
}

}  // namespace treesheet
