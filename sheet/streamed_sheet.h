// The headless fast path: the sheet painted and encoded at the same time.
#pragma once

#include <vector>

#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "output/output_stream.h"
#include "output/png_writer.h"
#include "sheet/sheet_layout.h"
#include "base/status.h"

namespace treesheet {

// Writes the same PNG bytes as GenerateSheet followed by WritePng, sooner.
// Knowing from the plan where each cell's draws start, a worker paints the
// cells band by band of cell rows while the encoder takes each finished,
// keyed-out row; the first band is shared by both threads. Nothing is shown.
// cells receives the records painting returned, in painting order. A cell
// whose draws end off the plan is kInternal.
// The written image follows the layout (the painted sheet itself unless laid
// out again); when it bleeds alpha, each cell is bled as soon as it is painted.
Status WriteSheetPng(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout,
                     const PngEncoding& encoding, OutputStream& out, std::vector<CellRecord>& cells);

}  // namespace treesheet
