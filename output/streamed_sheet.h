// The headless fast path: the sheet painted and encoded at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "output/output_stream.h"
#include "output/sheet_layout.h"
#include "output/status.h"
#include "raster/rgba_image.h"

namespace treesheet {

// Writes the same PNG bytes as GenerateSheet followed by WritePng, sooner.
// Knowing from the plan where each cell's draws start, a worker paints the
// cells band by band of cell rows while the encoder takes each finished,
// keyed-out row; the first band is shared by both threads. Nothing is shown.
// cells receives the records painting returned, in painting order. A cell
// whose draws end off the plan is kInternal.
// The written image follows the layout (the painted sheet itself unless laid
// out again); when it bleeds alpha, each cell is bled as soon as it is painted.
Status WriteSheetPng(const SheetSettings& settings, const SheetPlan& plan, const SheetLayout& layout, int level,
                     OutputStream& out, std::vector<CellRecord>& cells);

// Paints the whole sheet into sheet (made the sheet's size; the background in
// the key colour, not keyed out) on both processors, cells taken from a
// shared counter; for a view that wants the sheet at once.
Status PaintSheetOnTwoThreads(const SheetSettings& settings, const SheetPlan& plan, RgbaImage& sheet,
                              std::vector<CellRecord>& cells);

// Gives each cell's transparent pixels the colour of the nearest opaque pixel
// of that cell, in a painted (keyed out or not) sheet.
void BleedCells(const SheetSettings& settings, RgbaImage& sheet);

// Writes a painted sheet through the layout.
Status WriteLaidOutPng(const RgbaImage& sheet, const SheetLayout& layout, int level, OutputStream& out);

}  // namespace treesheet
