// A sheet's PNG painted and written on a helper thread while this thread
// does something else: a window paced cell by cell, say.
#pragma once

#include <functional>
#include <vector>

#include "base/status.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "output/output_stream.h"
#include "output/png_writer.h"
#include "sheet/sheet_layout.h"

namespace treesheet {

// Paints the sheet in the literal order on a helper thread and writes it
// through the layout (bleeding alpha when it asks): the bytes WriteSheetPng
// writes. Meanwhile `beside` runs on this thread; both have finished when
// this returns (one after the other when no helper can start). cells
// receives the records painting returned, in painting order; a cell whose
// draws end off the plan is kInternal. The first exception either side
// throws is rethrown.
Status WriteSheetPngBeside(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                           const PngEncoding& encoding, OutputStream& out, std::vector<CellRecord>& cells,
                           const std::function<void()>& beside);

}  // namespace treesheet
