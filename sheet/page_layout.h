// Pages within a texture limit: a sheet's frames, tree by tree, wrapped into
// rows no wider than the limit and the rows into pages no taller than it.
// Every frame is a whole square, laid out on its page as a laid-out sheet
// places its cells (margin around the page, spacing between frames); a
// tree's frames follow each other and never straddle two pages, so a tree's
// animation is on one texture. A page's frames fill its rows from the left,
// so a page is a grid that grid loaders slice exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "generator/sheet_settings.h"
#include "raster/rgba_image.h"
#include "sheet/layout_options.h"
#include "sheet/square_sheet.h"

namespace treesheet {

struct PagePlan {
    std::size_t trees = 0;
    int framesPerTree = 1;
    std::int32_t frameEdge = 0;    // every frame's square
    LayoutOptions layout;          // margin and spacing on each page
    std::int32_t columns = 0;      // frames in a full page row
    std::int32_t rowsPerPage = 0;  // rows of a full page
    std::size_t treesPerPage = 0;

    std::size_t Pages() const;
    // Where frame f of tree k goes: its page, and its column and row there.
    struct Place {
        std::size_t page;
        std::int32_t column, row;
    };
    Place PlaceOf(std::size_t tree, int frame) const;
    // The trees [first, end) on a page, and the page's grid: a page of one
    // row is only as wide as its frames, the last page only as tall as its rows.
    std::size_t FirstTree(std::size_t page) const { return page * treesPerPage; }
    std::size_t EndTree(std::size_t page) const;
    std::int32_t PageColumns(std::size_t page) const;
    std::int32_t PageRows(std::size_t page) const;
    // The page's grid as a sheet of whole cells of the frame's edge, which
    // its layout (margin, spacing, extrude, bleeding, snapping) reads.
    SheetSettings PageGrid(const SheetSettings& source, std::size_t page) const;
    // The written page's edges, margin and spacing included.
    std::int64_t PageWidth(std::size_t page) const;
    std::int64_t PageHeight(std::size_t page) const;
};

// Plans pages of at most maxEdge pixels a side (and each within the sheet
// pixel limit) for trees of framesPerTree frames of frameEdge pixels. A full
// page row holds whole trees, unless letting a tree's frames run on into the
// next row of its page needs fewer pages (a tree of more frames than a row
// holds always runs on).
// kBadRequest naming --max-size when a frame and its margins, or one tree's
// frames, do not fit one page, when there would be more than kMaxPages
// pages, or when the pages together hold more than kMaxPagedPixels.
Status PlanPages(std::size_t trees, int framesPerTree, std::int32_t frameEdge, const LayoutOptions& layout,
                 std::int64_t maxEdge, PagePlan& plan);

// A page's frames, copied from the sheet of squares (tree k's frame f where
// the square sheet's PlaceOf puts it) to where the plan puts them: the
// page's grid as painted, before its layout is applied in writing it.
// Squares the page's last row leaves empty are transparent.
RgbaImage PageSquares(const PagePlan& plan, const RgbaImage& squares, std::int32_t stillColumns, std::size_t page);

}  // namespace treesheet
