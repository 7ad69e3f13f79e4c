// A tree through a game's life: the states a cell's tree may be painted in
// (the seasons, growing up, cut down, shaken, falling), the table that names
// them, the frames of a tree's row that a list of them makes, and the
// painter of each look. Every state of a cell is the same tree, painted from
// that cell's own draws: only what the state changes, changes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/crown_painter.h"
#include "generator/random_source.h"
#include "generator/sheet_settings.h"
#include "generator/style_tables.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// In the order of the variant table. Summer and grown are the tree as a
// sheet without variants paints it.
enum class TreeState : std::int32_t {
    Spring, Summer, Autumn, Winter, Sapling, Young, Grown, Stump, Felled, Hit, Fall
};

// One frame of a tree in a state: frame (0 .. frames - 1) of the state's
// animation (hit, fall) or of its sway loop; a still state has one frame.
struct TreeVariant {
    TreeState state = TreeState::Summer;
    int frame = 0;
    int frames = 1;
    // Whether it is painted as the tree without variants is, swaying as that one sways.
    bool IsStill() const { return state == TreeState::Summer || state == TreeState::Grown; }
    friend bool operator==(const TreeVariant&, const TreeVariant&) = default;
};

struct VariantEntry {
    TreeState state;
    std::string_view name;
    std::string_view looks;  // what it shows, for the help and the docs
    int frames;              // its own animation's frames; 1 for a state that only sways
    bool sways;              // with --frames, it sways in that many frames (frame 0 still)
    bool once;               // an animation played once (a game stops on its last frame), not looped
};

// Every state, in TreeState's order.
std::span<const VariantEntry> VariantTable();
const VariantEntry& VariantFor(TreeState state);
std::optional<TreeState> VariantNamed(std::string_view name);

// A word that names several states at once (seasons, growth, all).
struct VariantGroup {
    std::string_view name;
    std::vector<TreeState> states;
};
std::span<const VariantGroup> VariantGroups();

// The frames of one tree's row for the states asked, in their order: each
// state's own frames, a swaying state's swayFrames (1 for a still sheet).
std::vector<TreeVariant> VariantFrames(std::span<const TreeState> states, int swayFrames);

// The frames of a row without variants: swayFrames summer frames.
std::vector<TreeVariant> SwayFrames(int swayFrames);

// How far a frame's crown sways at its top (sway.h), for a tree of the
// sheet of seed at (column, row): a state that does not sway stands still.
double VariantSway(const TreeVariant& variant, std::uint32_t seed, std::int32_t column, std::int32_t row,
                   double swayPixels);

// What a look's painter of a variant is given: the cell (its surface, its
// frame, the sheet's settings, its species, drawn already), its draws from
// just after the species draw on, and a seed for the little randomness a
// state adds (snow, falling leaves), made from the cell's own draws so that
// no other cell and nothing of the sheet's source moves it.
struct VariantCell {
    DrawingSurface& surface;
    RandomSource& random;
    const CellFrame& frame;
    const SheetSettings& settings;
    const SpeciesEntry& species;
    TreeVariant variant;
    double swayAtTop = 0.0;
    std::uint64_t seed = 0;
};

// A look's painter of a tree in a state other than the still one: it makes
// exactly the draws the still tree makes, and returns the cell's style.
using VariantPainter = CrownStyle (*)(const VariantCell& cell);

// The painter of variants of each look.
VariantPainter VariantPainterOf(TreeLook look);

// The default look's painter (default_variants.cpp).
CrownStyle PaintDefaultVariant(const VariantCell& cell);

// The seed of a cell's variant randomness, from where its draws start.
std::uint64_t VariantSeed(const RandomSource& cellStart);

}  // namespace treesheet
