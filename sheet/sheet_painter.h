// The whole sheet painted at once on both processors.
#pragma once

#include <vector>

#include "base/status.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "raster/rgba_image.h"

namespace treesheet {

// Paints the whole sheet into sheet (made the sheet's size; the background in
// the key colour, not keyed out) on both processors, cells taken from a
// shared counter; for a view that wants the sheet at once.
Status PaintSheetOnTwoThreads(const SheetSettings& settings, const SheetPlan& plan, RgbaImage& sheet,
                              std::vector<CellRecord>& cells);

}  // namespace treesheet
