// What a message must be to reach a terminal intact.
#pragma once

#include <algorithm>
#include <string_view>

namespace treesheet::testing {

// One line with nothing for the terminal to act on and nothing hidden: no
// line break, no other control character (C1 ones included), no invisible
// character (zero-width spaces, direction marks and overrides, the
// byte-order mark), all as their UTF-8 bytes.
inline bool IsOneCleanLine(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < ' ') || c == 0x7f; })) return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        if (a == 0xC2 && ((b >= 0x80 && b <= 0x9F) || b == 0xAD)) return false;  // C1 controls, soft hyphen
        if (i + 2 >= text.size()) continue;
        const auto d = static_cast<unsigned char>(text[i + 2]);
        if (a == 0xE2 && b == 0x80 && ((d >= 0x8B && d <= 0x8F) || (d >= 0xAA && d <= 0xAE))) return false;
        if (a == 0xE2 && b == 0x81 && d >= 0xA0 && d <= 0xAF && d != 0xA5) return false;
        if (a == 0xEF && b == 0xBB && d == 0xBF) return false;
    }
    return true;
}

}  // namespace treesheet::testing
