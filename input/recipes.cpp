// SEED:COLUMN:ROW items, strictly read.
#include "input/recipes.h"

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "input/value_readers.h"

namespace treesheet {

// The seed is printed as the unsigned number it is stored as, so a recipe read as -1:2:3 is
// written 4294967295:2:3. ParseRecipes takes both spellings to the same tree.
std::string RecipeText(const TreeRecipe& recipe) {
    return std::to_string(recipe.seed) + ":" + std::to_string(recipe.column) + ":" + std::to_string(recipe.row);
}

std::string RecipeList(const std::vector<TreeRecipe>& recipes) {
    std::string text;
    for (const TreeRecipe& recipe : recipes) {
        if (!text.empty()) text.push_back(',');
        text.append(RecipeText(recipe));
    }
    return text;
}

// Items are appended to out as they pass, so after a refusal the ones before the bad item are
// already in it. The last check looks at out itself, which should therefore be empty on entry.
Status ParseRecipes(std::string_view text, std::int32_t columns, std::int32_t rows, std::vector<TreeRecipe>& out) {
    const std::string accepted = "SEED:COLUMN:ROW with SEED an integer from -2147483648 to 4294967295, COLUMN 0 to " +
                                 std::to_string(columns - 1) + " and ROW 0 to " + std::to_string(rows - 1) +
                                 " (the source sheet's grid)";
    auto refuse = [](std::string line) { return Status{StatusCode::kBadInput, std::move(line)}; };
    std::size_t line = 1;
    // Each pass leaves at one past the separator. When the text ends in a separator, at equals the
    // size and one last blank item is read and skipped; otherwise at is already past the size and
    // the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find_first_of(",\n#", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(at, end - at);
        // A comment: the item ends where it starts, the rest of its line goes.
        if (end < text.size() && text[end] == '#') end = std::min(text.find('\n', end), text.size());
        // Looked at after the comment skip, when end has moved from the # to the line break, so a
        // commented line still counts in the line number.
        const bool lineEnds = end < text.size() && text[end] == '\n';
        at = end + 1;
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) item.remove_suffix(1);
        if (!item.empty()) {
            // The line is named only when the text has shown a line break by now; a list typed on
            // the command line gets none.
            const std::string where = "tree " + Quoted(item) + (line > 1 || lineEnds ? " (line " + std::to_string(line) + ")" : "");
            const std::size_t first = item.find(':');
            const std::size_t second = first == std::string_view::npos ? first : item.find(':', first + 1);
            // Exactly two colons pass: 7:1 has no second one, and 7:1:1:1 has a third.
            if (second == std::string_view::npos || item.find(':', second + 1) != std::string_view::npos) {
                return refuse(where + ": not three parts; accepted: " + accepted);
            }
            std::int64_t seed = 0, column = 0, row = 0;
            if (!ReadInteger(item.substr(0, first), std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::uint32_t>::max(), seed)) {
                return refuse(where + ": bad seed; accepted: " + accepted);
            }
            if (!ReadInteger(item.substr(first + 1, second - first - 1), 0, columns - 1, column)) {
                return refuse(where + ": bad column; accepted: " + accepted);
            }
            if (!ReadInteger(item.substr(second + 1), 0, rows - 1, row)) {
                return refuse(where + ": bad row; accepted: " + accepted);
            }
            // Seeds may be signed or unsigned, and the cast wraps negatives modulo 2^32: -1
            // becomes 4294967295.
            out.push_back({static_cast<std::uint32_t>(seed), static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)});
        }
        if (lineEnds) ++line;
    }
    if (out.empty()) return refuse("no trees given; accepted: one or more " + accepted + ", separated by commas");
    return Status::Ok();
}

}  // namespace treesheet
