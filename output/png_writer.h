// PNG output through libpng: 8-bit RGBA, no interlace, only IHDR, IDAT and IEND.
#pragma once

#include <cstdint>
#include <functional>

#include "output/output_stream.h"
#include "base/status.h"
#include "raster/rgba_image.h"

namespace treesheet {

// Hands the encoder row y (width pixels, 0xAARRGGBB); rows are asked for in
// order from the top, each once, and the pointer need only stay valid until
// the next call.
using PngRowSource = std::function<const std::uint32_t*(int y)>;

// Row filters: libpng's own choice per row, or none. Sheets that are mostly
// long flat runs (laid out again, bled) deflate smaller and faster unfiltered.
enum class PngFilters { kLibraryChoice, kNone };

// Encodes width x height pixels, row by row from rows, into out at the zlib
// level (clamped to 0..9).
Status WritePngRows(int width, int height, int level, const PngRowSource& rows, OutputStream& out,
                    PngFilters filters = PngFilters::kLibraryChoice);

// Encodes the image into out at the zlib level (clamped to 0..9).
Status WritePng(const RgbaImage& image, int level, OutputStream& out);

}  // namespace treesheet
