// The JSON atlas that describes a sheet's frames for sprite tools: the hash
// form of the common texture-packer format, plus each tree's style and pivot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "generator/sheet_settings.h"

namespace treesheet {

// The frame's name for grid index k (k = row * columns + column): "tree_"
// and k zero-padded to the width of the largest index, at least 3 digits,
// so that sorting the names gives the row-by-row order.
std::string FrameName(std::size_t index, std::size_t frameCount);

// How the atlas refers to the PNG: its file name when the PNG and the atlas
// lie in the same folder, else the PNG's absolute path.
std::string AtlasImageReference(const std::string& pngPath, const std::string& atlasPath);

// The atlas as JSON text. cells are the records of every painted cell, in any
// order; the frames are listed row by row. image is what meta.image holds.
std::string BuildAtlasJson(const SheetSettings& settings, std::uint32_t seed,
                           const std::vector<CellRecord>& cells, const std::string& image);

}  // namespace treesheet
