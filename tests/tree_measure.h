// Measures one tree of a sheet from its pixels alone, as a player's eye or an
// art review would: its colours, lone pixels, holes, pixels on the cell's
// forbidden edges, where its light falls, and how much bare trunk shows.
#pragma once

#include <cstdint>
#include <string>

#include "raster/rgba_image.h"

namespace treesheet::testing {

struct TreeMeasure {
    std::int32_t opaque = 0;
    std::int32_t colours = 0;    // distinct opaque colours
    std::int32_t isolated = 0;   // opaque pixels with no 8-neighbour of their colour
    std::int32_t holes = 0;      // transparent pixels with four opaque 4-neighbours
    std::int32_t edgePixels = 0; // opaque pixels in the cell's top row, left or right column
    // The crown: the rows above the bare trunk. Its inner pixels (every
    // 4-neighbour opaque, so the outline is left out) split down the middle
    // of the crown's width and across the middle of its rows, mean OKLab L.
    bool crownFound = false;
    double leftL = 0, rightL = 0, upperL = 0, lowerL = 0;
    // Rows between the crown (its outline included) and the root flare where
    // only the trunk and its outline show.
    std::int32_t bareTrunkRows = 0;

    std::string Describe() const;
};

// The tree in the edge x edge square of image from (left, top).
TreeMeasure MeasureTree(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge);

}  // namespace treesheet::testing
