// How a value, a path or a line is shown inside a one-line message, UTF-8
// checks, shell words, the shortest text of a real number, and the closest
// of some known words to a misspelt one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace treesheet {

// The value as shown inside a one-line message: quoted, control characters
// escaped so that the message stays one line, very long text shortened.
std::string Quoted(std::string_view text);

// A path as shown in a run-time message: control characters and bytes that
// are not UTF-8 escaped so that the message stays one clean line, and a very
// long path shortened in its middle.
std::string ShownPath(std::string_view path);

// A whole message line made safe the same way: a cause may name a folder.
std::string ShownLine(std::string_view line);

bool IsValidUtf8(std::string_view text);

// The character whose UTF-8 sequence starts at text[at] and that sequence's
// length, or nullopt when no well-formed sequence starts there.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

// A word as a shell reads it back: as it is when it holds only safe
// characters, else in single quotes.
std::string ShellWord(std::string_view word);

// Text that may span lines (a library's message) as one line, other control
// characters escaped.
std::string OneLine(std::string_view text);

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The known word nearest to a misspelt one, when it is near enough to be
// what was meant: at most one edit for short words, up to a third of the
// word's length for longer ones. Ties go to the first in the list.
std::optional<std::string> ClosestWord(std::string_view given, const std::vector<std::string>& known);

// The shortest text that reads back as the same 32-bit real: 64.7, not 64.69999694824219.
std::string ShortestText(float value);
// The same for a 64-bit real.
std::string ShortestText(double value);

}  // namespace treesheet
