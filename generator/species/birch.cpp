// A birch: a tall, slender, pale trunk with dark marks, leaning a little and
// bending, under a light, airy crown of a few small clumps that hang off the
// trunk on alternate sides on thin twigs, with gaps between them. The trunk
// sways as a curve (stiff at the foot), each clump a little more than the
// trunk where it hangs.
// Its row of the species table, at the end, names it and gives its shape
// keys, its palettes, its painter in each look and its rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/species_painters.h"
#include "generator/tree_form.h"
#include "raster/degrees.h"

namespace treesheet {
namespace birch {
namespace {

// Draw slots.
constexpr std::size_t kHeightDraw = 0;
constexpr std::size_t kTrunkDraw = 1;
constexpr std::size_t kWidthDraw = 2;
constexpr std::size_t kLeanDraw = 3;
constexpr std::size_t kSideDraw = 4;
constexpr std::size_t kCountDraw = 5;
constexpr std::size_t kReachDraws = 6;   // 7 of them, one per clump
constexpr std::size_t kRadiusDraws = 13; // 7 of them
constexpr std::size_t kMarkDraw = 20;
constexpr std::size_t kMarkSideDraw = 21;
constexpr std::size_t kAlternateDraw = 22;
constexpr std::int32_t kMostClumps = 7;
static_assert(kRadiusDraws + kMostClumps <= kMarkDraw && kAlternateDraw < kSpeciesShapeDraws);

// Shape keys: their places in the row's shape keys.
constexpr std::size_t kTrunkKey = 0;
constexpr std::size_t kClumpsKey = 1;

// The default look's texture draws after the shape's.
constexpr std::uint64_t kTextureDraws = 4 * 150 + 2 * 12;

struct LeafClump {
    double x = 0, y = 0, rx = 0, ry = 0;
    double twigY = 0;  // where its twig leaves the trunk
    double alternate = 1;
};

struct Form {
    double trunkHalf = 0;
    double crownTop = 0, crownBottom = 0, width = 0;
    double lean = 0;      // the trunk's top, sideways from its foot
    double trunkTop = 0;  // where the trunk ends inside the crown
    std::vector<LeafClump> clumps;  // back to front: the top clump last
    double markSeed = 0, markSideSeed = 0;

    // The trunk's centre at height y: a curve leaning more towards the top.
    double TrunkX(double axis, double base, double y) const {
        const double t = std::clamp((base - y) / std::max(base - trunkTop, 1e-6), 0.0, 1.0);
        return axis + lean * t * t;
    }
};

Form FormOf(const SpeciesTree& tree, const TreeRoom& room, double trunkHalf, double fewestBare) {
    Form form;
    form.trunkHalf = trunkHalf;
    const double height = room.Height() * tree.SizeShare() * (0.94 + 0.06 * tree.draws[kHeightDraw]);
    const double bare = std::max(fewestBare, height * tree.DrawnReal(kTrunkKey, kTrunkDraw));
    form.crownTop = room.baseY - height;
    form.crownBottom = room.baseY - bare;
    const double crownHeight = form.crownBottom - form.crownTop;
    // Small cells draw the crown wider, so its clumps keep a few pixels each.
    const double widen = tree.cellSize < 24.0f ? 1.35 : (tree.cellSize < 40.0f ? 1.15 : 1.0);
    form.width = std::min(crownHeight * (0.74 + 0.2 * tree.draws[kWidthDraw]) * widen, 2.0 * room.HalfWidth());
    form.lean = (tree.draws[kLeanDraw] - 0.5) * 0.24 * form.width;
    form.trunkTop = form.crownTop + 0.22 * crownHeight;
    const std::int32_t count = std::clamp(tree.DrawnWhole(kClumpsKey, kCountDraw), 1, kMostClumps);
    // The clumps below the top one hang on alternate sides, lower ones larger.
    const double firstSide = tree.draws[kSideDraw] < 0.5 ? -1.0 : 1.0;
    const double lowest = room.axisX - 0.5 * form.width, highest = room.axisX + 0.5 * form.width;
    for (std::int32_t k = count - 1; k >= 0; --k) {
        const auto slot = static_cast<std::size_t>(k);
        LeafClump clump;
        clump.alternate = GoldenWalk(tree.draws[kAlternateDraw], k);
        if (k == 0) {
            clump.rx = form.width * (0.32 + 0.05 * tree.draws[kRadiusDraws]);
            clump.ry = std::min(clump.rx * 0.9, 0.4 * crownHeight);
            clump.y = form.crownTop + clump.ry;
            clump.x = form.TrunkX(room.axisX, room.baseY, clump.y);
            clump.twigY = clump.y + 0.5 * clump.ry;
        } else {
            const double v = count > 2 ? static_cast<double>(k - 1) / (count - 2) : 0.5;
            clump.rx = form.width * (0.28 + 0.07 * tree.draws[kRadiusDraws + slot]) * (0.9 + 0.2 * v);
            clump.ry = std::min(clump.rx * 0.85, 0.32 * crownHeight);
            clump.y = std::min(form.crownTop + crownHeight * (0.32 + 0.5 * v), form.crownBottom - clump.ry);
            const double side = (k % 2 == 1 ? firstSide : -firstSide);
            const double trunk = form.TrunkX(room.axisX, room.baseY, clump.y);
            clump.x = trunk + side * form.width * (0.18 + 0.1 * tree.draws[kReachDraws + slot]);
            clump.x = std::clamp(clump.x, lowest + clump.rx, highest - clump.rx);
            clump.twigY = clump.y + 0.6 * clump.ry;
        }
        form.clumps.push_back(clump);
    }
    form.markSeed = tree.draws[kMarkDraw];
    form.markSideSeed = tree.draws[kMarkSideDraw];
    return form;
}

// How many marks a bare trunk of the given length in pixels shows: one every
// four pixels or so, at least one.
std::int32_t MarkCount(double bare, std::int32_t most) {
    return std::clamp(static_cast<std::int32_t>(bare / 4.0), 1, most);
}

void PaintBirch(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room) {
    const double size = tree.cellSize;
    const Form form = FormOf(tree, room, std::max(0.6, size * 0.028), FewestBareRows(false));
    const double base = room.baseY;
    auto share = [&](double y) { return std::clamp((base - y) / std::max(room.Height(), 1.0), 0.0, 1.0); };
    auto trunkAt = [&](double y) { return form.TrunkX(room.axisX, base, y) + tree.swayAtTop * std::pow(share(y), 2.0); };
    auto clumpShift = [&](const LeafClump& clump) { return tree.swayAtTop * 1.15 * share(clump.y); };

    // Twigs, dark, from the trunk to each clump.
    canvas.Colour(canvas.wood[0], -60);
    for (const LeafClump& clump : form.clumps) {
        canvas.Bar(trunkAt(clump.twigY), clump.twigY, clump.x + clumpShift(clump), clump.y,
                   std::max(0.6, 0.5 * form.trunkHalf));
    }
    // The trunk: a chain of pale bars following its curve, and its foot.
    const std::int32_t pieces = 6;
    canvas.Colour(canvas.wood[2]);
    for (std::int32_t i = 0; i < pieces; ++i) {
        const double y0 = base - (base - form.trunkTop) * i / pieces;
        const double y1 = base - (base - form.trunkTop) * (i + 1) / pieces;
        const double half = form.trunkHalf * (1.0 - 0.35 * i / pieces);
        canvas.Bar(trunkAt(y0), y0 + (i == 0 ? 0.0 : 0.5 * half), trunkAt(y1), y1, 2.0 * half);
    }
    canvas.Colour(canvas.wood[1]);
    canvas.Oval(room.axisX, base - 0.2 * form.trunkHalf, 1.7 * form.trunkHalf, 0.6 * form.trunkHalf);

    // Dark marks across the bare trunk: the first few of the drawn ones, as
    // many as its length holds.
    const Rgb mark{std::min(canvas.wood[0].red, 60), std::min(canvas.wood[0].green, 56), std::min(canvas.wood[0].blue, 56)};
    const std::int32_t marks = MarkCount(base - form.crownBottom, 12);
    for (std::int32_t m = 0; m < 12; ++m) {
        const double v = canvas.random.RandomReal(0.08, 0.95);
        const double length = canvas.random.RandomReal(0.5, 1.0);
        if (m >= marks) continue;
        const double y = base - v * (base - form.crownBottom);
        const double x = trunkAt(y);
        const double side = GoldenWalk(form.markSideSeed, m) < 0.5 ? -1.0 : 1.0;
        canvas.Colour(mark);
        canvas.Bar(x + side * form.trunkHalf * (1.0 - length), y, x + side * form.trunkHalf * 1.05, y,
                   std::max(0.7, 0.45 * form.trunkHalf));
    }

    // The clumps: a small core each, then leaves scattered loosely about it,
    // lighter above and towards the light.
    for (const LeafClump& clump : form.clumps) {
        canvas.Colour(canvas.leaves[1]);
        canvas.Oval(clump.x + clumpShift(clump), clump.y, 0.62 * clump.rx, 0.62 * clump.ry);
    }
    const auto count = static_cast<std::int32_t>(form.clumps.size());
    for (std::uint64_t k = 0; k < (kTextureDraws - 2 * 12) / 4; ++k) {
        const double where = canvas.random.RandomReal(0.0, 1.0) * count;
        const double angle = canvas.random.RandomReal(0.0, 360.0);
        const double radius = std::max(0.7, size * canvas.random.RandomReal(0.014, 0.03));
        const std::int32_t lift = canvas.jitterStep * canvas.random.RandomInt(canvas.jitter.min, canvas.jitter.max);
        const auto index = std::min(static_cast<std::int32_t>(where), count - 1);
        const LeafClump& clump = form.clumps[static_cast<std::size_t>(index)];
        const double reach = std::sqrt(std::clamp(where - index, 0.0, 1.0));
        const double dx = std::cos(DegreesToRadians(angle)) * reach, dy = std::sin(DegreesToRadians(angle)) * reach;
        const double lit = -0.6 * dy + 0.4 * dx * tree.light.sideX;
        const std::size_t band = lit > 0.25 ? 2 : (lit > -0.3 ? 1 : 0);
        const bool alternate = canvas.hasAlternate && clump.alternate < canvas.alternateChance && band == 2;
        canvas.Colour(alternate ? canvas.alternate[2] : canvas.leaves[band], lift);
        canvas.Oval(clump.x + clumpShift(clump) + dx * clump.rx, clump.y + dy * clump.ry, radius, radius * 0.85);
    }
}

// A birch's clump as leaf masses in the pixel look: one from 16 px, and
// from 32 px a second, smaller one beside it, so a clump is a lumpy cluster
// rather than a ball; their rims bumped, their leaf marks following them,
// those towards the light in front.
void AddBirchMasses(const LeafClump& leaf, std::int32_t edge, const SpeciesTree& tree, float shift, FormRandom& random,
                    std::vector<FormMass>& masses, TreeForm& shape) {
    const std::int32_t lobes = edge >= 32 ? 2 : 1;
    for (std::int32_t k = 0; k < lobes; ++k) {
        FormMass mass;
        const float side = random.Unit() < 0.5 ? -1.0f : 1.0f;
        const float scale = k == 0 ? 1.0f : 0.62f;
        mass.rx = static_cast<float>(std::max(leaf.rx, 1.0)) * scale;
        mass.ry = static_cast<float>(std::max(leaf.ry, 1.0)) * scale;
        mass.cx = static_cast<float>(leaf.x) + (k == 0 ? 0.0f : side * 0.55f * static_cast<float>(leaf.rx));
        mass.cy = static_cast<float>(leaf.y) - (k == 0 ? 0.0f : 0.45f * static_cast<float>(leaf.ry));
        const float radius = std::sqrt(mass.rx * mass.ry);
        mass.bump = edge < 24 ? 0.0f : 0.1f;
        mass.bumpLobes = std::max<std::int32_t>(3, static_cast<std::int32_t>(std::lround(2.0f * 3.14159265f * radius / 4.5f)));
        mass.tufts = edge >= 32 ? static_cast<std::int32_t>(random.Unit() * 2.0) : 0;
        mass.seed = random.Word();
        mass.markSpacing = edge >= 24 && radius >= 3.0f ? 4.5f : 0.0f;
        mass.sway = {1.0f, 1.15f, static_cast<float>(leaf.y)};
        PlaceGlint(mass, edge, static_cast<float>(tree.light.x), static_cast<float>(tree.light.y));
        Clump clump;
        clump.centreX = mass.cx + shift;
        clump.centreY = mass.cy;
        clump.alternateDraw = static_cast<float>(leaf.alternate);
        clump.mass = true;
        const float towards = static_cast<float>((mass.cx - shape.anchorX) * tree.light.x) / std::max(radius * 3.0f, 1.0f) +
                              static_cast<float>(tree.light.y) * (k == 0 ? 0.0f : 0.5f);
        clump.depth = std::clamp(0.65f + 0.35f * towards, 0.4f, 1.0f);
        mass.clump = shape.AddClump(clump);
        masses.push_back(mass);
    }
}

// The birch as geometry in the pixel look: its pale trunk along its curve
// (its foot flared), dark marks across the bare part, twigs of a pixel's
// line out to its clumps, and the clumps.
TreeForm BirchForm(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    const std::int32_t trunkWidth = edge < 40 ? 2 : (edge < 72 ? 3 : static_cast<std::int32_t>(edge * 0.045));
    const auto centre = static_cast<std::int32_t>(std::floor(canvas.Shape().anchorX));
    const double axis = centre - trunkWidth / 2 + 0.5 * trunkWidth;
    const TreeRoom room = RoomOf(canvas, axis);
    const Form form = FormOf(tree, room, 0.5 * trunkWidth, FewestBareRows(canvas.Margin() > 1));
    const std::int32_t ground = canvas.Ground();
    const double base = room.baseY;
    FormRandom random(tree.draws, 0xB12Cu);
    TreeForm shape;
    shape.anchorX = static_cast<float>(axis);
    shape.anchorY = static_cast<float>(canvas.Shape().anchorY);
    FormTrunk trunk;
    trunk.footX = static_cast<float>(axis);
    trunk.footY = static_cast<float>(base);
    trunk.topY = static_cast<float>(form.trunkTop);
    trunk.halfFoot = trunk.halfTop = 0.5f * static_cast<float>(trunkWidth);
    trunk.lean = static_cast<float>(form.lean);
    trunk.curve = 2.0f;
    trunk.ground = ground;
    trunk.flare = 1.0f;
    trunk.flareRows = 1.0f;
    trunk.sway = {2.0f, 1.0f};
    shape.pieces.emplace_back(trunk);
    // Marks on the bare trunk: a dark dash from one side, every few rows.
    const auto bareTop = static_cast<std::int32_t>(std::ceil(form.crownBottom));
    const std::int32_t marks = MarkCount(ground - bareTop, 12);
    for (std::int32_t m = 0; m < marks; ++m) {
        FormBarkMark mark;
        mark.y = bareTop + 1 + static_cast<std::int32_t>(GoldenWalk(form.markSeed, m) * std::max(ground - bareTop - 2, 1));
        if (mark.y >= ground) continue;
        mark.fromLeft = GoldenWalk(form.markSideSeed, m) < 0.5;
        mark.length = std::max(1, trunkWidth / 2);
        shape.pieces.emplace_back(mark);
    }
    std::vector<FormMass> masses;
    // Below 32 px, where a crown is a few clumps of a few pixels, each tree
    // draws them in a little towards its trunk or not, so neighbours differ
    // in width.
    const double narrower = edge < 32 ? FormRandom(tree.draws, 0xB12Du).Between(0.78, 1.0) : 1.0;
    for (LeafClump leaf : form.clumps) {
        leaf.x = form.TrunkX(axis, base, leaf.y) + (leaf.x - form.TrunkX(axis, base, leaf.y)) * narrower;
        FormStick twig;
        twig.x0 = static_cast<float>(form.TrunkX(axis, base, leaf.twigY));
        twig.y0 = static_cast<float>(leaf.twigY);
        twig.x1 = static_cast<float>(leaf.x);
        twig.y1 = static_cast<float>(leaf.y);
        twig.hidden = true;
        twig.sway = {2.0f, 1.0f};
        shape.pieces.emplace_back(twig);
        AddBirchMasses(leaf, edge, tree, 0.0f, random, masses, shape);
    }
    std::stable_sort(masses.begin(), masses.end(), [&](const FormMass& a, const FormMass& b) {
        return shape.clumps[a.clump].depth < shape.clumps[b.clump].depth;
    });
    for (const FormMass& mass : masses) shape.pieces.emplace_back(mass);
    return shape;
}

void ShapeBirch(PixelCanvas& canvas, const SpeciesTree& tree) {
    RasteriseForm(BirchForm(canvas, tree), canvas, tree.swayAtTop);
    canvas.ShadeAsOne({TreePart::Crown}, 1.6f, 1.5f, canvas.Edge() >= 32 ? 0.35f : 0.5f);
}

// A range's bounds keep every tree inside its cell and recognisable.
constexpr ShapeKey kShapeKeys[] = {
    {"trunk", "The bare trunk's share of the tree's height.", 0.2, 0.6, false, {0.3, 0.42}},
    {"clumps", "How many clumps of leaves the crown has.", 2, 7, true, {3, 5}},
};

constexpr BuiltInPalette kPalettes[] = {
    {"birch-leaf", PalettePart::Crown, {{{62, 98, 34}, {108, 142, 50}, {156, 182, 76}}}},
    {"birch-bark", PalettePart::Trunk, {{{150, 148, 140}, {214, 212, 202}, {244, 242, 234}}}},
};

// Its painter in each look, its draws and its rules.
constexpr SpeciesForm kForm{kTextureDraws, PaintBirch, ShapeBirch, SpeciesRules{
    // A birch's leaves are light: its shift darkens them but a little, and
    // they stay darker than its pale bark.
    .darkestShift = -15,
    .leavesBelowBark = 0.18f,
}};

}  // namespace
}  // namespace birch

// Its row of the species table.
constinit const SpeciesEntry kBirchRow{Species::Birch, "birch",
                                       "a slender pale trunk with dark marks under a light, airy crown",
                                       true, birch::kShapeKeys, birch::kPalettes, &birch::kForm};

}  // namespace treesheet
