// libFuzzer target for PNG palette strips, decoded by libpng from bytes a
// user brings. Nothing may crash or leak; a refusal is one clean line; a
// strip that reads gives between one and 4096 distinct colours that make a
// crown palette and a quantizer snapping to them. Each input is read twice:
// as it is, and with every chunk's checksum made right, so that mutations
// reach past libpng's checksum test into the decoder.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "input/palette_file.h"
#include "raster/colour_quantizer.h"
#include "tests/clean_line.h"

namespace {

// The bytes with each whole chunk's CRC recomputed, as far as the chunks
// after the 8-byte signature can be walked.
std::string WithRightChecksums(std::string bytes) {
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (length > bytes.size() - at - 12) break;
        const uLong crc = crc32(0, p + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i) & 0xFF);
        at += length + 12;
    }
    return bytes;
}

void Check(std::string_view bytes) {
    using namespace treesheet;
    PaletteColours colours;
    if (const Status problem = ParsePalettePng(bytes, "fuzz.png", colours); !problem) {
        if (problem.Message().empty() || !testing::IsOneCleanLine(problem.Message())) std::abort();
        return;
    }
    if (colours.colours.empty() || colours.colours.size() > 4096) std::abort();
    std::set<std::uint32_t> distinct;
    std::vector<std::uint32_t> packed;
    for (const Rgb& c : colours.colours) {
        if (c.red < 0 || c.red > 255 || c.green < 0 || c.green > 255 || c.blue < 0 || c.blue > 255) std::abort();
        const auto rgb = static_cast<std::uint32_t>(c.red << 16 | c.green << 8 | c.blue);
        if (!distinct.insert(rgb).second) std::abort();
        packed.push_back(rgb);
    }
    PaletteFromColours(colours);
    ColourQuantizer quantizer(packed);
    for (std::uint32_t pixel : {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3F1Fu, 0x80123456u}) {
        if (!distinct.count(quantizer.Snap(pixel) & 0xFFFFFFu)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(WithRightChecksums(std::string(bytes)));
    return 0;
}
