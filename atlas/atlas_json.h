// The texture-packer JSON atlas in its three forms. The hash form, which
// Phaser and PixiJS read: frames keyed by name, each with its rectangle,
// pivot and the tree's style, and the sheet's meta. The array form, as
// Aseprite exports it: the same frames in a list, each with a duration, and
// meta.frameTags naming the animations, which Phaser's createFromAseprite
// turns into animations. melonJS's form: the frames listed by name.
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

// The frames as a list, each named by its "filename" as the hash names it,
// each tree's frames under animations as in the hash form, and meta saying
// "melonJS" as its app and naming no image: melonJS's TextureAtlas picks its
// parser by meta.app and reads the pivots as the frames' anchor points. One
// image only: a sheet of pages has one for each page (FilePerPage), and a
// description of pages is refused.
Status WriteMelonJsAtlas(const SheetDescription& sheet, const char* version, OutputStream& out);

}  // namespace treesheet
