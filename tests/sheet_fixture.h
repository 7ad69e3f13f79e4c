// A small painted sheet for the metadata format tests: its PNG as written
// and its description, as a run writes them; still or swaying.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atlas/describe_sheet.h"
#include "generator/style_tables.h"
#include "sheet/sheet_layout.h"
#include "tests/test_support.h"

namespace treesheet::testing {

struct SheetCase {
    const char* name;
    std::int32_t width, height;
    float cellSize;
    LayoutOptions layout;
};

// 4 x 2 whole cells of 64, painted as they are.
inline constexpr SheetCase kPlainSheet{"plain", 256, 128, 64.0f, {}};
// 5 x 3 cells, the last column and row cut by the sheet's edge, laid out
// again as whole frames with a margin, spacing, extruded edges and bled alpha.
inline constexpr SheetCase kLaidOutSheet{"laid out", 300, 150, 64.0f, {true, 1, 2, 1, true}};
// The same cells as painted: the last column 44 wide, the last row 22 high.
inline constexpr SheetCase kCutSheet{"cut", 300, 150, 64.0f, {}};
// 33.5-pixel cells: 33-pixel frames with a one-pixel gap after every other one.
inline constexpr SheetCase kFractionalSheet{"fractional", 200, 100, 33.5f, {}};

struct FixtureSheet {
    SheetDescription description;
    std::string png;        // the encoded image the description describes
    std::string normalPng;  // its normal map, when one was asked for
};

// Every species, each tree drawing its own: a sheet whose atlas names them.
std::vector<Species> EverySpecies();

// Paints the case's sheet with seed, writes it through its layout, and
// describes it with image as the metadata's reference to it. With species,
// each tree draws its species from that list; without, every tree is the
// built-in style's broadleaf.
FixtureSheet MakeFixtureSheet(const SheetCase& sheetCase, std::uint32_t seed, const std::string& image,
                              const std::vector<Species>& species = {});

// The case's trees swaying as a run paints them: each tree's frames in one
// row of whole squares (tree k, row by row in the still sheet, in row k),
// laid out as the case says and described with fps frames a second. Given
// a normalMap name, its normal map too, laid out alike and named by it.
// With species, each tree draws its species from that list.
FixtureSheet MakeSwayingFixtureSheet(const SheetCase& sheetCase, std::uint32_t seed, int frames, double sway, int fps,
                                     const std::string& image, const std::string& normalMap = {},
                                     const std::vector<Species>& species = {});

}  // namespace treesheet::testing
