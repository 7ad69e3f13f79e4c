// The built-in tables.
#include "generator/style_tables.h"

#include <algorithm>

namespace treesheet {

namespace {

// The built-in palettes are "base times band number" rules: band 3 is the
// brightest. The pale palette's grey set is taken by half of its blobs.
std::array<Rgb, 3> TimesBand(Rgb base) {
    // No channel is clamped here. The largest base channel in use, 70, reaches 210 in band 3,
    // while a base above 85 would pass 255. For example {30, 70, 30} gives {30, 70, 30}, {60, 140,
    // 60} and {90, 210, 90}.
    return {{{base.red, base.green, base.blue},
             {2 * base.red, 2 * base.green, 2 * base.blue},
             {3 * base.red, 3 * base.green, 3 * base.blue}}};
}

// Fills in only the lists that have no usable default in TreeStyle. Everything not set here, such
// as the trunk ranges, the light and the one-entry species list, keeps its member initialiser from
// the header.
TreeStyle MakeBuiltInStyle() {
    TreeStyle style;
    // A palette's position is its number, used by both randomPalettes and a pinned paletteChoice.
    // A row put in before "autumn" would turn choice 2 into another palette, so new rows go at the
    // end.
    style.palettes = {
        {"green", TimesBand({30, 70, 30})},
        {"deep-green", TimesBand({10, 70, 10})},
        {"autumn", TimesBand({70, 40, 20})},
        {"pale", TimesBand({70, 60, 50}), true, TimesBand({70, 70, 70}), 0.5},
    };
    // These must stay valid positions in the list above. A palette left out here can still be
    // pinned, since a selector is checked against the whole table.
    style.randomPalettes = {0, 1, 2, 3};
    // Each species' own colours, apart from the crown palettes above, so the
    // broadleaf's palette draws and the --palette words stay as they were.
    auto named = [](std::string name, std::array<Rgb, 3> bands, PalettePart part, Species species) {
        // The aggregate sets just the name and bands; the alternate set stays off until
        // withAlternate turns it on.
        Palette palette{std::move(name), bands};
        palette.part = part;
        palette.species = {species};
        return palette;
    };
    // Works on its own copy of the palette and hands that back, so it can wrap a call of named
    // directly.
    auto withAlternate = [](Palette palette, std::array<Rgb, 3> alternate, double chance) {
        palette.hasAlternate = true;
        palette.alternateBands = alternate;
        palette.alternateChance = chance;
        return palette;
    };
    // Position matters here too: a trunk colour's palette index picks its bands from this list.
    // Bands run darkest first, and Colours relies on that when it takes wood[2] as the lightest
    // bark to hold a birch's leaves below.
    style.speciesPalettes = {
        named("pine", {{{20, 56, 32}, {36, 90, 48}, {72, 130, 66}}}, PalettePart::Crown, Species::Conifer),
        named("fir", {{{14, 46, 50}, {26, 76, 76}, {54, 112, 100}}}, PalettePart::Crown, Species::Conifer),
        named("birch-leaf", {{{62, 98, 34}, {108, 142, 50}, {156, 182, 76}}}, PalettePart::Crown, Species::Birch),
        named("palm-frond", {{{34, 86, 30}, {68, 132, 44}, {122, 174, 64}}}, PalettePart::Crown, Species::Palm),
        withAlternate(named("berry-bush", {{{26, 66, 32}, {48, 102, 48}, {88, 144, 70}}}, PalettePart::Crown,
                            Species::Bush),
                      {{{118, 18, 30}, {186, 36, 48}, {232, 84, 86}}}, 0.6),
        withAlternate(named("flowering-bush", {{{34, 72, 36}, {60, 112, 54}, {104, 152, 76}}}, PalettePart::Crown,
                            Species::Bush),
                      {{{196, 138, 170}, {236, 190, 212}, {252, 236, 244}}}, 0.6),
        named("birch-bark", {{{150, 148, 140}, {214, 212, 202}, {244, 242, 234}}}, PalettePart::Trunk, Species::Birch),
        named("palm-trunk", {{{112, 86, 56}, {162, 130, 86}, {200, 170, 120}}}, PalettePart::Trunk, Species::Palm),
        named("deadwood", {{{72, 64, 58}, {116, 106, 96}, {158, 148, 134}}}, PalettePart::Trunk, Species::Dead),
    };
    // Random choices index these lists in order, so reordering or extending one changes the trees
    // that existing seeds give.
    style.randomLayouts = {CrownLayout::Scatter, CrownLayout::Disc, CrownLayout::Cone};
    style.randomSizeClasses = {0, 1, 2, 3, 4};
    return style;
}

// Broadleaf must stay the first row, because SpeciesFor falls back to row 0.
constexpr SpeciesEntry kSpecies[] = {
    {Species::Broadleaf, "broadleaf", "a round crown of leaves on a short trunk with a flared foot", true},
    {Species::Conifer, "conifer", "a narrow, pointed crown of stacked tiers, widest near the bottom, on a short trunk",
     true},
    {Species::Birch, "birch", "a slender pale trunk with dark marks under a light, airy crown", true},
    {Species::Palm, "palm", "a tall, curved, ringed trunk with fronds spreading from its top", true},
    {Species::Bush, "bush", "a low, wide clump with no trunk, with berries or flowers", false},
    {Species::Dead, "dead", "a bare trunk with branching limbs and no leaves", true},
};

// Row 0 is also the name PalettePartName gives for a value that has no row.
constexpr PalettePartEntry kPaletteParts[] = {
    {PalettePart::Crown, "crown"},
    {PalettePart::Trunk, "trunk"},
};

// A range's bounds keep every tree inside its cell and recognisable.
constexpr SpeciesParameter kSpeciesParameters[] = {
    {Species::Conifer, "tiers", "How many tiers the crown has.", 2, 8, &SpeciesShapes::coniferTiers, nullptr},
    {Species::Conifer, "width", "The crown's width over its height.", 0.3, 1.0, nullptr, &SpeciesShapes::coniferWidth},
    {Species::Birch, "trunk", "The bare trunk's share of the tree's height.", 0.2, 0.6, nullptr, &SpeciesShapes::birchTrunk},
    {Species::Birch, "clumps", "How many clumps of leaves the crown has.", 2, 7, &SpeciesShapes::birchClumps, nullptr},
    {Species::Palm, "lean", "How far the top leans sideways, as a share of the height (below 0: to the left).", -0.4,
     0.4, nullptr, &SpeciesShapes::palmLean},
    {Species::Palm, "fronds", "How many fronds spread from the top.", 3, 9, &SpeciesShapes::palmFronds, nullptr},
    {Species::Bush, "width", "The bush's width as a share of the cell's free width.", 0.4, 1.0, nullptr,
     &SpeciesShapes::bushWidth},
    {Species::Bush, "height", "The bush's height over its width (below 1: wider than tall).", 0.25, 0.9, nullptr,
     &SpeciesShapes::bushHeight},
    {Species::Dead, "limbs", "How many main limbs branch from the trunk.", 1, 6, &SpeciesShapes::deadLimbs, nullptr},
};

// LookName falls back to the first row, so the default look stays there.
constexpr LookEntry kLooks[] = {
    {TreeLook::Default, "default"},
    {TreeLook::Pixel, "pixel"},
};

// OutlineName falls back to the first row, which matches the default outline of TreeStyle.
constexpr OutlineEntry kOutlines[] = {
    {OutlineKind::Selective, "selective"},
    {OutlineKind::None, "none"},
};

constexpr LayoutEntry kLayouts[] = {
    {CrownLayout::Scatter, "scatter"},
    {CrownLayout::Disc, "disc"},
    {CrownLayout::Cone, "cone"},
};

// The names are the class numbers as text, so a class and its name must be changed together.
constexpr SizeClassEntry kSizeClasses[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};

// The circle keeps the default selector -1, so that choosing it by name
// makes exactly the default's random draws.
constexpr BlobShapeEntry kBlobShapes[] = {
    {BlobShape::Circle, "circle", -1, 0},
    {BlobShape::Ellipse, "ellipse", 1, 0},
    {BlobShape::Tilted, "tilted", 2, 3},
};

}  // namespace

// The reference outlives the temporary pointer it is read through, because the static pointer in
// BuiltInStylePointer keeps its own share of the style.
const TreeStyle& BuiltInStyle() { return *BuiltInStylePointer(); }

std::shared_ptr<const TreeStyle> BuiltInStylePointer() {
    // Built once, on the first call, even if several threads arrive together. Every caller shares
    // this one object, so settings left at the default style compare equal by address without
    // comparing the tables.
    static const std::shared_ptr<const TreeStyle> style = std::make_shared<const TreeStyle>(MakeBuiltInStyle());
    return style;
}

// An empty list matches every species. "fir" lists only Conifer, so it answers false for Birch,
// while "green" lists none and answers true.
bool Palette::Names(Species kind) const {
    return species.empty() || std::find(species.begin(), species.end(), kind) != species.end();
}

// The spans view constant arrays that last as long as the program, so callers may keep them, and
// their sizes follow the rows.
std::span<const SpeciesEntry> SpeciesTable() { return kSpecies; }
std::span<const PalettePartEntry> PalettePartTable() { return kPaletteParts; }
std::span<const SpeciesParameter> SpeciesParameterTable() { return kSpeciesParameters; }
std::span<const LookEntry> LookTable() { return kLooks; }
std::span<const OutlineEntry> OutlineTable() { return kOutlines; }
std::span<const LayoutEntry> LayoutTable() { return kLayouts; }
std::span<const SizeClassEntry> SizeClassTable() { return kSizeClasses; }
std::span<const BlobShapeEntry> BlobShapeTable() { return kBlobShapes; }

// With four palettes, 3 pins the last one, while 4 and -1 both leave the choice open. A count of 0
// pins nothing.
std::optional<std::int32_t> PinnedChoice(std::int32_t selector, std::size_t count) {
    if (selector >= 0 && static_cast<std::size_t>(selector) < count) return selector;
    return std::nullopt;
}

std::string_view SpeciesName(Species species) { return SpeciesFor(species).name; }

// The match is exact and case-sensitive: "birch" is found, "Birch" gives nothing.
std::optional<Species> SpeciesNamed(std::string_view name) {
    for (const SpeciesEntry& entry : kSpecies) {
        if (entry.name == name) return entry.species;
    }
    return std::nullopt;
}

const SpeciesEntry& SpeciesFor(Species species) {
    for (const SpeciesEntry& entry : kSpecies) {
        if (entry.species == species) return entry;
    }
    // Reached only for a value outside the enum, as each species has a row; it is then treated as
    // broadleaf.
    return kSpecies[0];
}

std::string_view PalettePartName(PalettePart part) {
    for (const PalettePartEntry& entry : kPaletteParts) {
        if (entry.part == part) return entry.name;
    }
    return kPaletteParts[0].name;
}

// An empty list answers false, in step with ChooseSpecies, which returns Broadleaf for it.
// {Broadleaf, Birch} answers true.
bool HoldsOtherSpecies(const TreeStyle& style) {
    return std::any_of(style.randomSpecies.begin(), style.randomSpecies.end(),
                       [](Species species) { return species != Species::Broadleaf; });
}

std::string_view LookName(TreeLook look) {
    for (const LookEntry& entry : kLooks) {
        if (entry.look == look) return entry.name;
    }
    return kLooks[0].name;
}

// Unlike LookName, this has no fallback: an unknown name gives nothing, so the caller can tell it
// from "default".
std::optional<TreeLook> LookNamed(std::string_view name) {
    for (const LookEntry& entry : kLooks) {
        if (entry.name == name) return entry.look;
    }
    return std::nullopt;
}

std::string_view OutlineName(OutlineKind outline) {
    for (const OutlineEntry& entry : kOutlines) {
        if (entry.outline == outline) return entry.name;
    }
    return kOutlines[0].name;
}

// The returned view points at a string literal, so it stays valid after the call.
std::string_view LayoutName(CrownLayout layout) {
    for (const LayoutEntry& entry : kLayouts) {
        if (entry.layout == layout) return entry.name;
    }
    return kLayouts[0].name;
}

// Looks up by the shape itself, whereas ResolveBlobShape looks up by selector value; the two
// numberings differ for the circle, 0 against -1.
const BlobShapeEntry& BlobShapeFor(BlobShape shape) {
    for (const BlobShapeEntry& entry : kBlobShapes) {
        if (entry.shape == shape) return entry;
    }
    return kBlobShapes[0];
}

BlobShape ResolveBlobShape(std::int32_t blobShapeChoice) {
    for (const BlobShapeEntry& entry : kBlobShapes) {
        if (entry.selectorValue == blobShapeChoice) return entry.shape;
    }
    // Selector 0 lands here, since no row carries it, and so does 3 or above; -1 has already
    // matched the circle's row, and 2 the tilted one.
    return BlobShape::Circle;
}

}  // namespace treesheet
