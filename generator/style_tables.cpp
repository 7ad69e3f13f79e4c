// The built-in tables.
#include "generator/style_tables.h"

#include <algorithm>

namespace treesheet {

namespace {

// The built-in palettes are "base times band number" rules: band 3 is the
// brightest. The pale palette's grey set is taken by half of its blobs.
std::array<Rgb, 3> TimesBand(Rgb base) {
    // Channels are plain 32-bit integers with no clamp, so a base channel above 85 would put band
    // 3 over 255. {30, 70, 30} gives {30, 70, 30}, {60, 140, 60} and {90, 210, 90}.
    return {{{base.red, base.green, base.blue},
             {2 * base.red, 2 * base.green, 2 * base.blue},
             {3 * base.red, 3 * base.green, 3 * base.blue}}};
}

// The seasons' palettes: fresh greens in blossom, warm autumn leaves (a
// birch turns gold, a bush red), a darker pine in winter. Each tree of a
// species that sheds its leaves takes one of a season's general palettes.
std::vector<Palette> BuiltInSeasonPalettes() {
    struct Row {
        const char* name;
        Season season;
        std::array<Rgb, 3> bands;
        std::array<Rgb, 3> alternate;  // blossom; all zero: none
        std::vector<Species> species;
    };
    const Row rows[] = {
        {"spring-green", Season::Spring, {{{58, 110, 40}, {98, 156, 58}, {150, 200, 96}}},
         {{{200, 140, 170}, {240, 196, 214}, {255, 236, 244}}}, {}},
        {"spring-lime", Season::Spring, {{{70, 118, 34}, {118, 168, 52}, {170, 210, 90}}},
         {{{196, 190, 204}, {236, 234, 242}, {255, 255, 255}}}, {}},
        {"autumn-gold", Season::Autumn, {{{120, 80, 20}, {190, 140, 30}, {236, 196, 70}}}, {}, {}},
        {"autumn-orange", Season::Autumn, {{{130, 56, 20}, {200, 100, 30}, {240, 160, 60}}}, {}, {}},
        {"autumn-red", Season::Autumn, {{{110, 30, 24}, {170, 50, 34}, {220, 96, 56}}}, {}, {}},
        {"autumn-russet", Season::Autumn, {{{90, 50, 26}, {140, 84, 40}, {190, 130, 70}}}, {}, {}},
        {"birch-gold", Season::Autumn, {{{140, 110, 20}, {196, 164, 40}, {234, 210, 90}}}, {}, {Species::Birch}},
        {"bush-autumn", Season::Autumn, {{{100, 44, 30}, {150, 70, 40}, {196, 110, 60}}}, {}, {Species::Bush}},
        {"winter-pine", Season::Winter, {{{16, 44, 40}, {30, 70, 62}, {60, 104, 92}}}, {}, {Species::Conifer}},
    };
    std::vector<Palette> palettes;
    for (const Row& row : rows) {
        // Only name and bands are given here. The part keeps its default, Crown, so every season
        // palette colours crowns.
        Palette palette{row.name, row.bands};
        // Only the brightest band is tested, so an alternate set whose band 3 is pure black would
        // count as none. spring-green's {255, 236, 244} turns the alternate on, while
        // autumn-gold's empty set leaves it off with a chance of 0.
        palette.hasAlternate = row.alternate[2] != Rgb{};
        if (palette.hasAlternate) {
            palette.alternateBands = row.alternate;
            palette.alternateChance = 0.5;
        }
        palette.species = row.species;
        palette.season = row.season;
        palettes.push_back(std::move(palette));
    }
    return palettes;
}

// Fills only the lists that have no default in TreeStyle. What is not set here, such as
// randomSpecies with its single broadleaf, keeps the header's initial value.
TreeStyle MakeBuiltInStyle() {
    TreeStyle style;
    // Positions in this list matter, because randomPalettes refers to them by index. A blob of
    // "pale" takes the grey set {70, 70, 70}, {140, 140, 140}, {210, 210, 210} when its unit draw
    // is below 0.5.
    style.palettes = {
        {"green", TimesBand({30, 70, 30})},
        {"deep-green", TimesBand({10, 70, 10})},
        {"autumn", TimesBand({70, 40, 20})},
        {"pale", TimesBand({70, 60, 50}), true, TimesBand({70, 70, 70}), 0.5},
    };
    // A palette added above is drawn at random only once its index is listed here too. Reordering
    // either list changes which palette the same draw picks.
    style.randomPalettes = {0, 1, 2, 3};
    // Each species' own colours, apart from the crown palettes above, so the
    // broadleaf's palette draws and the --palette words stay as they were:
    // every species' crown palettes, then every species' trunk palettes.
    for (PalettePart part : {PalettePart::Crown, PalettePart::Trunk}) {
        for (const SpeciesEntry& entry : SpeciesTable()) {
            for (const BuiltInPalette& own : entry.palettes) {
                // The species table is walked once per part, and this test keeps the other part's
                // palettes for their own pass.
                if (own.part != part) continue;
                Palette palette{std::string(own.name), own.bands, own.hasAlternate, own.alternateBands,
                                own.alternateChance};
                palette.part = part;
                // The list must name the species, since an empty one would offer the palette to
                // every species.
                palette.species = {entry.species};
                style.speciesPalettes.push_back(std::move(palette));
            }
        }
    }
    style.randomLayouts = {CrownLayout::Scatter, CrownLayout::Disc, CrownLayout::Cone};
    style.randomSizeClasses = {0, 1, 2, 3, 4};
    style.seasonPalettes = BuiltInSeasonPalettes();
    return style;
}

constexpr PalettePartEntry kPaletteParts[] = {
    {PalettePart::Crown, "crown"},
    {PalettePart::Trunk, "trunk"},
};

constexpr SeasonEntry kSeasons[] = {
    {Season::None, "none"},
    {Season::Spring, "spring"},
    {Season::Autumn, "autumn"},
    {Season::Winter, "winter"},
};

constexpr LookEntry kLooks[] = {
    {TreeLook::Default, "default"},
    {TreeLook::Pixel, "pixel"},
};

// Row order differs from the enum's numbers (Coloured is 2 but sits in row 1), so look rows up by
// their outline field and never index by the enum value.
constexpr OutlineEntry kOutlines[] = {
    {OutlineKind::Selective, "selective"},
    {OutlineKind::Coloured, "coloured"},
    {OutlineKind::Black, "black"},
    {OutlineKind::None, "none"},
};

// The three flags are indexed by CrownLayout's value. With all six forms allowed, a scatter tree
// chooses among round, oak, umbrella and weeping, a disc tree loses oak, and a cone tree has
// column and ovate.
constexpr CrownFormEntry kCrownForms[] = {
    {CrownForm::Round, "round", "a round crown of clumps about a core", {true, true, false}},
    {CrownForm::Oak, "oak", "a wide, irregular crown of unequal clumps with gaps showing its limbs", {true, false, false}},
    {CrownForm::Column, "column", "a tall, narrow crown of stacked clumps", {false, false, true}},
    {CrownForm::Umbrella, "umbrella", "a wide, flat-topped crown on limbs that fork under it", {true, true, false}},
    {CrownForm::Weeping, "weeping", "a dome whose sides hang down in curtains", {true, true, false}},
    {CrownForm::Ovate, "ovate", "an egg-shaped crown, widest below its middle, of rows of clumps", {false, false, true}},
};

constexpr LayoutEntry kLayouts[] = {
    {CrownLayout::Scatter, "scatter"},
    {CrownLayout::Disc, "disc"},
    {CrownLayout::Cone, "cone"},
};

constexpr SizeClassEntry kSizeClasses[] = {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};

// The circle keeps the default selector -1, so that choosing it by name
// makes exactly the default's random draws.
constexpr BlobShapeEntry kBlobShapes[] = {
    {BlobShape::Circle, "circle", -1, 0},
    {BlobShape::Ellipse, "ellipse", 1, 0},
    {BlobShape::Tilted, "tilted", 2, 3},
};

}  // namespace

// The pointer returned here is a temporary, but the static one inside BuiltInStylePointer still
// owns the style, so the reference stays valid.
const TreeStyle& BuiltInStyle() { return *BuiltInStylePointer(); }

std::shared_ptr<const TreeStyle> BuiltInStylePointer() {
    // Built once, on the first call, and the language makes that initialisation thread-safe. Later
    // callers share the same const object.
    static const std::shared_ptr<const TreeStyle> style = std::make_shared<const TreeStyle>(MakeBuiltInStyle());
    return style;
}

// Part and season are not looked at, so callers check those themselves. A season palette with no
// species also answers true for an evergreen such as the conifer, although it is meant only for
// species that shed their leaves.
bool Palette::Names(Species kind) const {
    return species.empty() || std::find(species.begin(), species.end(), kind) != species.end();
}

std::span<const PalettePartEntry> PalettePartTable() { return kPaletteParts; }
std::span<const LookEntry> LookTable() { return kLooks; }
std::span<const SeasonEntry> SeasonTable() { return kSeasons; }

std::string_view SeasonName(Season season) {
    for (const SeasonEntry& entry : kSeasons) {
        if (entry.season == season) return entry.name;
    }
    return kSeasons[0].name;
}
std::span<const OutlineEntry> OutlineTable() { return kOutlines; }
std::span<const CrownFormEntry> CrownFormTable() { return kCrownForms; }
std::span<const LayoutEntry> LayoutTable() { return kLayouts; }
std::span<const SizeClassEntry> SizeClassTable() { return kSizeClasses; }
std::span<const BlobShapeEntry> BlobShapeTable() { return kBlobShapes; }

std::optional<std::int32_t> PinnedChoice(std::int32_t selector, std::size_t count) {
    // With a count of 4, selector 3 pins 3, while 4 and -1 give nothing. The sign is tested first,
    // so the cast sees no negative value.
    if (selector >= 0 && static_cast<std::size_t>(selector) < count) return selector;
    return std::nullopt;
}

std::string_view SpeciesName(Species species) { return SpeciesFor(species).name; }

std::optional<Species> SpeciesNamed(std::string_view name) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        if (entry.name == name) return entry.species;
    }
    return std::nullopt;
}

namespace {

// Searches instead of using the enum's number, so the table's order is free to differ from it. A
// value with no row falls back to row 0, the broadleaf.
std::size_t RowOf(Species species) {
    const auto table = SpeciesTable();
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (table[row].species == species) return row;
    }
    return 0;
}

}  // namespace

const SpeciesEntry& SpeciesFor(Species species) { return SpeciesTable()[RowOf(species)]; }

SpeciesShapes::SpeciesShapes() {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        // Each species gets an inner list, even an empty one when it has no shape keys. That keeps
        // ranges_ in step with the table's rows, which RowOf's index relies on.
        std::vector<RealRange>& ranges = ranges_.emplace_back();
        for (const ShapeKey& key : entry.shapeKeys) ranges.push_back(key.builtIn);
    }
}

// Nothing is bounds-checked: key must be below the number of the species' shape keys.
const RealRange& SpeciesShapes::Range(Species species, std::size_t key) const { return ranges_[RowOf(species)][key]; }

// The range is stored as given. The key's low, high and whole are not consulted here, so the
// caller has to apply them.
void SpeciesShapes::SetRange(Species species, std::size_t key, const RealRange& range) {
    ranges_[RowOf(species)][key] = range;
}

const RealRange* SpeciesShapes::Named(Species species, std::string_view key) const {
    const std::span<const ShapeKey> keys = SpeciesFor(species).shapeKeys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The position in shapeKeys is also the position in ranges_. The pointer looks into this
        // object, so it sees later SetRange calls but must not outlive the object.
        if (keys[k].key == key) return &ranges_[RowOf(species)][k];
    }
    return nullptr;
}

std::string_view PalettePartName(PalettePart part) {
    for (const PalettePartEntry& entry : kPaletteParts) {
        if (entry.part == part) return entry.name;
    }
    return kPaletteParts[0].name;
}

bool HoldsOtherSpecies(const TreeStyle& style) {
    // An empty list gives false, as does one holding only broadleaf.
    return std::any_of(style.randomSpecies.begin(), style.randomSpecies.end(),
                       [](Species species) { return species != Species::Broadleaf; });
}

std::string_view LookName(TreeLook look) {
    for (const LookEntry& entry : kLooks) {
        if (entry.look == look) return entry.name;
    }
    return kLooks[0].name;
}

// The match is exact, case included, and an unknown name gives nothing, whereas LookName falls
// back to the first row.
std::optional<TreeLook> LookNamed(std::string_view name) {
    for (const LookEntry& entry : kLooks) {
        if (entry.name == name) return entry.look;
    }
    return std::nullopt;
}

std::string_view CrownFormName(CrownForm form) {
    for (const CrownFormEntry& entry : kCrownForms) {
        if (entry.form == form) return entry.name;
    }
    return kCrownForms[0].name;
}

std::string_view OutlineName(OutlineKind outline) {
    for (const OutlineEntry& entry : kOutlines) {
        if (entry.outline == outline) return entry.name;
    }
    return kOutlines[0].name;
}

std::string_view LayoutName(CrownLayout layout) {
    for (const LayoutEntry& entry : kLayouts) {
        if (entry.layout == layout) return entry.name;
    }
    return kLayouts[0].name;
}

const BlobShapeEntry& BlobShapeFor(BlobShape shape) {
    for (const BlobShapeEntry& entry : kBlobShapes) {
        if (entry.shape == shape) return entry;
    }
    return kBlobShapes[0];
}

BlobShape ResolveBlobShape(std::int32_t blobShapeChoice) {
    for (const BlobShapeEntry& entry : kBlobShapes) {
        // -1, 1 and 2 match rows. Others, such as 0 or 7, match none and reach the circle below.
        if (entry.selectorValue == blobShapeChoice) return entry.shape;
    }
    return BlobShape::Circle;
}

bool StandsOnContactShadow(const TreeStyle& style) {
    // A style that sets the value wins either way, so an explicit false removes the shadow even in
    // the pixel look. Unset, Pixel gives true and Default false.
    return style.contactShadow.value_or(style.look == TreeLook::Pixel);
}

}  // namespace treesheet
