// The whole-image PNG encoder behind the fast, small and smallest
// compressions: the fewest bytes per pixel that still hold every pixel
// exactly (an indexed palette of 1, 2, 4 or 8 bits when the image has at most
// 256 distinct RGBA values, RGB when it is opaque, RGBA otherwise), the row
// filter that deflates smallest, and libdeflate or zopfli for the deflating.
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "output/output_stream.h"
#include "output/png_writer.h"

namespace treesheet {

// How the pixels are stored in the file.
struct PngColourMode {
    enum class Type : std::uint8_t { kPalette = 3, kRgb = 2, kRgba = 6 };  // PNG colour types
    Type type = Type::kRgba;
    int bitDepth = 8;                      // 1, 2, 4 or 8 for a palette
    std::vector<std::uint32_t> palette;    // 0xAARRGGBB, entries with alpha below 255 first
};

// The mode that holds the pixels in the fewest bits: a palette when there are
// at most 256 distinct values (and palettes are wanted), else RGB when every
// pixel is opaque, else RGBA.
PngColourMode ChooseColourMode(const std::uint32_t* pixels, std::size_t count, bool palettes);

// The PNG row filter types, and the choice of one per row by the smallest
// sum of the filtered bytes taken as signed values (what libpng does).
enum class PngRowFilter : std::uint8_t { kNone = 0, kSub, kUp, kAverage, kPaeth, kPerRow };

// The rows of pixels in the mode, each filtered and led by its filter type
// byte: the data a PNG's IDAT chunks deflate.
std::vector<std::uint8_t> FilteredScanlines(const std::uint32_t* pixels, int width, int height,
                                            const PngColourMode& mode, PngRowFilter filter);

// Encodes the pixels (0xAARRGGBB, row by row) as a whole PNG in the
// compression's way; compression is not the default one.
Status WriteCompactPng(const std::uint32_t* pixels, int width, int height, PngCompression compression,
                       OutputStream& out);

}  // namespace treesheet
