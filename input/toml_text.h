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

// The text with every character from U+0080 to U+FFFF escaped from the TOML
// reader: moved into the last private-use plane, where the reader does not
// stumble. Or the line and column of a character of that plane that the text
// holds itself. The reader is only ever shown escaped text (see
// toml_text.cpp).
std::variant<std::string, std::pair<std::size_t, std::size_t>> EscapedForTomlReader(std::string_view text);

// Text read out of an escaped file (a string, a key, a message), with its
// characters moved back where they were.
std::string UnescapedFromTomlReader(std::string_view text);

// Where the reading must stop before the TOML reader sees the text: too many
// dotted key parts, or an escape naming a character of the plane characters
// are escaped into.
struct RawProblem {
    std::size_t line = 0, column = 0;
    std::string what;
};
std::optional<RawProblem> ScanRaw(std::string_view text);

}  // namespace treesheet
