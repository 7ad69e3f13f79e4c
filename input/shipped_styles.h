// The styles shipped with the program, built in as text, so that a style
// named on its own (winter, ...) is found where no styles folder lies beside
// the program: in the C library's clients and in the web module.
#pragma once

#include <optional>
#include <string_view>

namespace treesheet {

// The text of the shipped style of that name, as its file holds it; nothing
// for any other name.
std::optional<std::string_view> ShippedStyleText(std::string_view name);

}  // namespace treesheet
