// The vocabulary of a tree's look as data: one table per style dimension
// (palette, layout, size class, blob shape) and the ranges the painters draw
// from. The command line, the help, the atlas and style files all read these
// tables, so a new palette is one more row.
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

// A crown palette: the base colour of each band (band 1, the lowest, first)
// before the blob's jitter and the cell's brightness shift. A palette may
// carry an alternate set that a blob takes with the given chance; the draw
// for it is made only for palettes that have one.
struct Palette {
    std::string name;
    std::array<Rgb, 3> bands;
    bool hasAlternate = false;
    std::array<Rgb, 3> alternateBands{};
    double alternateChance = 0.0;  // a blob takes the alternate when a unit draw is below it
    friend bool operator==(const Palette&, const Palette&) = default;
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

// The pixel look's outline: dark pixels around the silhouette, taken per
// part (crown or trunk) from that part's darkest tone; or none.
enum class OutlineKind : std::int32_t { Selective = 0, None = 1 };

struct LookEntry {
    TreeLook look;
    std::string_view name;
};

struct OutlineEntry {
    OutlineKind outline;
    std::string_view name;
};

struct LayoutEntry {
    CrownLayout layout;
    std::string_view name;
};

struct SizeClassEntry {
    std::int32_t sizeClass;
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

// Everything that shapes a tree's look, with the built-in values as defaults.
// Random choices draw over the "random..." lists, in their order; a pinned
// selector indexes the full table.
struct TreeStyle {
    std::string name = "built-in";
    std::vector<Palette> palettes;
    std::vector<std::int32_t> randomPalettes;       // indices into palettes
    std::vector<CrownLayout> randomLayouts;
    std::vector<std::int32_t> randomSizeClasses;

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
    std::array<double, 2> light{-1.0, -1.0};
    // How dark a tree's cast shadow is (--shadow): its alpha, 0 to 1.
    double shadowOpacity = 0.35;

    IntRange brightnessShift{-50, 50};
    IntRange blobJitter{-3, 4};  // in steps of blobJitterStep
    std::int32_t blobJitterStep = 8;

    friend bool operator==(const TreeStyle&, const TreeStyle&) = default;
};

// The style every run uses unless a style file replaces it.
const TreeStyle& BuiltInStyle();
std::shared_ptr<const TreeStyle> BuiltInStylePointer();

std::span<const LookEntry> LookTable();
std::span<const OutlineEntry> OutlineTable();
std::span<const LayoutEntry> LayoutTable();
std::span<const SizeClassEntry> SizeClassTable();
std::span<const BlobShapeEntry> BlobShapeTable();

// The value a selector pins, or nothing when the choice is left to each
// cell: a selector pins when it lies in 0 .. count - 1.
std::optional<std::int32_t> PinnedChoice(std::int32_t selector, std::size_t count);

std::string_view LookName(TreeLook look);
std::optional<TreeLook> LookNamed(std::string_view name);
std::string_view OutlineName(OutlineKind outline);
std::string_view LayoutName(CrownLayout layout);
const BlobShapeEntry& BlobShapeFor(BlobShape shape);
// blobShapeChoice 1 selects the ellipse and 2 the tilted ellipse; every other
// value, the default -1 among them, keeps the circle.
BlobShape ResolveBlobShape(std::int32_t blobShapeChoice);

}  // namespace treesheet
