// A cell's species and, for every species with a form (all but broadleaf),
// its tree in either look: the draws it makes (the same in both looks, so
// the sheet's plan can jump over them) and the painting, which hands the
// tree to its species' painters and keeps its species' rules.
#pragma once

#include <cstdint>

#include "generator/crown_painter.h"
#include "generator/random_source.h"
#include "generator/sheet_settings.h"
#include "generator/species_painters.h"
#include "raster/drawing_surface.h"

namespace treesheet {

class PixelTreeChange;

// The cell's species: one draw over the style's random species when it
// lists more than one, none when it lists one (so a sheet that does not ask
// for species makes no species draw). It is the cell's first draw.
Species ChooseSpecies(RandomSource& random, const TreeStyle& style);

// The draws of a tree drawn from a form, in order: the trunk colour's two,
// the cell's style (ChooseCrownStyle), the shape's kSpeciesShapeDraws unit
// draws, then the default look's texture, which the pixel look steps over.
// All counts are fixed by the species and the style.
inline constexpr std::uint64_t kSpeciesDrawsBeforeStyle = 2;
std::uint64_t SpeciesDrawsAfterStyle(const SpeciesForm& form);

// Paints a tree of the species (one with a form) in the style's look;
// returns its style. swayAtTop moves the tree's parts as the species sways.
// In the pixel look a change (a variant's) reshapes the tree's form and
// finishes its shape.
CrownStyle PaintSpeciesTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                            const SheetSettings& settings, const SpeciesEntry& species, double swayAtTop = 0.0,
                            const PixelTreeChange* change = nullptr);

}  // namespace treesheet
