// The whole-image PNG encoder behind the fast, small and smallest
// compressions: the fewest bytes per pixel that still hold every pixel
// exactly (an indexed palette of 1, 2, 4 or 8 bits when the image has at most
// 256 distinct RGBA values; RGB when every pixel is opaque, or when the
// transparent ones all share one colour that no opaque pixel has, named by a
// tRNS colour key; grey and alpha when every pixel is grey; RGBA otherwise),
// the row filters that deflate smallest, and libdeflate, zlib or zopfli for
// the deflating.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/status.h"
#include "output/output_stream.h"
#include "output/png_writer.h"

namespace treesheet {

// How the pixels are stored in the file.
struct PngColourMode {
    enum class Type : std::uint8_t { kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };  // PNG colour types
    Type type = Type::kRgba;
    int bitDepth = 8;                      // 1, 2, 4 or 8 for a palette
    std::vector<std::uint32_t> palette;    // 0xAARRGGBB, entries with alpha below 255 first
    // For RGB: the colour (0xRRGGBB) of every transparent pixel, which no
    // opaque pixel has; the tRNS chunk names it and decoders give it alpha 0.
    std::optional<std::uint32_t> key;
};

// The mode that holds the pixels in the fewest bytes: a palette when there
// are at most 256 distinct values (and reductions are wanted), else RGB when
// every pixel is opaque or the transparent ones can be named by a key, else
// grey and alpha when every pixel is grey, else RGBA. Without reductions,
// RGBA.
PngColourMode ChooseColourMode(const std::uint32_t* pixels, std::size_t count, bool reduce);

// How each row's filter is chosen: one of the five PNG filters for every row,
// or a choice per row: the smallest sum of the filtered bytes taken as
// signed values (what libpng does), the fewest bits of their entropy, or the
// filter whose row deflates smallest after the rows before it.
enum class PngRowFilter : std::uint8_t { kNone = 0, kSub, kUp, kAverage, kPaeth, kMinimumSum, kEntropy, kBruteForce };

// The rows of pixels in the mode, each filtered and led by its filter type
// byte: the data a PNG's IDAT chunks deflate.
std::vector<std::uint8_t> FilteredScanlines(const std::uint32_t* pixels, int width, int height,
                                            const PngColourMode& mode, PngRowFilter filter);

// Encodes the pixels (0xAARRGGBB, row by row) as a whole PNG in the
// compression's way; compression is not the default one. The bytes depend
// only on the pixels and the compression, never on how many processors
// share the work.
Status WriteCompactPng(const std::uint32_t* pixels, int width, int height, PngCompression compression,
                       OutputStream& out);

}  // namespace treesheet
