// A painted sheet written through its layout.
#include "sheet/laid_out_png.h"

#include <vector>

namespace treesheet {

PngFilters FiltersFor(const SheetLayout& layout) {
    return layout.Plain() ? PngFilters::kLibraryChoice : PngFilters::kNone;
}

Status WriteLaidOutPng(const RgbaImage& sheet, const SheetLayout& layout, const PngEncoding& encoding,
                       OutputStream& out) {
    // A plain layout has nothing to reassemble, so the painted pixels go straight to WritePng.
    if (layout.Plain()) return WritePng(sheet, encoding, out);
    // One buffer serves the rows in turn: each call overwrites it, so a returned pointer shows its
    // row only until the next row is assembled.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(layout.Width()));
    return WritePngRows(layout.Width(), layout.Height(), encoding, [&](int y) {
        layout.AssembleRow(y, sheet.pixels.data(), row.data());
        return row.data();
    }, out, FiltersFor(layout));
}

}  // namespace treesheet
