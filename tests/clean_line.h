// What a message must be to reach a terminal intact.
#pragma once

#include <algorithm>
#include <string_view>

namespace treesheet::testing {

// One line with nothing for the terminal to act on: no line break, no other
// control character.
inline bool IsOneCleanLine(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < ' ') || c == 0x7f; });
}

}  // namespace treesheet::testing
