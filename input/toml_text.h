// Text prepared for the TOML reader and read back out of it: the shared
// guards every TOML input (style files, batch files) passes first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace treesheet {

// The text with U+0080..U+FFFF lifted into the last private-use plane, or the
// line and column of a character of that plane that the text holds itself.
// The TOML reader is only ever shown lifted text (see toml_text.cpp).
std::variant<std::string, std::pair<std::size_t, std::size_t>> Lifted(std::string_view text);

// Text read out of a lifted file, with its characters back where they were.
std::string Lowered(std::string_view text);

// Where the reading must stop before the TOML reader sees the text: too many
// dotted key parts, or an escape naming a character of the lifted plane.
struct RawProblem {
    std::size_t line = 0, column = 0;
    std::string what;
};
std::optional<RawProblem> ScanRaw(std::string_view text);

}  // namespace treesheet
