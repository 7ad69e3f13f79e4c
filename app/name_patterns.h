// Output names made from patterns: {seed} and {n} (the sheet's place in its
// batch, from 0) tell the sheets of a batch apart. Other braces are part of
// the name, as they always were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace treesheet {

inline constexpr std::string_view kSeedField = "{seed}";
inline constexpr std::string_view kSheetField = "{n}";

// Whether the pattern names each sheet of a batch apart ({seed} or {n}).
bool NamesEachSheet(std::string_view pattern);

// The pattern with every {seed} and {n} replaced by the sheet's.
std::string ExpandName(std::string_view pattern, std::uint32_t seed, std::int64_t sheet);

}  // namespace treesheet
