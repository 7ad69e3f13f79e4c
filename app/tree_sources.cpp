// Which trees a sheet of squares holds, and how its rows are filled.
#include "app/tree_sources.h"

#include <map>
#include <memory>

#include "generator/sheet_plan.h"

namespace treesheet {

std::vector<TreeSource> TreesOf(const RunOptions& options, std::uint32_t seed) {
    std::vector<TreeSource> trees;
    if (options.trees.empty()) {
        const auto plan = std::make_shared<const SheetPlan>(PlanSheet(options.settings, seed));
        for (std::int32_t row = 0; row < plan->rows; ++row) {
            for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
        }
        return trees;
    }
    std::map<std::uint32_t, std::shared_ptr<const SheetPlan>> plans;
    for (const TreeRecipe& recipe : options.trees) {
        auto& plan = plans[recipe.seed];
        if (!plan) plan = std::make_shared<const SheetPlan>(PlanSheet(options.settings, recipe.seed));
        trees.push_back({plan, recipe.column, recipe.row});
    }
    return trees;
}

SquareGrid SquareGridFor(const RunOptions& options, std::size_t trees) {
    return GridOf(trees, options.frames, options.treesColumns, options.treesRows, ColumnCount(options.settings));
}

std::vector<std::string> RecipeTexts(const RunOptions& options) {
    std::vector<std::string> texts;
    for (const TreeRecipe& recipe : options.trees) texts.push_back(RecipeText(recipe));
    return texts;
}

bool MadeOfSquares(const RunOptions& options) { return options.frames > 1 || !options.trees.empty(); }

}  // namespace treesheet
