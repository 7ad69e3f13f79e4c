// The frames of a written sheet as every metadata format describes them:
// where each tree lies in the image, where it stands (its anchor), and what
// it is. Metadata writers read this and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "generator/sheet_settings.h"
#include "output/output_target.h"
#include "output/sheet_layout.h"
#include "output/square_sheet.h"

namespace treesheet {

struct FrameDescription {
    std::string name;  // tree_000, ... in row-by-row order; tree_000_00, ... for frames of a tree
    std::string treeName;    // the tree's name: the frame's own for a still sheet
    std::int32_t tree = 0;   // the tree's index
    std::int32_t frame = 0;  // the frame's index in the tree's animation
    std::string recipe;      // SEED:COLUMN:ROW for a tree picked from another sheet
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    // The trunk's base as a fraction of the frame: where the tree stands.
    double anchorX = 0.0, anchorY = 0.0;
    CellRecord cell;
};

// One swaying tree's frames: frames[first, end) in the sheet's list.
struct TreeFrames {
    std::string name;
    std::size_t first = 0, end = 0;
};

struct SheetDescription {
    std::string image;  // how the metadata refers to the image
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::uint32_t seed = 0;
    bool picked = false;  // trees picked from sheets of their own seeds: no one seed
    SheetSettings settings;
    std::int32_t columns = 0, rows = 0;
    LayoutOptions layout;
    // Animated: each tree's frames side by side, played framesPerTree frames
    // at fps frames a second, looping.
    int framesPerTree = 1;
    int fps = 8;
    int FrameDurationMs() const;
    // The style the trees were painted with: its name, and when it came from
    // a file, the file's name and a hash of its content.
    std::string styleFile;
    std::string styleHash;
    std::vector<FrameDescription> frames;  // row by row

    const std::string& PaletteName(const FrameDescription& frame) const;
    // Each swaying tree's frames, in order; none for a sheet of still trees.
    std::vector<TreeFrames> SwayingTrees() const;
};

// The frame's name for grid index k (k = row * columns + column): "tree_"
// and k zero-padded to the width of the largest index, at least 3 digits,
// so that sorting the names gives the row-by-row order.
std::string FrameName(std::size_t index, std::size_t frameCount);

// The sheet as written: each frame where the layout puts it (a cell's visible
// square cut by the sheet's edge, or a whole cell when laid out again).
// cells are the records in painting order (column by column).
SheetDescription DescribeSheet(const SheetSettings& settings, const SheetLayout& layout, std::uint32_t seed,
                               const std::vector<CellRecord>& cells, std::string image);

// A sheet of whole tree squares (swaying frames, picked trees): frames where
// the layout puts each square, tree by tree, each tree's frames in order.
// recipes, when given, hold each tree's SEED:COLUMN:ROW.
SheetDescription DescribeSquareSheet(const SquareSheet& squares, const SheetSettings& source,
                                     const SheetLayout& layout, std::uint32_t seed, std::int32_t stillColumns,
                                     int fps, const std::vector<std::string>& recipes, std::string image);

// How a metadata file refers to the image: its name when both lie in the same
// folder (folders resolved as the kernel does), else its absolute path.
std::string ImageReference(const OutputTarget& image, const OutputTarget& metadata);

}  // namespace treesheet
