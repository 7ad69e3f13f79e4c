// The metadata formats an atlas can be written in: their names, the file
// extensions that choose them, and one call that writes any of them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

enum class AtlasFormat {
    kJsonHash,      // texture-packer JSON, frames keyed by name (Phaser, PixiJS)
    kJsonArray,     // texture-packer JSON, frames listed, with Aseprite's frame tags
    kTiledXml,      // Tiled tileset, XML (.tsx)
    kTiledJson,     // Tiled tileset, JSON (.tsj)
    kGodot4,        // Godot 4 SpriteFrames (.tres, format 3)
    kGodot3,        // Godot 3 SpriteFrames (.tres, format 2)
    kLibgdx,        // libGDX texture atlas, legacy text (.atlas)
    kDefold,        // Defold tile source (.tilesource)
    kKaplay,        // KAPLAY sprite atlas (loadSpriteAtlas)
    kMelonJs,       // texture-packer JSON, frames listed by name, as melonJS's TextureAtlas reads it
};

struct AtlasFormatInfo {
    AtlasFormat format;
    std::string_view name;       // as given to --atlas-format
    std::string_view extension;  // the file extension that chooses it, or empty
    std::string_view summary;    // a few words for the help text
};

// Every format, in the order above.
std::span<const AtlasFormatInfo> AtlasFormats();

const AtlasFormatInfo& InfoOf(AtlasFormat format);

// The format named name exactly ("json", "json-array", "tsx", "tsj", "godot",
// "godot3", "libgdx", "defold", "kaplay", "melonjs").
std::optional<AtlasFormat> AtlasFormatNamed(std::string_view name);

// The format a path's extension chooses, letters in either case: .json the
// JSON hash, .tsx, .tsj, .tres Godot 4, .atlas libGDX, .tilesource Defold.
// Nothing for any other
// extension or none.
std::optional<AtlasFormat> AtlasFormatForPath(std::string_view path);

// Whether format can describe the sheet at all (a Tiled tileset needs frames
// on one grid; some formats cannot hold every image name), before anything
// is painted: the sheet's frames need their places, not their trees.
Status CanDescribe(AtlasFormat format, const SheetDescription& sheet);

// Whether format describes one image only, so that a sheet of pages has a
// file of it for each page (the Tiled tilesets, the Defold tile source, the
// JSON array, KAPLAY's and melonJS's atlases, which loaders of one texture
// read); the others list every page.
bool FilePerPage(AtlasFormat format);

// The way the green of a normal map must point for the one engine that reads
// format, when its lights need one way: Godot 3's 2D lights take green as
// pointing down. Nothing for a format that many engines read, each its own way.
std::optional<NormalConvention> NormalConventionFor(AtlasFormat format);

// Writes the sheet's metadata in format; version is the program's, for the
// formats that record it.
Status WriteAtlas(AtlasFormat format, const SheetDescription& sheet, const char* version, OutputStream& out);

}  // namespace treesheet
