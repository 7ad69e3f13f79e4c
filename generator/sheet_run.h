// The run sequence: fill the sheet with the key colour, paint every cell
// (trunk, then crown) clipped to its square, and key out the background.
// Every painted cell is checked against the sheet's plan and reported
// through a callback, which is where a window shows the growing sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "generator/crown_painter.h"
#include "generator/random_source.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_settings.h"
#include "generator/tree_variant.h"
#include "raster/drawing_surface.h"
#include "raster/rgba_image.h"

namespace treesheet {

// Magenta: painted under every tree and made transparent in the output.
constexpr std::uint32_t kKeyColour = 0xFF00FFu;

// What one painted cell holds, as painting returned it.
struct CellRecord {
    std::int32_t column = 0;
    std::int32_t row = 0;
    CellFrame frame;
    CrownStyle style;
    friend bool operator==(const CellRecord&, const CellRecord&) = default;
};

// Clears the surface and fills the whole sheet with the key colour, and its
// normal layer, when it has one, too.
void PaintBackground(DrawingSurface& surface, const SheetSettings& settings);

// Clips to one cell and paints its tree in the style's look: its species
// first (a draw only when the style's random species list more than one),
// then a broadleaf's trunk and crown or another species' tree, leaving the
// rotation at 0. Returns what the cell holds. swayAtTop moves the crown (see
// PaintCrown) or the species' parts. A variant other than the still tree is
// painted by its look's painter of variants (tree_variant.h), from the same
// draws; the look must have one.
CellRecord PaintCell(DrawingSurface& surface, RandomSource& random, const SheetSettings& settings,
                     std::int32_t column, std::int32_t row, double swayAtTop = 0.0, const TreeVariant& variant = {});

// The default look's tree of a species, its species drawn already: a
// broadleaf's trunk and crown, or a species' tree. Returns its style.
CrownStyle PaintDefaultLookTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                                const SheetSettings& settings, const SpeciesEntry& species, double swayAtTop);

// Paints one cell from its planned start. Returns nothing when its draws did
// not end where the plan says the next cell's begin: a program fault.
std::optional<CellRecord> PaintPlannedCell(DrawingSurface& surface, const SheetSettings& settings,
                                           const SheetPlan& plan, std::int32_t column, std::int32_t row,
                                           double swayAtTop = 0.0, const TreeVariant& variant = {});

// The one line that reports a cell whose draws ended off the plan, whichever
// painter found it: a program fault, never the user's.
std::string OffPlanText(std::int32_t column, std::int32_t row);

// Called after each cell with the record and the surface it was painted on.
using CellPainted = std::function<void(const CellRecord&, const DrawingSurface&)>;

// How a literal run went: the records in painting order, where the run's one
// random source ended, and the first cell that ended off the plan, if any.
struct SheetRun {
    std::vector<CellRecord> cells;
    RandomSource random;
    std::optional<CellRecord> offPlan;
    bool PlanHeld() const { return !offPlan.has_value(); }
};

// The run sequence in its literal order: one random source seeded and warmed
// up, the background, then every cell column by column, each column from the
// top, calling onCell after each. Stops at the first cell off the plan.
SheetRun PaintSheet(const SheetSettings& settings, const SheetPlan& plan, DrawingSurface& surface,
                    const CellPainted& onCell = {});

// Plans and paints the whole sheet into image (made the sheet's size; every
// pixel is overwritten) and keys out the background.
SheetRun GenerateSheet(const SheetSettings& settings, std::uint32_t seed, RgbaImage& image,
                       const CellPainted& onCell = {});

// Every pixel whose red, green and blue equal the key colour becomes 0
// (transparent black), whatever its alpha; all others keep their value.
inline std::uint32_t KeyedOut(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == kKeyColour ? 0u : pixel; }
void KeyOutBackground(RgbaImage& image);
void KeyOutPixels(std::uint32_t* pixels, std::size_t count);

}  // namespace treesheet
