// A painted sheet written as PNG through its layout.
#pragma once

#include "base/status.h"
#include "output/output_stream.h"
#include "output/png_writer.h"
#include "raster/rgba_image.h"
#include "sheet/sheet_layout.h"

namespace treesheet {

// How the PNG rows are filtered: the plain sheet as it always was; a sheet
// laid out again or bled, unfiltered, which for its long flat runs is both
// smaller and quicker to deflate.
PngFilters FiltersFor(const SheetLayout& layout);

// Writes a painted sheet through the layout.
Status WriteLaidOutPng(const RgbaImage& sheet, const SheetLayout& layout, const PngEncoding& encoding,
                       OutputStream& out);

}  // namespace treesheet
