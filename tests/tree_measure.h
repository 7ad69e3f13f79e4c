// Measures one tree of a sheet from its pixels alone, as a player's eye or an
// art review would: its colours, lone pixels, holes, pixels on the cell's
// forbidden edges, where its light falls, and how much bare trunk shows.
#pragma once

#include <cstdint>
#include <string>

#include "generator/sheet_settings.h"
#include "raster/rgba_image.h"
#include "sheet/square_sheet.h"

namespace treesheet::testing {

// A sheet of columns x rows whole cells of cellSize, painted in style.
SheetSettings GridOfCells(float cellSize, std::int32_t columns, std::int32_t rows, TreeStyle style);
// Every tree of the seed's sheet, row by row, each in frames squares (frame
// 0 the still tree).
SquareSheet EveryTreeInSquares(const SheetSettings& settings, std::uint32_t seed, int frames, double sway);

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

// Where the crown ends and the bare trunk is found. kNarrowestRow: the
// stem is the lower half's narrowest row (a broadleaf's trunk, under a
// crown much wider than it). kCommonestRow: the stem is the lower half's
// commonest row width among rows at most two thirds of the widest, so a thin trunk beside a crown's outline, a tapering
// or curved trunk and a foot of other widths are found too (every species).
// kNoTrunk: all crown (a bush). With either of the last two the crown's
// light is measured without the outline's colours (every colour on the
// silhouette's edge), which thin limbs and fronds also wall in.
enum class StemFinder { kNarrowestRow, kCommonestRow, kNoTrunk };

// The tree in the edge x edge square of image from (left, top).
TreeMeasure MeasureTree(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge,
                        StemFinder stem = StemFinder::kNarrowestRow);

// A tree's silhouette and parts, for telling species apart: its opaque box,
// each row's span, the bare trunk (found as MeasureTree finds it), and how
// light, how green and how massive its parts are.
struct Silhouette {
    bool empty = true;
    std::int32_t width = 0, height = 0;  // the opaque box
    std::int32_t widestRow = 0;          // the widest row's span, first to last opaque pixel
    std::int32_t topQuarterWidest = 0;   // the same over the box's first height / 4 rows (at least one)
    std::int32_t stemWidth = 0;          // opaque pixels in the narrowest row of the lower half
    std::int32_t bareTrunkRows = 0;
    std::int32_t crownWidest = 0;        // the widest span among the rows above the bare trunk
    // Median OKLab lightness of the bare trunk's rows (the lower half of them
    // above the lowest, clear of the foot and of the crown's fringe) and of the crown's,
    // each over its inner pixels (every 4-neighbour opaque, so an outline is
    // left out), or over all its pixels when none is inner (a thin trunk).
    double trunkL = 0, crownL = 0;
    std::int32_t greenPixels = 0;        // leaf-coloured: OKLab a below -0.025
    // The side of the largest square of inner pixels in the box's upper half:
    // a crown of leaves is a mass, bare limbs are lines.
    std::int32_t upperMass = 0;
    // The longest unbroken run of opaque pixels in a row above the bare
    // trunk: a crown of leaves spans its width, limbs cross a row as short runs.
    std::int32_t crownRun = 0;

    std::string Describe() const;
};

Silhouette MeasureSilhouette(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge);

// The craft of a pixel tree, from its pixels as a reviewer sees them: the
// crown (the rows above the bare trunk, found as MeasureTree finds it) and
// its light, its form and edge, its colours, its outline and its trunk.
struct Craft {
    bool crownFound = false;
    // Separate lit clusters: 8-connected runs of two or more pixels of the
    // crown's lightest leaf colour (the lightest of chroma 0.03 or more among
    // its inner pixels, so pale bark or the outline are not taken for it).
    std::int32_t litClusters = 0;
    // The crown's box (opaque pixels of its rows) and where it sits: its
    // middle less the bare trunk's middle (pixels, + to the right).
    std::int32_t crownWidth = 0, crownHeight = 0;
    double offAxis = 0;
    // The crown's pixels over the area of their convex hull (a pixel disc is
    // 0.93 to 0.97), and the dents in its edge: columns where its top, rows
    // where its left or right side, turn back in between two bumps. A convex
    // blob has none.
    double solidity = 1;
    std::int32_t edgeDents = 0;
    double mostChroma = 0;    // the highest OKLab chroma of any of the tree's pixels
    double filled = 0;        // the tree's pixels over its box's area
    // The bare trunk's narrowest row and the widest of the three rows at the
    // tree's foot (outlines included), and how many of the bare trunk's rows
    // (below the two under the crown, which its outline and fringe may
    // widen) are narrower than the row above: a trunk tapering from its foot has none.
    std::int32_t stemWidth = 0, footWidth = 0, narrowingRows = 0;
    // Edge pixels beside an inner pixel of colour (chroma 0.04 or more):
    // how many are not darker than such a neighbour, and how many have no
    // colour of their own or none near the hue of any such neighbour (within
    // 70 degrees), of how many.
    std::int32_t outlineLighter = 0, outlineOffHue = 0, outlineChecked = 0;

    std::string Describe() const;
};

Craft MeasureCraft(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge,
                   StemFinder stem = StemFinder::kNarrowestRow);

}  // namespace treesheet::testing
