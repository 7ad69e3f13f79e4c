// Picked-tree lists: items, comments after them, and the line a refusal names.
#include "input/recipes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treesheet {
namespace {

TEST(RecipesTest, CommentsRunToTheEndOfTheirLine) {
    // The cases cover a comment at the end of the text, with and without a space before it, lines
    // that hold nothing else, Windows line ends, and an item that is only a comment between
    // commas.
    const struct {
        const char* text;
        std::vector<TreeRecipe> trees;
    } cases[] = {
        {"7:1:1 # oak", {{7, 1, 1}}},
        {"7:1:1# oak\n8:0:0", {{7, 1, 1}, {8, 0, 0}}},
        // A comma inside a comment separates nothing.
        {"7:1:1 # oak, not 9:9:9\n8:0:0, 2:3:4 #", {{7, 1, 1}, {8, 0, 0}, {2, 3, 4}}},
        {"# favourites\n\n  # indented\r\n5:2:2\r\n", {{5, 2, 2}}},
        {"1:0:0,#,2:0:0\n3:0:0", {{1, 0, 0}, {3, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TreeRecipe> trees;
        // The limits are 16 columns and 8 rows, counted from 0, so the last valid column is 15.
        const Status read = ParseRecipes(c.text, 16, 8, trees);
        ASSERT_TRUE(read) << read.Message();
        EXPECT_EQ(trees, c.trees);
    }
}

TEST(RecipesTest, RefusalsNameTheLineAfterComments) {
    const struct {
        const char* text;
        const char* mention;
    } cases[] = {
        {"# a\n# b\n7:1 # short", "tree '7:1' (line 3): not three parts"},
        {"7:1:1 # fine\n9:16:0 # too far right", "tree '9:16:0' (line 2): bad column"},
        {"# only comments\n  # here", "no trees given"},
        {"7:1:1 oak # the name must be after the #", "tree '7:1:1 oak': bad row"},
    };
    // Column 16 in `9:16:0` is the first one past the limit of 16. A text with only comments is
    // refused too, since it leaves no trees.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TreeRecipe> trees;
        const Status read = ParseRecipes(c.text, 16, 8, trees);
        ASSERT_FALSE(read);
        EXPECT_NE(read.Message().find(c.mention), std::string::npos) << read.Message();
    }
}

}  // namespace
}  // namespace treesheet
