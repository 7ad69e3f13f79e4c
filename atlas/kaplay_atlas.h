// KAPLAY's sprite atlas (loadSpriteAtlas): one JSON object whose every
// member is a sprite on the sheet, named as the JSON hash names it, with its
// rectangle; a swaying tree is one sprite of its frames with a looping
// animation "sway" at the sheet's frame rate. Each also carries its anchor,
// which KAPLAY's loader passes over and a game gives to anchor().
#pragma once

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

// Still trees: a sprite per frame, { x, y, width, height, anchor }.
// Swaying trees: a sprite per tree, its area the row of its frames, frames
// [{ x, y, w, h }] relative to the area's corner, anims.sway from the first
// frame to the last, looping, at `speed` frames a second. anchor is the
// trunk's base in anchor()'s terms: [-1, -1] the frame's top-left corner,
// [1, 1] its bottom-right. Nothing else is a member: KAPLAY would take any
// other member for a sprite. One image only: a sheet of pages has one for
// each page (FilePerPage), and a description of pages is refused.
Status WriteKaplayAtlas(const SheetDescription& sheet, OutputStream& out);

// The trunk's base in anchor()'s terms along one edge of `size` pixels, from
// the base's place as a fraction of it. KAPLAY draws a sprite where its
// anchor puts it, to the fraction of a pixel, and rounds nothing: a base
// exactly on a half pixel would put every texel's edge on a pixel's centre,
// which its nearest sampling takes either way, and a base a 64th of a pixel
// off it is still drawn with a row twice. So such a base is moved an eighth
// of a pixel towards the frame's corner (the bases of other cell sizes lie
// on eighths): a tree placed at a whole pixel lands on whole pixels, where
// an engine that rounds positions to the nearest pixel draws it (its corner
// half a pixel down).
double KaplayAnchor(double fraction, std::int32_t size);

}  // namespace treesheet
