// Output names made from patterns: {seed} and {n} (the sheet's place in its
// batch, from 0) tell the sheets of a batch apart, {page} the pages of a
// sheet (--max-size), and {variant} the sheets of a tree's states when
// --variants is given. Other braces are part of the name, as they always were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace treesheet {

inline constexpr std::string_view kSeedField = "{seed}";
inline constexpr std::string_view kSheetField = "{n}";
inline constexpr std::string_view kPageField = "{page}";
inline constexpr std::string_view kVariantField = "{variant}";

// Whether the pattern names each sheet of a batch apart ({seed} or {n}).
bool NamesEachSheet(std::string_view pattern);

// The pattern with every {seed} and {n} replaced by the sheet's.
std::string ExpandName(std::string_view pattern, std::uint32_t seed, std::int64_t sheet);

// Whether the pattern says where a page's number goes ({page}).
bool NamesEachPage(std::string_view pattern);

// Page page's name, pages numbered from 0: every {page} replaced by its
// number; without one, "-" and the number before the file name's extension
// (the first page of "forest.png" is "forest-0.png", the second
// "forest-1.png"), or after the name when it has none.
std::string PageName(std::string_view pattern, std::size_t page);

// Whether the pattern says where a variant's name goes ({variant}).
bool NamesEachVariant(std::string_view pattern);

// The pattern with every {variant} replaced by the variant's name (a name
// of the variant table: letters only, so it never adds a folder to a path).
std::string VariantName(std::string_view pattern, std::string_view variant);

}  // namespace treesheet
