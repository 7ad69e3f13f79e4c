// Sheets made of whole tree squares rather than painted in place: the frames
// of swaying trees, and trees picked from other sheets. Each tree is painted
// where it stood in its source sheet, into a buffer of its own square's size
// (shapes are worked out in sheet coordinates, so every pixel is the one the
// source sheet has), then moved to its square of the new sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "generator/sheet_settings.h"
#include "base/status.h"
#include "raster/rgba_image.h"
#include "sheet/sheet_layers.h"

namespace treesheet {

// A tree: its cell in a source sheet, whose plan gives its draws.
struct TreeSource {
    std::shared_ptr<const SheetPlan> plan;
    std::int32_t column = 0;
    std::int32_t row = 0;
};

struct SquareSheet {
    // The squares as cells of a sheet: cell size the square's edge, so
    // layouts, bleeding and metadata treat them like any painted sheet.
    SheetSettings grid;
    RgbaImage pixels;               // keyed out
    SheetLayers layers;             // the layers asked for, keyed out, in the same squares
    std::vector<CellRecord> trees;  // each tree as painted in its source sheet
    int frames = 1;
    // The state each frame of a tree's row shows, when the sheet was asked
    // for variants (frames of them); empty for a sheet without variants.
    std::vector<TreeVariant> variants;
};

// The smallest n with n * per >= count: the rows count squares fill, per to a row.
std::size_t CeilDiv(std::size_t count, std::size_t per);

// Where tree k's frame f goes: with several frames, tree k's frames fill grid
// row k from the left; with one, the trees fill rows of stillColumns squares.
struct SquarePlace {
    std::int32_t column, row;
};
SquarePlace PlaceOf(std::size_t tree, int frame, int frames, std::int32_t stillColumns);

// The grid of a sheet of squares. With several frames, each tree's frames
// fill a row: frames across, a row per tree. Still trees fill rows of
// stillColumns squares, stillRows rows; a single row is only as wide as its
// trees.
struct SquareGrid {
    std::int32_t columns = 0;       // squares across the sheet
    std::int32_t rows = 0;          // squares down the sheet
    std::int32_t stillColumns = 1;  // squares in a row of still trees (where PlaceOf wraps)
    std::int32_t stillRows = 0;     // rows of still trees: as asked, or as many as they need
    bool holdsAll = true;           // false: the rows asked for cannot hold every tree
    friend bool operator==(const SquareGrid&, const SquareGrid&) = default;
};

// The grid for count trees of frames frames each, from the rows of still
// trees asked for: stillColumns squares a row (0: as many as stillRows rows
// need, or defaultColumns when neither is asked), stillRows rows (0: as many
// as they need). Rows too few to hold the trees are grown to hold them, and
// holdsAll says so. Counts beyond the 32-bit range are held at its top.
SquareGrid GridOf(std::size_t count, int frames, std::int32_t stillColumns = 0, std::int32_t stillRows = 0,
                  std::int32_t defaultColumns = 1);

// The grid of squares as a sheet's settings: the source's style and
// selectors, cells of the source's square edge, count trees of frames each.
SheetSettings SquareGridSettings(const SheetSettings& source, std::size_t count, int frames,
                                 std::int32_t stillColumns, std::int32_t stillRows = 0);

// Paints frames frames of every tree on both processors, frame f swaying by
// SwayAtTop(tree's seed and cell, f, frames, swayPixels) at the crown's top
// (frame 0 is the still tree); with variants (frames must then be their
// count), frame f is the tree in variants[f], swaying as VariantSway says.
// Every frame is painted from its tree's own draws. A tree whose draws end off its plan is
// kInternal; a thread that cannot start is kResource. The layers the options
// ask for are painted beside the colours, each square finished (FinishCell)
// as it stood in its source sheet, so every frame casts its own shadow.
Status PaintSquareSheet(const SheetSettings& source, const std::vector<TreeSource>& trees, int frames,
                        double swayPixels, std::int32_t stillColumns, SquareSheet& out, std::int32_t stillRows = 0,
                        const LayerOptions& layers = {}, const std::vector<TreeVariant>& variants = {});

}  // namespace treesheet
