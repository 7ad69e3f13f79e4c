// Pages within a texture limit: the planner keeps every page within the
// edge and the pixel limits, puts every frame on exactly one page with a
// tree's frames together, and refuses what cannot be paged naming
// --max-size; a page's squares come from the right squares of the sheet;
// page names follow {page} or take -N before the extension.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "app/name_patterns.h"
#include "app/tree_sources.h"
#include "base/limits.h"
#include "sheet/page_layout.h"
#include "tests/test_canvas.h"

namespace treesheet {
namespace {

LayoutOptions Laid(std::int32_t margin, std::int32_t spacing) { return {true, margin, spacing, 0, false}; }

TEST(PagePlanTest, PagesStayWithinTheEdgeAndHoldEveryFrameOnceWithItsTree) {
    struct Case {
        std::size_t trees;
        int frames;
        std::int32_t edge;
        LayoutOptions layout;
        std::int64_t maxEdge;
        std::size_t pages;      // expected
        std::int32_t columns;   // frames in a full row, expected
    };
    const Case cases[] = {
        {128, 8, 64, {}, 1024, 4, 16},          // 2 trees a row, 16 rows: 32 trees a page
        {128, 8, 64, {}, 4096, 1, 64},          // the 512 x 8192 sheet in one 4096 x 1024 page
        {128, 1, 64, Laid(3, 4), 500, 3, 7},    // still trees, margin and spacing on every page
        {5, 20, 30, {}, 256, 2, 8},             // a tree wider than a row runs on into the next rows
        {7, 3, 50, Laid(0, 9), 200, 3, 3},      // rows of whole trees
        {24, 4, 32, Laid(0, 2), 256, 2, 7},     // trees run on across rows: 2 pages, not 4 of a tree a row
        {2, 4, 32, Laid(0, 2), 256, 1, 4},      // ... unless that saves no page: a tree a row
        {1, 1, 1024, {}, 1024, 1, 1},           // one frame filling the page exactly
        {1000, 2, 64, {}, 16384, 1, 256},       // within the edge, held to the sheet pixel limit
        {17, 1, 100, {}, 450, 2, 4},            // the last page's one tree: a page one frame wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trees) + " trees of " + std::to_string(c.frames) + " frames of " +
                     std::to_string(c.edge) + " px within " + std::to_string(c.maxEdge));
        PagePlan plan;
        ASSERT_TRUE(PlanPages(c.trees, c.frames, c.edge, c.layout, c.maxEdge, plan));
        EXPECT_EQ(plan.Pages(), c.pages);
        EXPECT_EQ(plan.columns, c.columns);
        std::set<std::tuple<std::size_t, std::int32_t, std::int32_t>> taken;
        for (std::size_t page = 0; page < plan.Pages(); ++page) {
            EXPECT_LE(plan.PageWidth(page), c.maxEdge);
            EXPECT_LE(plan.PageHeight(page), c.maxEdge);
            EXPECT_LE(plan.PageWidth(page) * plan.PageHeight(page), kMaxSheetPixels);
        }
        for (std::size_t tree = 0; tree < c.trees; ++tree) {
            const std::size_t page = plan.PlaceOf(tree, 0).page;
            EXPECT_GE(tree, plan.FirstTree(page));
            EXPECT_LT(tree, plan.EndTree(page));
            for (int frame = 0; frame < c.frames; ++frame) {
                const PagePlan::Place place = plan.PlaceOf(tree, frame);
                EXPECT_EQ(place.page, page) << "tree " << tree << " frame " << frame;
                EXPECT_LT(place.column, plan.PageColumns(page));
                EXPECT_LT(place.row, plan.PageRows(page));
                EXPECT_TRUE(taken.insert({place.page, place.column, place.row}).second)
                    << "two frames at page " << place.page << " (" << place.column << ", " << place.row << ")";
            }
        }
        // A page is only as wide and as tall as its frames: its first row
        // and its first column are full.
        for (std::size_t page = 0; page < plan.Pages(); ++page) {
            for (std::int32_t column = 0; column < plan.PageColumns(page); ++column) {
                EXPECT_TRUE(taken.count({page, column, 0})) << "page " << page << " column " << column << " is empty";
            }
            for (std::int32_t row = 0; row < plan.PageRows(page); ++row) {
                EXPECT_TRUE(taken.count({page, 0, row})) << "page " << page << " row " << row << " is empty";
            }
        }
    }
}

// A limit that holds exactly n frames with their spacing and the margin
// around them holds n a row and n rows a page, filling the page to the
// pixel; a pixel less holds one fewer.
TEST(PagePlanTest, ALimitThatFitsExactlyNFramesHoldsN) {
    struct Case {
        std::int32_t n, edge;
        LayoutOptions layout;
    };
    const Case cases[] = {
        {7, 64, Laid(3, 4)},
        {2, 100, Laid(5, 1)},
        {5, 32, Laid(0, 6)},
        {3, 48, Laid(4, 0)},
        {1, 60, Laid(2, 9)},
    };
    for (const Case& c : cases) {
        const std::int64_t exact = 2 * std::int64_t{c.layout.margin} + std::int64_t{c.n} * c.edge +
                                   std::int64_t{c.n - 1} * c.layout.spacing;
        SCOPED_TRACE(std::to_string(c.n) + " frames of " + std::to_string(c.edge) + " px in " + std::to_string(exact));
        PagePlan plan;
        // Still trees enough for several full pages.
        const std::size_t trees = 3 * static_cast<std::size_t>(c.n) * static_cast<std::size_t>(c.n);
        ASSERT_TRUE(PlanPages(trees, 1, c.edge, c.layout, exact, plan));
        EXPECT_EQ(plan.columns, c.n);
        EXPECT_EQ(plan.rowsPerPage, c.n);
        EXPECT_EQ(plan.Pages(), 3u);
        EXPECT_EQ(plan.PageWidth(0), exact);
        EXPECT_EQ(plan.PageHeight(0), exact);
        if (c.n > 1) {
            ASSERT_TRUE(PlanPages(trees, 1, c.edge, c.layout, exact - 1, plan));
            EXPECT_EQ(plan.columns, c.n - 1);
            EXPECT_EQ(plan.rowsPerPage, c.n - 1);
        }
    }
}

// A run is written as pages when its image would be wider or taller than
// --max-size, and also when its edges fit but it holds more pixels than one
// image may; a sheet within both is one image.
TEST(PagePlanTest, ARunIsPagedBeyondTheEdgeOrThePixelLimit) {
    struct Case {
        const char* what;
        std::int32_t columns, rows;  // squares of 64 px of picked trees
        std::int32_t maxSize;
        bool paged;
    };
    const Case cases[] = {
        {"within both", 16, 8, 1024, false},
        {"one square wider than the limit", 17, 8, 1024, true},
        {"one square taller than the limit", 16, 17, 1024, true},
        {"edges within, pixels beyond one image", 128, 128, 16384, true},
        {"edges and pixels within", 125, 125, 16384, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.trees.assign(static_cast<std::size_t>(c.columns) * c.rows, TreeRecipe{1, 0, 0});
        options.treesColumns = c.columns;
        options.treesRows = c.rows;
        options.maxSize = c.maxSize;
        std::optional<PagePlan> plan;
        ASSERT_TRUE(PagesFor(options, plan));
        ASSERT_EQ(plan.has_value(), c.paged);
        for (std::size_t page = 0; plan && page < plan->Pages(); ++page) {
            EXPECT_LE(plan->PageWidth(page) * plan->PageHeight(page), kMaxSheetPixels);
        }
    }
}

TEST(PagePlanTest, RefusesWhatNoPageHoldsNamingTheOption) {
    struct Case {
        const char* what;
        std::size_t trees;
        int frames;
        std::int32_t edge;
        LayoutOptions layout;
        std::int64_t maxEdge;
        const char* says;
    };
    const Case cases[] = {
        {"a frame larger than a page", 4, 1, 100, {}, 64, "does not fit"},
        {"a frame and its margin larger than a page", 4, 1, 60, Laid(4, 0), 64, "margin of 4"},
        {"one tree's frames larger than a page", 2, 64, 64, {}, 448, "a tree's frames stay on one page"},
        {"more pages than a sheet may have", 100000, 1, 64, {}, 64, "pages; accepted: at most 64"},
        {"more pixels than the pages may hold", 2100, 64, 32, {}, 16384, "accepted: at most 128000000"},
    };
    for (const Case& c : cases) {
        PagePlan plan;
        const Status status = PlanPages(c.trees, c.frames, c.edge, c.layout, c.maxEdge, plan);
        EXPECT_EQ(status.code(), StatusCode::kBadRequest) << c.what;
        EXPECT_NE(status.Message().find("--max-size " + std::to_string(c.maxEdge)), std::string::npos) << status.Message();
        EXPECT_NE(status.Message().find(c.says), std::string::npos) << c.what << ": " << status.Message();
    }
}

TEST(PagePlanTest, PageSquaresTakeEachFrameFromItsTreesSquare) {
    // Ten trees of two frames of 16 px: two trees a row of a 64 px page,
    // eight trees a page; each square's pixels say whose they are.
    constexpr std::int32_t edge = 16;
    constexpr int frames = 2;
    constexpr std::size_t trees = 10;
    PagePlan plan;
    ASSERT_TRUE(PlanPages(trees, frames, edge, {}, 64, plan));
    ASSERT_EQ(plan.Pages(), 2u);
    RgbaImage squares(frames * edge, static_cast<int>(trees) * edge);
    auto mark = [](std::size_t tree, int frame, int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(tree) << 16 | static_cast<std::uint32_t>(frame) << 12 |
               static_cast<std::uint32_t>(y) << 6 | static_cast<std::uint32_t>(x);
    };
    for (std::size_t tree = 0; tree < trees; ++tree)
        for (int frame = 0; frame < frames; ++frame)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                    WritePixel(squares, frame * edge + x, static_cast<int>(tree) * edge + y, mark(tree, frame, x, y));
    for (std::size_t page = 0; page < plan.Pages(); ++page) {
        const RgbaImage image = PageSquares(plan, squares, 1, page);
        ASSERT_EQ(image.width, plan.PageColumns(page) * edge);
        ASSERT_EQ(image.height, plan.PageRows(page) * edge);
        for (std::size_t tree = plan.FirstTree(page); tree < plan.EndTree(page); ++tree) {
            for (int frame = 0; frame < frames; ++frame) {
                const PagePlan::Place at = plan.PlaceOf(tree, frame);
                for (int y = 0; y < edge; ++y)
                    for (int x = 0; x < edge; ++x)
                        ASSERT_EQ(ReadPixel(image, at.column * edge + x, at.row * edge + y), mark(tree, frame, x, y))
                            << "page " << page << " tree " << tree << " frame " << frame;
            }
        }
    }
    // The last page holds two trees in one row: only as wide as they are.
    EXPECT_EQ(plan.PageColumns(1), 4);
    EXPECT_EQ(plan.PageRows(1), 1);
}

TEST(PageNameTest, PageFieldOrNumberBeforeTheExtension) {
    const std::tuple<const char*, std::size_t, const char*> cases[] = {
        {"forest-{page}.png", 2, "forest-2.png"},
        {"{page}/a{page}.png", 1, "1/a1.png"},
        {"forest.png", 0, "forest-0.png"},
        {"out.d/forest", 3, "out.d/forest-3"},
        {"dir/.hidden", 1, "dir/.hidden-1"},
        {"atlas.tar.json", 1, "atlas.tar-1.json"},
        {"{seed}-{page}.png", 4, "{seed}-4.png"},
    };
    for (const auto& [pattern, page, name] : cases) EXPECT_EQ(PageName(pattern, page), name) << pattern;
}

}  // namespace
}  // namespace treesheet
