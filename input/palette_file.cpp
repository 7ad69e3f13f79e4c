// GIMP and hex palettes read line by line; PNG strips through libpng, from
// memory. Every kind is read whole, up to a bound.
#include "input/palette_file.h"

#ifndef TREESHEET_HAVE_LIBPNG
#define TREESHEET_HAVE_LIBPNG 1
#endif
#if TREESHEET_HAVE_LIBPNG
#include <png.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_set>

#include "base/limits.h"
#include "base/text.h"
#include "input/value_readers.h"
#include "platform/small_file.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

constexpr std::size_t kMaxColours = kMaxPaletteColours;

Status Refuse(std::string line) { return {StatusCode::kBadInput, std::move(line)}; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "RRGGBB", with or without a leading '#'.
std::optional<Rgb> HexColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    int value[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const auto digit = HexDigit(text[i]);
        if (!digit) return std::nullopt;
        value[i] = *digit;
    }
    return Rgb{value[0] * 16 + value[1], value[2] * 16 + value[3], value[4] * 16 + value[5]};
}

#if TREESHEET_HAVE_LIBPNG
// libpng's error and warning hooks: the text is kept for the message and the
// reading ends at once.
struct PngReadState {
    std::string_view bytes;
    std::size_t at = 0;
    char message[200] = {};
};

void OnPngError(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (size > state->bytes.size() - state->at) png_error(png, "the file ends early");
    std::memcpy(data, state->bytes.data() + state->at, size);
    state->at += size;
}

#endif

}  // namespace

std::span<const PaletteFileKindInfo> PaletteFileKinds() {
    static constexpr PaletteFileKindInfo kKinds[] = {
        {PaletteFileKind::kGimp, ".gpl"},
        {PaletteFileKind::kHex, ".hex"},
        {PaletteFileKind::kPng, ".png"},
    };
    return kKinds;
}

std::optional<PaletteFileKind> PaletteFileKindOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    const std::string extension = Lower(path.substr(dot));
    for (const PaletteFileKindInfo& info : PaletteFileKinds()) {
        if (extension == info.extension) return info.kind;
    }
    return std::nullopt;
}

Status ParsePaletteText(PaletteFileKind kind, std::string_view text, const std::string& name, PaletteColours& out) {
    std::size_t number = 0;
    bool header = kind != PaletteFileKind::kGimp;  // a GIMP palette must start with its header
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (!header) {
            if (line != "GIMP Palette") return Refuse(where + "not a GIMP palette; accepted: a first line \"GIMP Palette\"");
            header = true;
            continue;
        }
        if (line.empty()) continue;
        if (kind == PaletteFileKind::kHex) {
            // "#RRGGBB" is a colour; any other line starting with # or ; a comment.
            const auto colour = HexColour(line);
            if (!colour && (line.front() == '#' || line.front() == ';')) continue;
            if (!colour) return Refuse(where + "bad colour " + Quoted(line) + "; accepted: RRGGBB in hexadecimal, one a line");
            out.colours.push_back(*colour);
        } else {
            if (line.front() == '#') continue;
            if (line.starts_with("Name:")) {
                out.name = std::string(Trimmed(line.substr(5)));
                continue;
            }
            if (line.starts_with("Columns:")) continue;
            std::istringstream fields{std::string(line)};
            std::string words[3];
            int channels[3];
            for (int i = 0; i < 3; ++i) {
                std::int64_t value = 0;
                if (!(fields >> words[i]) || !ReadInteger(words[i], 0, 255, value)) {
                    return Refuse(where + "bad colour line " + Quoted(line) +
                                  "; accepted: red, green and blue from 0 to 255, then an optional name");
                }
                channels[i] = static_cast<int>(value);
            }
            out.colours.push_back({channels[0], channels[1], channels[2]});
        }
        if (out.colours.size() > kMaxColours) return Refuse(where + "more than " + std::to_string(kMaxColours) + " colours");
    }
    if (!header) return Refuse(name + ":1: empty file; accepted: a GIMP palette");
    if (out.colours.empty()) return Refuse(name + ": no colours; accepted: at least one colour");
    return Status::Ok();
}

Status ParsePalettePng(std::string_view bytes, const std::string& name, PaletteColours& out) {
    // Decoded with no colour conversion: palettes, grey and low bit depths
    // expanded, 16-bit samples scaled to 8 bits as PNG defines it (v * 255 /
    // 65535, rounded), and no gamma applied, since a palette's numbers are the
    // colours the artist chose. An image too big for a strip is refused before
    // its rows are read.
#if !TREESHEET_HAVE_LIBPNG
    // A build without libpng (the web module) reads the text kinds only.
    (void)bytes;
    (void)out;
    return Refuse(name + ": this build reads no PNG palette strips; accepted: a .gpl or .hex palette");
#else
    // A chunk is never longer than the bytes left to hold it. libpng allocates
    // a text chunk's length before it reads it, so a corrupt or hostile length
    // field (a few dozen bytes claiming gigabytes) is refused here first.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (length > bytes.size() - at - 8) {
            return Refuse(name + ": cannot read the PNG palette: a chunk runs past the end of the file");
        }
        if (std::string_view(bytes.data() + at + 4, 4) == "IEND") break;
        at += std::min(length + 12, bytes.size() - at);
    }
    PngReadState state;
    state.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> rgba;
    std::vector<png_bytep> rows;
    std::size_t pixels = 0;
    Status problem;
    // Everything the error path must release lives above this line.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        problem = {StatusCode::kBadInput,
                   name + ": cannot read the PNG palette: " +
                       OneLine(png == nullptr || info == nullptr ? "out of memory" : state.message)};
    } else {
        png_set_read_fn(png, &state, ReadPngBytes);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        pixels = static_cast<std::size_t>(width) * height;
        if (pixels > kMaxColours * 16) {
            problem = Refuse(name + ": a " + std::to_string(width) + " x " + std::to_string(height) +
                             " image is no palette strip; accepted: one pixel per colour, at most " +
                             std::to_string(kMaxColours));
        } else {
            png_set_expand(png);
            png_set_scale_16(png);
            png_set_gray_to_rgb(png);
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            rgba.resize(4 * pixels);
            rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + 4 * static_cast<std::size_t>(width) * y;
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
        }
    }
    png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr, nullptr);
    if (!problem) return problem;
    // Each distinct opaque colour once, in the order the rows give them. A
    // set keeps this linear: a strip of many thousand distinct colours would
    // otherwise take a search of the list per pixel.
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = &rgba[4 * i];
        if (p[3] == 0) continue;
        if (!seen.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]).second) continue;
        if (out.colours.size() == kMaxColours) {
            return Refuse(name + ": more than " + std::to_string(kMaxColours) + " colours");
        }
        out.colours.push_back({p[0], p[1], p[2]});
    }
    if (out.colours.empty()) return Refuse(name + ": no opaque pixel; accepted: one opaque pixel per colour");
    return Status::Ok();
#endif
}

Status ReadPaletteFile(const std::string& path, PaletteColours& out) {
    const std::string shown = ShownPath(path);
    const auto kind = PaletteFileKindOf(path);
    if (!kind) return Refuse(shown + ": unknown palette file kind; accepted: .gpl (GIMP), .hex (one RRGGBB a line), .png");
    out = PaletteColours{};
    // A PNG strip of the most colours takes a few hundred kilobytes; its
    // bound leaves room for what image editors add (colour profiles, text).
    const bool png = *kind == PaletteFileKind::kPng;
    const std::size_t limit = png ? kMaxPalettePngBytes : kMaxPaletteBytes;
    std::string content;
    if (Status read = ReadSmallFile(path, limit, content); !read) {
        if (read.code() == StatusCode::kTooLarge) {
            return {StatusCode::kTooLarge,
                    shown + ": larger than a palette file can be (" + std::to_string(limit >> 20) + " MB)"};
        }
        return read.Within(shown + ": cannot read the palette file");
    }
    if (Status parsed = png ? ParsePalettePng(content, shown, out) : ParsePaletteText(*kind, content, shown, out);
        !parsed) {
        return parsed;
    }
    if (out.name.empty()) out.name = BaseName(path);
    return Status::Ok();
}

Palette PaletteFromColours(const PaletteColours& colours) {
    std::vector<Rgb> sorted = colours.colours;
    auto lightness = [](const Rgb& c) {
        return OkLab(static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
                     static_cast<std::uint32_t>(c.blue))[0];
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Rgb& a, const Rgb& b) { return lightness(a) < lightness(b); });
    Palette palette;
    palette.name = colours.name;
    const std::size_t n = sorted.size();
    bool everyThirdHasTwo = n >= 6;
    for (std::size_t band = 0; band < 3; ++band) {
        // The third [begin, end) of the sorted colours; with fewer than three
        // colours a band repeats the nearest one.
        const std::size_t begin = band * n / 3;
        std::size_t end = (band + 1) * n / 3;
        if (end <= begin) end = std::min(begin + 1, n);
        const std::size_t first = std::min(begin, n - 1);
        const std::size_t middle = first + (end - first - 1) / 2;
        palette.bands[band] = sorted[middle];
        palette.alternateBands[band] = sorted[std::min(middle + 1, end - 1)];
        everyThirdHasTwo = everyThirdHasTwo && end - first >= 2;
    }
    if (everyThirdHasTwo) {
        palette.hasAlternate = true;
        palette.alternateChance = 0.5;
    } else {
        palette.alternateBands = {};
    }
    return palette;
}

}  // namespace treesheet
