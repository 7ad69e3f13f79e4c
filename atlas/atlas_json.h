// The texture-packer JSON atlas in its two forms. The hash form, which Phaser
// and PixiJS read: frames keyed by name, each with its rectangle, pivot and
// the tree's style, and the sheet's meta. The array form, as Aseprite exports
// it: the same frames in a list, each with a duration, and meta.frameTags
// naming the animations, which Phaser's createFromAseprite turns into
// animations.
#pragma once

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

Status WriteJsonHashAtlas(const SheetDescription& sheet, const char* version, OutputStream& out);

// Frame k is named by its index ("0", "1", ...): createFromAseprite looks
// each tagged frame up by its index as text, both in this list and among the
// texture's frames, which the array form names by "filename". One tag,
// "trees", spans every frame, played forwards.
Status WriteJsonArrayAtlas(const SheetDescription& sheet, const char* version, OutputStream& out,
                           int frameDurationMs = kSheetFrameDuration);

}  // namespace treesheet
