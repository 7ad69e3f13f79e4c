// The variant table, the frames a list of states makes, and each look's painter.
#include "generator/tree_variant.h"

#include <algorithm>

#include "generator/pixel_variants.h"
#include "generator/sway.h"

namespace treesheet {

namespace {

// Turns a list of tree states into the frames of a sheet row and supplies what painting each frame
// needs. The constant table drives it: lookups by state index it, lookups by name scan it, and its
// sway flag and frame count decide how many frames a state gets. Each frame then carries its
// state, index and count, from which its sway is worked out. A look selects the painter function,
// and a cell's starting random state gives the seed for added details.
constexpr VariantEntry kVariants[] = {
    {TreeState::Spring, "spring", "lighter, fresher leaves, in blossom where its palette has an alternate colour", 1,
     true, false},
    {TreeState::Summer, "summer", "the tree as a sheet without variants has it", 1, true, false},
    {TreeState::Autumn, "autumn", "warm yellow, orange and red leaves", 1, true, false},
    {TreeState::Winter, "winter",
     "broadleaves, birches and bushes bare (trunk and limbs, a little snow on them), conifers and palms in leaf "
     "with snow on their tops",
     1, true, false},
    {TreeState::Sapling, "sapling", "a thin stem with a few leaves on the tree's spot", 1, true, false},
    {TreeState::Young, "young", "about half the size, with fewer clumps", 1, true, false},
    {TreeState::Grown, "grown", "the tree as a sheet without variants has it", 1, true, false},
    {TreeState::Stump, "stump", "the trunk cut low, rings on top, its root flare", 1, false, false},
    {TreeState::Felled, "felled", "the trunk lying on the ground beside its stump", 1, false, false},
    {TreeState::Hit, "hit", "a short shake of the tree, dying away, a chip flying off, back to the still tree", 4, false, true},
    {TreeState::Fall, "fall", "the tree toppling stiffly away from the light about its foot, ending as the felled log", 6,
     false, true},
};

}  // namespace

std::span<const VariantEntry> VariantTable() { return kVariants; }

// The state's numeric value is the index, so a new state needs its row at the same position in the
// table, and the argument must be a declared enumerator.
const VariantEntry& VariantFor(TreeState state) { return kVariants[static_cast<std::size_t>(state)]; }

// Matches the whole name, case included; a group word such as "seasons" gives nullopt here.
std::optional<TreeState> VariantNamed(std::string_view name) {
    for (const VariantEntry& entry : kVariants) {
        if (entry.name == name) return entry.state;
    }
    return std::nullopt;
}

std::span<const VariantGroup> VariantGroups() {
    using enum TreeState;
    // Static because the returned span only points at these groups, which must outlive the call.
    static const VariantGroup groups[] = {
        {"seasons", {Spring, Summer, Autumn, Winter}},
        {"growth", {Sapling, Young, Grown}},
        {"all", {Spring, Summer, Autumn, Winter, Sapling, Young, Grown, Stump, Felled, Hit, Fall}},
    };
    return groups;
}

std::vector<TreeVariant> VariantFrames(std::span<const TreeState> states, int swayFrames) {
    std::vector<TreeVariant> frames;
    for (const TreeState state : states) {
        const VariantEntry& entry = VariantFor(state);
        // A sway count of zero or less still gives one frame. Summer then hit with swayFrames 3
        // makes 3 + 4 = 7 frames; with 0, 1 + 4 = 5.
        const int count = entry.sways ? std::max(swayFrames, 1) : entry.frames;
        for (int f = 0; f < count; ++f) frames.push_back({state, f, count});
    }
    return frames;
}

std::vector<TreeVariant> SwayFrames(int swayFrames) {
    const TreeState summer = TreeState::Summer;
    return VariantFrames(std::span(&summer, 1), swayFrames);
}

double VariantSway(const TreeVariant& variant, std::uint32_t seed, std::int32_t column, std::int32_t row,
                   double swayPixels) {
    // Hit and fall frames count steps of their own animation, so they must not reach the sway loop
    // as its phase.
    if (!VariantFor(variant.state).sways) return 0.0;
    return SwayAtTop(seed, column, row, variant.frame, variant.frames, swayPixels);
}

VariantPainter VariantPainterOf(TreeLook look) {
    switch (look) {
        case TreeLook::Default: return PaintDefaultVariant;
        case TreeLook::Pixel: return PaintPixelVariant;
    }
    return nullptr;
}

// The state fills the upper 32 bits and a fixed odd number the lower ones. Multiplying by an odd
// constant modulo 2^64 loses nothing, so different 32-bit states give different seeds, and even
// state 0 gives a nonzero one.
std::uint64_t VariantSeed(const RandomSource& cellStart) {
    // The state where the cell's draws start: a cell picked from its sheet,
    // on a page or in a batch starts at the same one.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cellStart.State())) << 32 | 0x5EA5u) *
           0x9E3779B97F4A7C15ull;
}

}  // namespace treesheet
