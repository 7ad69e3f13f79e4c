// Which trees a sheet of squares holds, and how its rows are filled.
#include "app/tree_sources.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "app/command_line.h"
#include "base/limits.h"
#include "generator/sheet_plan.h"

namespace treesheet {

// One seed's sheet row by row, or the picked trees as given, each planned in
// the sheet of its own seed. A picked tree's sheet is planned only at the
// cells picked from it, so the plans take the memory of the trees written,
// not of the sheets they come from; one allocation holds every seed's plan.
std::vector<TreeSource> TreesOf(const RunOptions& options, std::uint32_t seed) {
    std::vector<TreeSource> trees;
    if (options.trees.empty()) {
        const auto plan = std::make_shared<const SheetPlan>(PlanSheet(options.settings, seed));
        for (std::int32_t row = 0; row < plan->rows; ++row) {
            for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
        }
        return trees;
    }
    const std::vector<TreeRecipe>& recipes = options.trees;
    std::vector<std::size_t> bySeed(recipes.size());
    std::iota(bySeed.begin(), bySeed.end(), std::size_t{0});
    std::stable_sort(bySeed.begin(), bySeed.end(),
                     [&](std::size_t a, std::size_t b) { return recipes[a].seed < recipes[b].seed; });
    auto plans = std::make_shared<std::vector<SheetPlan>>();
    std::vector<std::size_t> planOf(recipes.size());
    std::vector<CellPlace> cells;
    for (std::size_t first = 0; first < bySeed.size();) {
        const std::uint32_t treeSeed = recipes[bySeed[first]].seed;
        std::size_t last = first;
        cells.clear();
        for (; last < bySeed.size() && recipes[bySeed[last]].seed == treeSeed; ++last) {
            cells.push_back({recipes[bySeed[last]].column, recipes[bySeed[last]].row});
            planOf[bySeed[last]] = plans->size();
        }
        plans->push_back(PlanCells(options.settings, treeSeed, cells));
        first = last;
    }
    trees.reserve(recipes.size());
    for (std::size_t k = 0; k < recipes.size(); ++k) {
        // Each tree points into the one vector of plans, which lives as long as any of them.
        trees.push_back({std::shared_ptr<const SheetPlan>(plans, &(*plans)[planOf[k]]), recipes[k].column, recipes[k].row});
    }
    return trees;
}

SquareGrid SquareGridFor(const RunOptions& options, std::size_t trees) {
    return GridOf(trees, FramesPerTree(options), options.treesColumns, options.treesRows, ColumnCount(options.settings));
}

std::vector<std::string> RecipeTexts(const RunOptions& options) {
    std::vector<std::string> texts;
    for (const TreeRecipe& recipe : options.trees) texts.push_back(RecipeText(recipe));
    return texts;
}

bool MadeOfSquares(const RunOptions& options) {
    return options.frames > 1 || !options.trees.empty() || !options.variants.empty();
}

Status PagesFor(const RunOptions& options, std::optional<PagePlan>& plan) {
    plan.reset();
    if (options.maxSize <= 0) return Status::Ok();
    // A sheet written as one image when it can be: within the limit, and
    // within what one image may hold.
    const SheetExtent written = WrittenSheetSize(options);
    if (written.width <= options.maxSize && written.height <= options.maxSize &&
        written.width * written.height <= kMaxSheetPixels) {
        return Status::Ok();
    }
    // Paged, a still sheet is made of squares too: its trees row by row.
    const std::size_t trees = options.trees.empty() ? static_cast<std::size_t>(ColumnCount(options.settings)) *
                                                          static_cast<std::size_t>(RowCount(options.settings))
                                                    : options.trees.size();
    PagePlan pages;
    if (Status planned = PlanPages(trees, FramesPerTree(options), CellEdge(options.settings), options.layout,
                                   options.maxSize, pages);
        !planned) {
        return planned;
    }
    plan = pages;
    return Status::Ok();
}

}  // namespace treesheet
