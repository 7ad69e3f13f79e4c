// Builds the description of a written sheet from its layout and the records
// painting returned; and how a metadata file names the image beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atlas/sheet_description.h"
#include "generator/sheet_run.h"
#include "output/output_target.h"
#include "sheet/page_layout.h"
#include "sheet/sheet_layout.h"
#include "sheet/square_sheet.h"

namespace treesheet {

// The sheet as written: each frame where the layout puts it (a cell's visible
// square cut by the sheet's edge, or a whole cell when laid out again).
// cells are the records in painting order (column by column).
SheetDescription DescribeSheet(const SheetSettings& settings, const SheetLayout& layout, std::uint32_t seed,
                               const std::vector<CellRecord>& cells, std::string image);

// A sheet of whole tree squares (swaying frames, picked trees): frames where
// the layout puts each square, tree by tree, each tree's frames in order.
// recipes, when given, hold each tree's SEED:COLUMN:ROW.
SheetDescription DescribeSquareSheet(const SquareSheet& squares, const SheetSettings& source,
                                     const SheetLayout& layout, std::uint32_t seed, std::int32_t stillColumns,
                                     int fps, const std::vector<std::string>& recipes, std::string image);

// A sheet of squares written as pages: every frame where the plan puts it on
// its page, and each page's size, grid and frames. The pages' image names
// are left for the caller, which knows where each metadata file goes.
SheetDescription DescribePagedSheet(const SquareSheet& squares, const SheetSettings& source, const PagePlan& plan,
                                    std::uint32_t seed, int fps, const std::vector<std::string>& recipes);

// How a metadata file refers to the image: its name when both lie in the same
// folder (folders resolved as the kernel does), else its absolute path.
std::string ImageReference(const OutputTarget& image, const OutputTarget& metadata);

}  // namespace treesheet
