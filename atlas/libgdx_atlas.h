// The libGDX texture atlas in its legacy text form (.atlas), which every
// libGDX version's TextureAtlas reads: one page, the sheet, and one region
// per tree.
#pragma once

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

// The page names sheet.image as given; libGDX reads it from the atlas's own
// folder, so the sheet belongs beside the atlas (an absolute path is written
// but libGDX would look for it under that folder). The filter is
// Nearest,Nearest: the trees are pixel art, and linear filtering would blur
// them when scaled. Regions are named by the tree (tree_000, ...) with index
// -1: each is a still picture, not a frame of a numbered sequence.
Status WriteLibgdxAtlas(const SheetDescription& sheet, OutputStream& out);

}  // namespace treesheet
