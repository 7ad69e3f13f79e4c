// The frames of an animated preview of a sheet of swaying trees.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/sheet_settings.h"
#include "raster/rgba_image.h"
#include "sheet/square_sheet.h"

namespace treesheet {

// The still picture of every tree at each frame: the squares put back where
// the trees stand in the source sheet (settings), or, for picked trees, in
// rows of stillColumns squares as they were given; snapped to quantize
// (0xRRGGBB colours) when that is not empty.
std::vector<RgbaImage> PreviewFrames(const SquareSheet& squares, const SheetSettings& settings, bool picked,
                                     std::int32_t stillColumns, std::int32_t stillRows,
                                     const std::vector<std::uint32_t>& quantize);

}  // namespace treesheet
