// Frames wrapped into rows and pages, and each page's squares gathered from
// the sheet of squares.
#include "sheet/page_layout.h"

#include <algorithm>
#include <string>

#include "base/limits.h"
#include "sheet/sheet_layout.h"

namespace treesheet {

namespace {

Status Refuse(std::string line) { return {StatusCode::kBadRequest, std::move(line)}; }

// The most frames of edge pixels, spacing apart with margin around them,
// that fit within extent pixels.
std::int64_t FramesWithin(std::int64_t extent, std::int32_t edge, const LayoutOptions& layout) {
    // n frames have only n - 1 gaps between them, so one extra spacing is added to let a plain
    // division count them. With extent 100, margin 2, spacing 4 and edge 20, room is 100 and 100 /
    // 24 gives 4 frames, which take 96 pixels; a fifth would need 120.
    const std::int64_t room = extent - 2 * std::int64_t{layout.margin} + layout.spacing;
    return room <= 0 ? 0 : room / (std::int64_t{edge} + layout.spacing);
}

}  // namespace

// Zero treesPerPage marks a grid too small for one tree; it counts as no pages, which also avoids
// dividing by zero.
std::size_t PagePlan::Pages() const { return treesPerPage == 0 ? 0 : CeilDiv(trees, treesPerPage); }

// The last page may be short: with 10 trees at 4 a page, page 2 ends at tree 10, not 12.
std::size_t PagePlan::EndTree(std::size_t page) const { return std::min(trees, (page + 1) * treesPerPage); }

// Numbers the frames of a page tree by tree, then wraps that number at the column count. With 3
// frames a tree, 4 trees a page and 4 columns, tree 5's frame 2 is on page 1 at index 1 * 3 + 2 =
// 5, so column 1, row 1. treesPerPage and columns must not be zero.
PagePlan::Place PagePlan::PlaceOf(std::size_t tree, int frame) const {
    const std::size_t index =
        (tree % treesPerPage) * static_cast<std::size_t>(framesPerTree) + static_cast<std::size_t>(frame);
    const auto across = static_cast<std::size_t>(columns);
    return {tree / treesPerPage, static_cast<std::int32_t>(index % across), static_cast<std::int32_t>(index / across)};
}

std::int32_t PagePlan::PageColumns(std::size_t page) const {
    // page must be below Pages(): beyond it EndTree can fall below FirstTree, and the unsigned
    // difference would wrap to a huge count.
    const std::size_t frames = (EndTree(page) - FirstTree(page)) * static_cast<std::size_t>(framesPerTree);
    return static_cast<std::int32_t>(std::min(frames, static_cast<std::size_t>(columns)));
}

std::int32_t PagePlan::PageRows(std::size_t page) const {
    const std::size_t frames = (EndTree(page) - FirstTree(page)) * static_cast<std::size_t>(framesPerTree);
    return static_cast<std::int32_t>(CeilDiv(frames, static_cast<std::size_t>(columns)));
}

SheetSettings PagePlan::PageGrid(const SheetSettings& source, std::size_t page) const {
    SheetSettings grid = source;
    grid.cellSize = static_cast<float>(frameEdge);
    // These edges cover bare squares; margin and spacing come in only through PageWidth and
    // PageHeight.
    grid.sheetWidth = PageColumns(page) * frameEdge;
    grid.sheetHeight = PageRows(page) * frameEdge;
    return grid;
}

std::int64_t PagePlan::PageWidth(std::size_t page) const {
    return LaidOutExtent(PageColumns(page), static_cast<float>(frameEdge), layout);
}

std::int64_t PagePlan::PageHeight(std::size_t page) const {
    return LaidOutExtent(PageRows(page), static_cast<float>(frameEdge), layout);
}

Status PlanPages(std::size_t trees, int framesPerTree, std::int32_t frameEdge, const LayoutOptions& layout,
                 std::int64_t maxEdge, PagePlan& plan) {
    // Built apart and copied out at the end, so a refusal leaves the caller's plan as it was.
    PagePlan p;
    p.trees = trees;
    // At least one frame a tree, since the count is a divisor below.
    p.framesPerTree = std::max(framesPerTree, 1);
    p.frameEdge = frameEdge;
    p.layout = layout;
    const std::string option = "--max-size " + std::to_string(maxEdge);
    const std::string page = "a page of at most " + std::to_string(maxEdge) + " x " + std::to_string(maxEdge) + " pixels";
    // Pages are bounded by a square, so a frame that fits across also fits down.
    const std::int64_t across = FramesWithin(maxEdge, frameEdge, layout);
    if (across < 1) {
        return Refuse(option + ": a frame of " + std::to_string(frameEdge) + " pixels with a margin of " +
                      std::to_string(layout.margin) + " does not fit " + page);
    }
    const std::int64_t perTree = p.framesPerTree;
    const std::int64_t frames = static_cast<std::int64_t>(trees) * perTree;
    // A page grid of full rows of columns frames: no wider than the frames
    // need, and as many rows as fit, a page being a written image within the
    // sheet pixel limit too. Gives the trees it holds.
    auto grid = [&](std::int64_t full, PagePlan& out) {
        // Never below one column, even with no trees, because columns is a divisor in PageRows and
        // PlaceOf.
        out.columns = static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min(full, frames)));
        std::int64_t down = FramesWithin(maxEdge, frameEdge, layout);
        const std::int64_t width = LaidOutExtent(out.columns, static_cast<float>(frameEdge), layout);
        while (down > 1 && width * LaidOutExtent(down, static_cast<float>(frameEdge), layout) > kMaxSheetPixels) --down;
        out.rowsPerPage = static_cast<std::int32_t>(down);
        // The division drops squares that cannot hold a whole tree: 5 columns by 4 rows at 6
        // frames a tree hold 3 trees and leave 2 squares. Zero means that not even one tree fits.
        out.treesPerPage = static_cast<std::size_t>(std::int64_t{out.columns} * down / perTree);
        return out.treesPerPage;
    };
    // Rows of whole trees read best; frames flowing on across rows are
    // taken only when they need fewer pages.
    const std::int64_t whole = perTree <= across ? across / perTree * perTree : across;
    // With 10 frames across and 4 a tree, whole is 8; with 12 a tree no row can hold one, so whole
    // is the full 10.
    grid(whole, p);
    PagePlan flowing = p;
    // An empty first grid is tested by itself because its Pages() is 0, which no count could beat.
    // On equal page counts the rows of whole trees stay.
    if (whole != across && grid(across, flowing) > 0 && (p.treesPerPage == 0 || flowing.Pages() < p.Pages())) {
        p = flowing;
    }
    const std::int64_t down = p.rowsPerPage;
    if (p.treesPerPage == 0) {
        return Refuse(option + ": one tree's " + std::to_string(perTree) + " frames of " + std::to_string(frameEdge) +
                      " pixels do not fit " + page + " (" + std::to_string(across) + " x " + std::to_string(down) +
                      " frames), and a tree's frames stay on one page; give a larger --max-size or fewer --frames");
    }
    // Checked before the sum below, so that loop runs at most kMaxPages times.
    if (p.Pages() > static_cast<std::size_t>(kMaxPages)) {
        return Refuse(option + ": " + std::to_string(frames) + " frames of " + std::to_string(frameEdge) +
                      " pixels need " + std::to_string(p.Pages()) + " pages; accepted: at most " +
                      std::to_string(kMaxPages) + " pages: give a larger --max-size or fewer trees");
    }
    // Every page's pixels are painted before the first is written.
    std::int64_t pixels = 0;
    // Pages are measured one by one because the last can be smaller than the others.
    for (std::size_t k = 0; k < p.Pages(); ++k) pixels += p.PageWidth(k) * p.PageHeight(k);
    // The sheet of squares the pages are copied from is held to the same limit, so the larger of
    // the two totals counts.
    const std::int64_t squares = frames * frameEdge * frameEdge;
    if (std::max(pixels, squares) > kMaxPagedPixels) {
        return Refuse(option + ": " + std::to_string(frames) + " frames on " + std::to_string(p.Pages()) +
                      " pages hold " + std::to_string(std::max(pixels, squares)) + " pixels; accepted: at most " +
                      std::to_string(kMaxPagedPixels) + " in all: use fewer trees or frames");
    }
    plan = p;
    return Status::Ok();
}

RgbaImage PageSquares(const PagePlan& plan, const RgbaImage& squares, std::int32_t stillColumns, std::size_t page) {
    const std::int32_t edge = plan.frameEdge;
    RgbaImage image(plan.PageColumns(page) * edge, plan.PageRows(page) * edge);
    for (std::size_t tree = plan.FirstTree(page); tree < plan.EndTree(page); ++tree) {
        for (int frame = 0; frame < plan.framesPerTree; ++frame) {
            // Both places take the tree's number in the whole sheet; the plan's reduces it to a
            // position within the page.
            const SquarePlace from = treesheet::PlaceOf(tree, frame, plan.framesPerTree, stillColumns);
            const PagePlan::Place to = plan.PlaceOf(tree, frame);
            for (std::int32_t y = 0; y < edge; ++y) {
                // Copied row by row, since the two images differ in width and a square's rows are
                // not adjacent in either.
                const std::uint32_t* source = squares.Row(from.row * edge + y) + from.column * edge;
                std::copy(source, source + edge, image.Row(to.row * edge + y) + to.column * edge);
            }
        }
    }
    return image;
}

}  // namespace treesheet
