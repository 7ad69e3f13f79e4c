// Tree recipes: a tree is given by its sheet's settings, the seed and its
// column and row, written SEED:COLUMN:ROW. A list of them makes a sheet of
// hand-picked trees (--trees), each pixel-identical to its cell in its own
// sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace treesheet {

struct TreeRecipe {
    std::uint32_t seed = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    friend bool operator==(const TreeRecipe&, const TreeRecipe&) = default;
};

std::string RecipeText(const TreeRecipe& recipe);

// Reads items separated by commas (and, in a file's text, line breaks);
// blank items around them are skipped, and a # starts a comment that runs to
// the end of its line ("7:1:1 # oak", or a whole line). A column
// or row outside the source sheet's columns x rows is refused. On a problem,
// fails with kBadInput and one line naming the item and what is accepted.
Status ParseRecipes(std::string_view text, std::int32_t columns, std::int32_t rows,
                                        std::vector<TreeRecipe>& out);

// The recipes as --trees takes them: SEED:COLUMN:ROW items joined by commas.
std::string RecipeList(const std::vector<TreeRecipe>& recipes);

}  // namespace treesheet
