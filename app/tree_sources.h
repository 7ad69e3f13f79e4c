// The trees of a sheet of squares (swaying frames, picked trees, pages) as a
// run lists them, shared by the program's run and the C library's painter,
// and whether the run writes its sheet as pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "base/status.h"
#include "sheet/page_layout.h"
#include "sheet/square_sheet.h"

namespace treesheet {

// The trees of a sheet of squares, in the order their frames are listed:
// one seed's sheet row by row, or the picked trees as given, each planned in
// the sheet of its own seed.
std::vector<TreeSource> TreesOf(const RunOptions& options, std::uint32_t seed);

// The grid of the squares: picked trees in the rows the command line gave,
// one seed's trees in rows of its sheet's columns.
SquareGrid SquareGridFor(const RunOptions& options, std::size_t trees);

// Each picked tree's SEED:COLUMN:ROW, for the atlas.
std::vector<std::string> RecipeTexts(const RunOptions& options);

// Whether the sheet is made of squares: swaying frames, variants or picked trees.
bool MadeOfSquares(const RunOptions& options);

// Whether the sheet is written as pages: --max-size given, and the image
// written without it wider or taller than that, or holding more pixels than
// one image may (kMaxSheetPixels) though its edges fit. plan then holds the
// pages (empty otherwise); a sheet whose pages cannot be planned is
// kBadRequest naming --max-size.
Status PagesFor(const RunOptions& options, std::optional<PagePlan>& plan);

}  // namespace treesheet
