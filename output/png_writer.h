// PNG output: libpng's 8-bit RGBA as the program has always written it, or a
// whole-image encoder that chooses the colour type, the row filters and the
// deflate effort for smaller files. Every PNG the program writes goes through
// WritePngRows, so the choice of compression reaches each one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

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

// How hard the encoder works for a smaller file. Every choice is lossless:
// the file decodes to the same RGBA pixels.
enum class PngCompression {
    kDefault,   // libpng's RGBA at zlib level 5, the bytes the program has always written
    kFast,      // RGBA, unfiltered, deflated at libdeflate's quickest level
    kSmall,     // the fewest colour bytes (a palette, a colour key), filters and deflater chosen on samples
    kSmallest,  // as small, every filter strategy tried, deflated by zopfli: slow
};

struct PngCompressionInfo {
    PngCompression compression;
    std::string_view name;     // as --png-compression takes it
    std::string_view summary;  // a few words for the help text
};

// Every compression, in the order above.
std::span<const PngCompressionInfo> PngCompressions();
std::optional<PngCompression> PngCompressionNamed(std::string_view name);

// The zlib level every default PNG of the program is written at.
inline constexpr int kDefaultPngLevel = 5;

// The compression and, for the default one, libpng's zlib level. A bare
// level is the default compression at that level, as the program always wrote.
struct PngEncoding {
    PngEncoding(int zlibLevel = kDefaultPngLevel, PngCompression choice = PngCompression::kDefault)  // NOLINT
        : level(zlibLevel), compression(choice) {}
    int level;
    PngCompression compression;
};

// Encodes width x height pixels, row by row from rows, into out. The default
// compression streams the rows through libpng at encoding.level (clamped to
// 0..9) with the filters asked for; the others take the whole image first
// and choose their own filters.
Status WritePngRows(int width, int height, const PngEncoding& encoding, const PngRowSource& rows, OutputStream& out,
                    PngFilters filters = PngFilters::kLibraryChoice);

// Encodes the image into out.
Status WritePng(const RgbaImage& image, const PngEncoding& encoding, OutputStream& out);

// The file name endings of image formats other than PNG (".jpg", ".webp",
// ...), lower case: a PNG given such a name would say it holds what it does not.
std::span<const std::string_view> OtherImageExtensions();

}  // namespace treesheet
