// The names of the PNG compressions and of the other image formats' file
// endings: vocabulary the command line reads, apart from the encoders (and
// their libraries), so builds without them share it.
#include "output/png_writer.h"

namespace treesheet {

namespace {

constexpr PngCompressionInfo kCompressions[] = {
    {PngCompression::kDefault, "default", "libpng's RGBA, as always"},
    {PngCompression::kFast, "fast", "quicker to write, usually smaller than default"},
    {PngCompression::kSmall, "small",
     "a palette for 256 colours or fewer, RGB with a colour key when transparency allows, filters and deflater chosen "
     "on samples; quicker than default"},
    {PngCompression::kSmallest, "smallest", "as small, every filter strategy tried, deflated by zopfli: seconds per sheet"},
};

constexpr std::string_view kOtherImageExtensions[] = {
    ".jpg", ".jpeg", ".jpe", ".jfif", ".webp", ".gif", ".bmp", ".tga", ".tif", ".tiff", ".avif", ".heic",
    ".heif", ".jxl", ".jp2", ".qoi", ".ico", ".psd", ".exr", ".hdr", ".dds", ".ktx", ".ktx2", ".pcx",
    ".ppm", ".pgm", ".pbm", ".pnm", ".apng", ".svg", ".xcf"};

}  // namespace

std::span<const PngCompressionInfo> PngCompressions() { return kCompressions; }

std::optional<PngCompression> PngCompressionNamed(std::string_view name) {
    for (const PngCompressionInfo& info : kCompressions) {
        if (info.name == name) return info.compression;
    }
    return std::nullopt;
}

std::span<const std::string_view> OtherImageExtensions() { return kOtherImageExtensions; }

}  // namespace treesheet
