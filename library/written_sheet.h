// The image the program writes, painted into memory instead of a PNG: the
// sheet (or its squares of swaying or picked trees), bled, laid out and
// snapped as the settings say, and the description its atlas gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/run_options.h"
#include "atlas/sheet_description.h"
#include "base/status.h"
#include "raster/rgba_image.h"

namespace treesheet {

struct WrittenSheet {
    RgbaImage image;               // 0xAARRGGBB, pixel for pixel the PNG's
    SheetDescription description;  // filled when asked for
};

// Paints what the program writes for options and seed (the picked trees
// carry their own seeds), a shadow baked in included. With describe, also
// what its atlases describe, without the image's name.
Status PaintWrittenSheet(const RunOptions& options, std::uint32_t seed, bool describe, WrittenSheet& out);

// The options that paint one tree, the recipe seed:column:row of the sheet
// options make, alone in its square: still, not laid out again, bled and
// snapped as options say. A column or row outside the sheet's grid is
// refused as --trees refuses it.
Status OneTreeOptions(const RunOptions& options, std::uint32_t seed, std::int32_t column, std::int32_t row,
                      RunOptions& tree);

// The options that paint one tree (as OneTreeOptions made tree) in one
// state, the variant table's name variant: its row in that state, frame
// (0 up to the state's frames, a swaying state's the options' --frames)
// being the square-th square of it. An unknown name is kBadValue, a frame
// out of range kBadInput, a look without variants kBadRequest.
Status VariantTreeOptions(const RunOptions& options, std::string_view variant, int frame, RunOptions& tree,
                          int& square);

}  // namespace treesheet
