// Palette files as artists keep them: a GIMP palette (.gpl), a hex list
// (.hex, one RRGGBB a line) or a PNG strip (one pixel per colour). They
// become a crown palette (--palette-file) or the colours a sheet is snapped
// to (--quantize).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "generator/style_tables.h"

namespace treesheet {

enum class PaletteFileKind { kGimp, kHex, kPng };

struct PaletteFileKindInfo {
    PaletteFileKind kind;
    std::string_view extension;  // lower case; any case is accepted
};

// Every kind: GIMP, hex, PNG strip.
std::span<const PaletteFileKindInfo> PaletteFileKinds();

struct PaletteColours {
    std::string name;
    std::vector<Rgb> colours;  // in the file's order
};

// The kind a file's extension names (.gpl, .hex, .png, any case), or nothing.
std::optional<PaletteFileKind> PaletteFileKindOf(const std::string& path);

// Reads the colours of a GIMP or hex palette from its text. On a problem,
// fails with kBadInput and one line naming the file (name), the line and
// what is accepted.
Status ParsePaletteText(PaletteFileKind kind, std::string_view text, const std::string& name, PaletteColours& out);

// Reads the colours of a PNG strip from its bytes: each distinct opaque
// pixel once, in row order. On a problem, one line naming name.
Status ParsePalettePng(std::string_view bytes, const std::string& name, PaletteColours& out);

// Reads a palette file of any kind; name defaults to the file's base name.
// kCannotRead when it cannot be read, kTooLarge past the palette size limit.
Status ReadPaletteFile(const std::string& path, PaletteColours& out);

// The crown palette a list of colours makes: sorted by lightness (OKLab L),
// split into three thirds as equal as can be, darkest to the lowest band and
// brightest to the top; each band takes the middle colour of its third, and
// when every third has two colours or more, the colour just above the middle
// is an alternate that half of the blobs take. One or two colours are
// repeated to fill the bands.
Palette PaletteFromColours(const PaletteColours& colours);

}  // namespace treesheet
