// Godot SpriteFrames resources (.tres) of the sheet: one AtlasTexture per
// tree cut from the sheet by its frame's rectangle, played in order as one
// looping animation, "trees". Godot 4 reads text resource format 3, Godot 3
// format 2.
#pragma once

#include "output/output_stream.h"
#include "atlas/sheet_description.h"
#include "base/status.h"

namespace treesheet {

// The texture is loaded from "res://" + sheet.image when the image lies
// beside the .tres: the pair must then sit at the root of the Godot project
// (res:// is the folder that holds project.godot). An absolute image path is
// written as given; Godot maps a path inside the project to its res:// path
// and fails for one outside it. The animation's speed is frames per second,
// 1000 / frameDurationMs.
Status WriteGodot4SpriteFrames(const SheetDescription& sheet, OutputStream& out,
                               int frameDurationMs = kSheetFrameDuration);
Status WriteGodot3SpriteFrames(const SheetDescription& sheet, OutputStream& out,
                               int frameDurationMs = kSheetFrameDuration);

}  // namespace treesheet
