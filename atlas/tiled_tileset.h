// Tiled tilesets of the sheet, as XML (.tsx) and as JSON (.tsj): one tile per
// tree with its style as typed properties, and the tile objects aligned so
// that a tree placed on a map stands on its trunk's base.
#pragma once

#include <cstdint>
#include <string_view>

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

// How Tiled slices the image: tiles of one size, margin pixels in from the
// top-left corner, spacing pixels apart.
struct TiledGrid {
    std::int32_t tileWidth = 0, tileHeight = 0;
    std::int32_t margin = 0, spacing = 0;
    // Shifts every tile when drawn, so that with the objects' bottom-centre
    // alignment a tree object's position is its trunk's base.
    std::int32_t offsetX = 0, offsetY = 0;
};

// The grid that slices the image into exactly the sheet's frames, in order,
// or kCannotDescribe saying why there is none. Tiled has no per-tile
// rectangles for an image tileset, and an image-collection tileset would need
// one file per tree, so the sheet is described only when Tiled's own slicing
// (columns = (width - margin + spacing) / (tile + spacing), rows alike) gives
// back every frame where the sheet has it. Frames laid out again always
// slice, unless the margin holds a whole tile and its spacing (Tiled would
// then slice tiles out of the margin and number the rest wrongly). The sheet
// as painted slices when its cells are whole pixels and uncut; cells cut by
// the sheet's edge or a fractional cell size leave frames of unequal size or
// pitch, and the message asks for --margin 0, which lays the cells out as
// whole frames.
// What refusals call the tileset and the program that slices it: the Defold
// tile source slices its image much as Tiled does.
struct GridReader {
    std::string_view what = "a Tiled tileset";
    std::string_view engine = "Tiled";
};
Status TiledGridOf(const SheetDescription& sheet, TiledGrid& grid, const GridReader& reader = {});

// The image is sheet.image as given: Tiled resolves a relative source against
// the tileset's folder, and reads an absolute one as it is.
Status WriteTiledTilesetXml(const SheetDescription& sheet, OutputStream& out);
Status WriteTiledTilesetJson(const SheetDescription& sheet, OutputStream& out);

}  // namespace treesheet
