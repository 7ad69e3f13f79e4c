// Defold's tile source (.tilesource) of the sheet: the image cut into tiles of
// one size, and an animation per tree over its frames' tiles at the sheet's
// frame rate, so that a sprite plays a tree by its name.
#pragma once

#include <string_view>

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

// The file at the root of every Defold project, from which Defold's paths
// count ("/main/forest.png").
inline constexpr std::string_view kDefoldProjectFile = "game.project";

// The image is sheet.image, a path in the Defold project ("/main/forest.png");
// one that does not start with a slash is refused. Defold puts its tile
// margin around every tile, where the sheet has its margin around the whole
// image: a sheet of margin m and spacing s is tiles of margin m and spacing
// s - 2m, so a spacing below twice the margin is refused, as is a sheet
// whose frames are not one grid (as for a Tiled tileset).
Status WriteDefoldTileSource(const SheetDescription& sheet, OutputStream& out);

}  // namespace treesheet
