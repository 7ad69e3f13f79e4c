// The texture-packer JSON atlas in its hash form, which Phaser and PixiJS
// read: frames keyed by name, each with its rectangle, pivot and the tree's
// style, and the sheet's meta.
#pragma once

#include "output/output_stream.h"
#include "output/sheet_description.h"
#include "output/status.h"

namespace treesheet {

Status WriteJsonHashAtlas(const SheetDescription& sheet, const char* version, OutputStream& out);

}  // namespace treesheet
