// The table of atlas formats and the writer each one calls.
#include "atlas/atlas_formats.h"

#include <array>
#include <cctype>

#include "atlas/atlas_json.h"
#include "atlas/defold_tile_source.h"
#include "atlas/godot_sprite_frames.h"
#include "atlas/kaplay_atlas.h"
#include "atlas/libgdx_atlas.h"
#include "atlas/tiled_tileset.h"

namespace treesheet {

namespace {

// Godot 3 shares .tres with Godot 4, and KAPLAY's and melonJS's atlases
// .json with the hash: they are only ever chosen by name.
constexpr std::array<AtlasFormatInfo, 10> kFormats{{
    {AtlasFormat::kJsonHash, "json", ".json", "texture-packer JSON hash (Phaser, PixiJS)"},
    {AtlasFormat::kJsonArray, "json-array", "", "texture-packer JSON array with Aseprite frame tags"},
    {AtlasFormat::kTiledXml, "tsx", ".tsx", "Tiled tileset, XML"},
    {AtlasFormat::kTiledJson, "tsj", ".tsj", "Tiled tileset, JSON"},
    {AtlasFormat::kGodot4, "godot", ".tres", "Godot 4 SpriteFrames"},
    {AtlasFormat::kGodot3, "godot3", "", "Godot 3 SpriteFrames"},
    {AtlasFormat::kLibgdx, "libgdx", ".atlas", "libGDX texture atlas"},
    {AtlasFormat::kDefold, "defold", ".tilesource", "Defold tile source"},
    {AtlasFormat::kKaplay, "kaplay", "", "KAPLAY sprite atlas"},
    {AtlasFormat::kMelonJs, "melonjs", "", "texture-packer JSON for melonJS"},
}};

// The sizes are compared first, so b[i] stays in range for every i below a.size(). Two empty views
// count as equal.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values other than EOF, and a
        // char beyond ASCII can be negative where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const AtlasFormatInfo> AtlasFormats() { return kFormats; }

// A linear search of the static table, so the reference stays valid for the whole run. A value the
// table lacks gets the first entry, the JSON hash, rather than an error.
const AtlasFormatInfo& InfoOf(AtlasFormat format) {
    for (const AtlasFormatInfo& info : kFormats) {
        if (info.format == format) return info;
    }
    return kFormats.front();
}

// Names are compared exactly, unlike extensions: "TSX" finds nothing here, while a path ending in
// ".TSX" chooses the Tiled XML.
std::optional<AtlasFormat> AtlasFormatNamed(std::string_view name) {
    for (const AtlasFormatInfo& info : kFormats) {
        if (info.name == name) return info.format;
    }
    return std::nullopt;
}

std::optional<AtlasFormat> AtlasFormatForPath(std::string_view path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    // Cutting the folders off first keeps a dot in one of them from counting: "out.json/trees"
    // leaves "trees", which has no extension.
    const std::string_view file = path.substr(path.rfind('/') + 1);
    const std::size_t dot = file.rfind('.');
    // A name that only starts with a dot (".tsx") is a hidden file without an extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // The dot stays in, as in the table, and only the last one counts: "trees.old.JSON" gives
    // ".JSON", which matches ".json".
    const std::string_view extension = file.substr(dot);
    for (const AtlasFormatInfo& info : kFormats) {
        if (!info.extension.empty() && SameLetters(info.extension, extension)) return info.format;
    }
    return std::nullopt;
}

namespace {
// Takes every byte and keeps none.
class DiscardingStream : public OutputStream {
public:
    // Success is always reported, so an error from a trial write comes from the format's writer
    // and not from the output.
    bool Write(const void*, std::size_t) override { return true; }
    bool Flush() override { return true; }
};
}  // namespace

// CanDescribe relies on this to choose between trying each page alone and trying the paged
// description whole. The JSON array and melonJS writers refuse a description that has pages, so
// they must be listed here.
bool FilePerPage(AtlasFormat format) {
    return format == AtlasFormat::kTiledXml || format == AtlasFormat::kTiledJson || format == AtlasFormat::kDefold ||
           format == AtlasFormat::kJsonArray || format == AtlasFormat::kKaplay || format == AtlasFormat::kMelonJs;
}

std::optional<NormalConvention> NormalConventionFor(AtlasFormat format) {
    if (format == AtlasFormat::kGodot3) return NormalConvention::kDirectX;
    return std::nullopt;
}

// The real writer is run into a stream that keeps nothing, so its own refusals are the answer and
// no second set of rules has to match them.
Status CanDescribe(AtlasFormat format, const SheetDescription& sheet) {
    DiscardingStream nowhere;
    if (FilePerPage(format)) {
        // A tileset describes the grid, which needs every frame: each page's
        // tileset its page's.
        if (sheet.pages.empty()) return WriteAtlas(format, sheet, "check", nowhere);
        // The first page refused ends the check, and its status is returned.
        for (std::size_t k = 0; k < sheet.pages.size(); ++k) {
            if (Status page = WriteAtlas(format, sheet.Page(k), "check", nowhere); !page) return page;
        }
        return Status::Ok();
    }
    // What else a format refuses (an image name it cannot hold) shows in
    // writing one frame on each image.
    SheetDescription some = sheet;
    if (some.pages.empty()) {
        if (some.frames.size() > 1) some.frames.resize(1);
        return WriteAtlas(format, some, "check", nowhere);
    }
    some.frames.clear();
    // Page ranges are renumbered to fit the shortened frame list, an empty page staying empty.
    // Pages [0,4), [4,4) and [4,9) keep frames 0 and 4 and become [0,1), [1,1) and [1,2).
    for (PageDescription& page : some.pages) {
        if (page.end > page.first) some.frames.push_back(sheet.frames[page.first]);
        // The old end is still needed here to tell whether this page added a frame, so end is
        // overwritten only afterwards.
        page.first = some.frames.size() - (page.end > page.first ? 1 : 0);
        page.end = some.frames.size();
    }
    return WriteAtlas(format, some, "check", nowhere);
}

// Only the three JSON writers take the version. The array form is called without a duration, so it
// uses the sheet's own.
Status WriteAtlas(AtlasFormat format, const SheetDescription& sheet, const char* version, OutputStream& out) {
    switch (format) {
        case AtlasFormat::kJsonHash: return WriteJsonHashAtlas(sheet, version, out);
        case AtlasFormat::kJsonArray: return WriteJsonArrayAtlas(sheet, version, out);
        case AtlasFormat::kTiledXml: return WriteTiledTilesetXml(sheet, out);
        case AtlasFormat::kTiledJson: return WriteTiledTilesetJson(sheet, out);
        case AtlasFormat::kGodot4: return WriteGodot4SpriteFrames(sheet, out);
        case AtlasFormat::kGodot3: return WriteGodot3SpriteFrames(sheet, out);
        case AtlasFormat::kLibgdx: return WriteLibgdxAtlas(sheet, out);
        case AtlasFormat::kDefold: return WriteDefoldTileSource(sheet, out);
        case AtlasFormat::kKaplay: return WriteKaplayAtlas(sheet, out);
        case AtlasFormat::kMelonJs: return WriteMelonJsAtlas(sheet, version, out);
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return {StatusCode::kInternal, "unknown atlas format"};
}

}  // namespace treesheet
