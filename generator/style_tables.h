// The vocabulary of a tree's look as data: one table per style dimension
// (species, palette, layout, size class, blob shape) and the ranges the
// painters draw from. The command line, the help, the atlas and style files all read these
// tables, so a new palette is one more row. The species table's rows live
// in the species' own files (species_table.cpp lists them).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace treesheet {

struct Rgb {
    std::int32_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What kind of tree a cell holds: each species has its own painter in each
// look and its own random draws. Broadleaf is the tree every sheet had
// before there were species.
enum class Species : std::int32_t { Broadleaf = 0, Conifer = 1, Birch = 2, Palm = 3, Bush = 4, Dead = 5 };

// The part of a tree a palette colours: the crown (leaves, fronds, a bush's
// clumps), or the trunk (bark, limbs, a palm's stem).
enum class PalettePart : std::int32_t { Crown = 0, Trunk = 1 };

// A season a palette may be for: its trees' crowns in that season's variant
// (generator/tree_variant.h). None: the palette of every sheet.
enum class Season : std::int32_t { None = 0, Spring = 1, Autumn = 2, Winter = 3 };

struct SeasonEntry {
    Season season;
    std::string_view name;
};

// A crown palette: the base colour of each band (band 1, the lowest, first)
// before the blob's jitter and the cell's brightness shift. A palette may
// carry an alternate set that a blob takes with the given chance; the draw
// for it is made only for palettes that have one.
// A palette may be named for a part and for species: a crown palette that
// names species is drawn by their trees instead of the style's random list;
// a trunk palette colours the trunks of the species it names (of every
// species when it names none). Such palettes live apart from the style's
// crown palettes (TreeStyle::speciesPalettes), so --palette and the random
// palette list keep their meaning and their draws.
struct Palette {
    std::string name;
    std::array<Rgb, 3> bands;
    bool hasAlternate = false;
    std::array<Rgb, 3> alternateBands{};
    double alternateChance = 0.0;  // a blob takes the alternate when a unit draw is below it
    PalettePart part = PalettePart::Crown;
    std::vector<Species> species{};  // empty: every species
    // A season's palette colours the crowns of the species it names (of
    // every species that sheds its leaves when it names none) in that
    // season's variant; its alternate set is the blossom or fruit of the
    // blobs that take the alternate colours in summer.
    Season season = Season::None;
    friend bool operator==(const Palette&, const Palette&) = default;
    bool Names(Species kind) const;
};

// The crown's outline. The geometry of each is code in the crown painter;
// the names and values live here.
enum class CrownLayout : std::int32_t { Scatter = 0, Disc = 1, Cone = 2 };

// Circle is the default; the ellipse takes its vertical radius from the second
// radius draw, the tilted blob draws two more radii and a turn of up to 25 degrees.
enum class BlobShape : std::int32_t { Circle = 0, Ellipse = 1, Tilted = 2 };

// How a tree is painted: the default look's hundreds of soft blobs, or the
// pixel-art look's few clumps shaded by a light, outlined, in few colours.
enum class TreeLook : std::int32_t { Default = 0, Pixel = 1 };

// The pixel look's outline: dark pixels around the silhouette. Selective:
// each in a dark, hue-shifted tone of the ramp of the part it borders, lighter
// along the lit edge; coloured: that dark tone all round; black: one
// near-black for every part; or none.
enum class OutlineKind : std::int32_t { Selective = 0, None = 1, Coloured = 2, Black = 3 };

// The pixel look's forms of a broad-leaved crown: a round crown, an
// irregular oak-like one, a tall column, a wide flat-topped umbrella, a
// weeping crown hanging in curtains, and an egg-shaped ovate crown (what
// the cone layout paints). Each suits some layouts: a tree draws its form
// among the style's forms that suit its layout.
enum class CrownForm : std::int32_t { Round = 0, Oak = 1, Column = 2, Umbrella = 3, Weeping = 4, Ovate = 5 };

struct LookEntry {
    TreeLook look;
    std::string_view name;
};

struct OutlineEntry {
    OutlineKind outline;
    std::string_view name;
};

struct CrownFormEntry {
    CrownForm form;
    std::string_view name;
    std::string_view looks;                 // for the docs and the style file's comment
    std::array<bool, 3> suits;              // by CrownLayout: scatter, disc, cone
};

struct LayoutEntry {
    CrownLayout layout;
    std::string_view name;
};

struct SizeClassEntry {
    std::int32_t sizeClass;
    std::string_view name;
};

struct PalettePartEntry {
    PalettePart part;
    std::string_view name;
};

struct BlobShapeEntry {
    BlobShape shape;
    std::string_view name;
    std::int32_t selectorValue;  // the blobShapeChoice that selects it
    std::int32_t extraDrawsPerBlob;
};

// A closed range of integers, or of reals drawn in [min, max).
struct IntRange {
    std::int32_t min = 0, max = 0;
    friend bool operator==(const IntRange&, const IntRange&) = default;
};
struct RealRange {
    double min = 0.0, max = 0.0;
    friend bool operator==(const RealRange&, const RealRange&) = default;
};

// One shape key of a species: a range its trees draw their own value from.
// Its name in the species' table of a style file ([species.NAME]), what it
// means, the bounds a range of it keeps to, whether its values are whole
// numbers, and its range in the built-in style.
struct ShapeKey {
    std::string_view key;
    std::string_view meaning;
    double low, high;
    bool whole;
    RealRange builtIn;
};

// A palette a species brings to the built-in style (a Palette named for the
// species alone): its name, the part it colours, its bands and any
// alternate set.
struct BuiltInPalette {
    std::string_view name;
    PalettePart part;
    std::array<Rgb, 3> bands;
    bool hasAlternate = false;
    std::array<Rgb, 3> alternateBands{};
    double alternateChance = 0.0;
};

// How a species' tree is drawn from its form in either look (species_painters.h).
struct SpeciesForm;

// A species: everything of it but its painting's arithmetic, which its form
// points to. Each row is defined in the species' own file.
struct SpeciesEntry {
    Species species;
    std::string_view name;
    std::string_view looks;  // what it looks like, for the help and the docs
    bool hasTrunk;           // a trunk shows between the crown and the ground
    std::span<const ShapeKey> shapeKeys;       // its [species.NAME] table in a style file
    std::span<const BuiltInPalette> palettes;  // its own in the built-in style
    // Its painters, draws and rules; none for the broadleaf, which the trunk
    // and crown painters paint (and pixel_shape.cpp in the pixel look).
    const SpeciesForm* form;
    // It keeps its leaves in winter, and its summer colours in spring and
    // autumn unless a season's palette names it.
    bool evergreen = false;
};

// The shape ranges a style gives every species' trees, key by key in the
// order of the species' shape keys: the built-in ranges unless a style file
// says otherwise.
class SpeciesShapes {
public:
    SpeciesShapes();
    const RealRange& Range(Species species, std::size_t key) const;
    void SetRange(Species species, std::size_t key, const RealRange& range);
    // The range of the species' key by that name, or null when it has none.
    const RealRange* Named(Species species, std::string_view key) const;
    friend bool operator==(const SpeciesShapes&, const SpeciesShapes&) = default;

private:
    std::vector<std::vector<RealRange>> ranges_;  // by the species' row in SpeciesTable
};

// Everything that shapes a tree's look, with the built-in values as defaults.
// Random choices draw over the "random..." lists, in their order; a pinned
// selector indexes the full table.
struct TreeStyle {
    std::string name = "built-in";
    std::vector<Palette> palettes;
    std::vector<std::int32_t> randomPalettes;       // indices into palettes
    std::vector<CrownLayout> randomLayouts;
    std::vector<std::int32_t> randomSizeClasses;
    // The species a cell draws from; a list of one makes no draw, which is
    // how every tree of the built-in style stays a broadleaf.
    std::vector<Species> randomSpecies{Species::Broadleaf};
    std::vector<Palette> speciesPalettes;  // palettes named for species or for the trunk
    std::vector<Palette> seasonPalettes;   // palettes of a season (Palette::season), for the variants
    Rgb snow{232, 238, 246};               // the snow of the winter variant, in the light
    SpeciesShapes shapes;

    // Trunk colour: green then red, each trunc(RandomReal(min, max)); blue fixed.
    RealRange trunkGreen{30.0, 50.0};
    RealRange trunkRed{60.0, 80.0};
    std::int32_t trunkBlue = 0;
    // Trunk half-width bounds as factors of the cell size (taken as 32-bit
    // reals), raised to at least halfWidthFloor and halfWidthMin + halfWidthGap.
    float halfWidthMinFactor = 0.05f;
    float halfWidthMaxFactor = 0.1f;
    std::int32_t halfWidthFloor = 3;
    std::int32_t halfWidthGap = 2;

    // The painting: the look, the pixel look's outline, and the direction the
    // light comes from in the picture (x to the right, y down; not normalised,
    // never both 0): upper left by default.
    TreeLook look = TreeLook::Default;
    OutlineKind outline = OutlineKind::Selective;
    // The pixel look's broad-leaved crown forms a tree draws from (among
    // those that suit its layout; all of them when none does).
    std::vector<CrownForm> randomCrownForms{CrownForm::Round, CrownForm::Oak, CrownForm::Column,
                                            CrownForm::Umbrella, CrownForm::Weeping, CrownForm::Ovate};
    std::array<double, 2> light{-1.0, -1.0};
    // How dark a tree's cast shadow is (--shadow): its alpha, 0 to 1.
    double shadowOpacity = 0.35;
    // Whether each tree stands on a contact shadow painted into the sheet
    // when --shadow does not say otherwise; unset, the look decides (see
    // StandsOnContactShadow).
    std::optional<bool> contactShadow;

    IntRange brightnessShift{-50, 50};
    IntRange blobJitter{-3, 4};  // in steps of blobJitterStep
    std::int32_t blobJitterStep = 8;

    friend bool operator==(const TreeStyle&, const TreeStyle&) = default;
};

// The style every run uses unless a style file replaces it.
const TreeStyle& BuiltInStyle();
std::shared_ptr<const TreeStyle> BuiltInStylePointer();

// Every species, broadleaf first, in the order of the help, the docs and
// the style files.
std::span<const SpeciesEntry> SpeciesTable();
std::span<const PalettePartEntry> PalettePartTable();
std::span<const SeasonEntry> SeasonTable();  // the seasons a palette may be for, None first
std::span<const LookEntry> LookTable();
std::span<const OutlineEntry> OutlineTable();
std::span<const CrownFormEntry> CrownFormTable();
std::span<const LayoutEntry> LayoutTable();
std::span<const SizeClassEntry> SizeClassTable();
std::span<const BlobShapeEntry> BlobShapeTable();

// Whether the style's trees stand on a contact shadow when --shadow does not
// say otherwise: as its contact_shadow key says, else for the pixel look
// only (its trees are drawn to stand on one; the default look's never had one).
bool StandsOnContactShadow(const TreeStyle& style);

// The value a selector pins, or nothing when the choice is left to each
// cell: a selector pins when it lies in 0 .. count - 1.
std::optional<std::int32_t> PinnedChoice(std::int32_t selector, std::size_t count);

std::string_view SpeciesName(Species species);
std::optional<Species> SpeciesNamed(std::string_view name);
const SpeciesEntry& SpeciesFor(Species species);
std::string_view PalettePartName(PalettePart part);
std::string_view SeasonName(Season season);
// Whether the style's trees may be of a species other than broadleaf: then
// the atlas formats whose names are identifiers name the species too.
bool HoldsOtherSpecies(const TreeStyle& style);

std::string_view LookName(TreeLook look);
std::optional<TreeLook> LookNamed(std::string_view name);
std::string_view OutlineName(OutlineKind outline);
std::string_view CrownFormName(CrownForm form);
std::string_view LayoutName(CrownLayout layout);
const BlobShapeEntry& BlobShapeFor(BlobShape shape);
// blobShapeChoice 1 selects the ellipse and 2 the tilted ellipse; every other
// value, the default -1 among them, keeps the circle.
BlobShape ResolveBlobShape(std::int32_t blobShapeChoice);

}  // namespace treesheet
