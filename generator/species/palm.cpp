// A palm: a tall trunk curving towards its lean, ringed where the cell is
// large enough to show rings, with fronds spreading from its top: each frond
// an arc rising from the top and drooping towards its tip, thickest in its
// middle. The trunk sways as a curve stiff at the foot; the fronds ride on
// its top, their tips swinging further.
// Its row of the species table, at the end, names it and gives its shape
// keys, its palettes, its painter in each look and its rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/species_painters.h"
#include "generator/tree_form.h"
#include "raster/degrees.h"

namespace treesheet {
namespace palm {
namespace {

// Draw slots.
constexpr std::size_t kHeightDraw = 0;
constexpr std::size_t kLeanDraw = 1;
constexpr std::size_t kCountDraw = 2;
constexpr std::size_t kAngleDraws = 3;   // 9 of them, one per frond
constexpr std::size_t kLengthDraws = 12; // 9 of them
constexpr std::size_t kDroopDraw = 21;
constexpr std::size_t kRingDraw = 22;
constexpr std::int32_t kMostFronds = 9;
static_assert(kLengthDraws + kMostFronds <= kDroopDraw && kRingDraw < kSpeciesShapeDraws);

// Shape keys: their places in the row's shape keys.
constexpr std::size_t kLeanKey = 0;
constexpr std::size_t kFrondsKey = 1;

// The default look's texture draws after the shape's.
constexpr std::uint64_t kTextureDraws = 4 * 140;

struct Frond {
    double angle = 0;  // from the top, in radians above the horizontal to the right
    double length = 0, droop = 0;
    // The point a share s (0 .. 1) along the frond, from the top (tx, ty).
    double X(double tx, double s) const { return tx + length * s * std::cos(angle); }
    double Y(double ty, double s) const { return ty - length * (s * std::sin(angle) - droop * s * s); }
};

struct Form {
    double trunkHalf = 0;
    double trunkTop = 0;  // the top's height, where the fronds spring
    double lean = 0;      // the top, sideways from the foot
    double frondHalf = 0; // half a frond's width at its widest
    std::vector<Frond> fronds;  // back to front: the upright fronds last
    double ringSeed = 0;

    // The trunk's centre a share t (0 at the foot, 1 at the top) up.
    double TrunkX(double axis, double t) const { return axis + lean * std::pow(t, 1.7); }
    double TrunkY(double base, double t) const { return base - t * (base - trunkTop); }
};

Form FormOf(const SpeciesTree& tree, const TreeRoom& room, double trunkHalf, double frondHalf, std::int32_t most) {
    Form form;
    form.trunkHalf = trunkHalf;
    form.frondHalf = frondHalf;
    const double height = room.Height() * tree.SizeShare() * (0.95 + 0.05 * tree.draws[kHeightDraw]);
    const double halfRoom = room.HalfWidth();
    form.lean = std::clamp(tree.DrawnReal(kLeanKey, kLeanDraw) * height, -0.35 * halfRoom, 0.35 * halfRoom);
    const std::int32_t count = std::clamp(tree.DrawnWhole(kFrondsKey, kCountDraw), 1, most);
    const double droop = 0.75 + 0.4 * tree.draws[kDroopDraw];
    // Spread over the upper half circle, each frond nudged off its even place.
    for (std::int32_t k = 0; k < count; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        Frond frond;
        const double even = 180.0 * (k + 0.5) / count;
        frond.angle = DegreesToRadians(even + (tree.draws[kAngleDraws + slot] - 0.5) * 0.7 * 180.0 / count);
        frond.length = height * (0.38 + 0.12 * tree.draws[kLengthDraws + slot]) * (room.Height() < 20.0 ? 0.78 : 1.0);
        // Flatter fronds droop more; upright ones hardly.
        frond.droop = droop * (0.55 + 0.45 * std::cos(frond.angle) * std::cos(frond.angle));
        form.fronds.push_back(frond);
    }
    // Each frond keeps within the room sideways: shortened if it would reach past it.
    const double top = room.axisX + form.lean;
    for (Frond& frond : form.fronds) {
        const double across = std::abs(std::cos(frond.angle));
        const double side = std::cos(frond.angle) >= 0.0 ? room.right - top : top - room.left;
        if (across * frond.length > side) frond.length = side / std::max(across, 1e-6);
    }
    // The top lies as far below the tree's top as the highest frond rises
    // above it: an arc's highest point is sin^2 / (4 droop) of its length up.
    double rise = 0.0;
    for (const Frond& frond : form.fronds) {
        const double s = std::min(1.0, std::sin(frond.angle) / (2.0 * frond.droop));
        rise = std::max(rise, frond.length * (s * std::sin(frond.angle) - frond.droop * s * s));
    }
    form.trunkTop = room.baseY - height + rise;
    // No frond hangs lower than 30 % of the trunk down from the top (less
    // its own width), so the trunk shows over most of the tree's height.
    const double lowest = std::max(0.0, (room.Height() < 20.0 ? 0.2 : 0.3) * (room.baseY - form.trunkTop) - frondHalf);
    for (Frond& frond : form.fronds) {
        const double sag = frond.length * (frond.droop - std::sin(frond.angle));
        if (sag > lowest) frond.droop = std::sin(frond.angle) + lowest / std::max(frond.length, 1e-6);
    }
    // Upright fronds in front: sort by how high they point, flattest first.
    std::stable_sort(form.fronds.begin(), form.fronds.end(),
                     [](const Frond& a, const Frond& b) { return std::sin(a.angle) < std::sin(b.angle); });
    form.ringSeed = tree.draws[kRingDraw];
    return form;
}

// A frond's half-width a share s along it: narrow where it springs, widest
// before its middle, tapering to a point.
double FrondHalfAt(double widest, double s) { return widest * std::sin(3.14159265358979 * (0.12 + 0.88 * s)) * (1.0 - 0.45 * s); }

// Small cells hold few fronds, or they run together into a cap.
std::int32_t FrondsHeld(double edge) { return edge < 24.0 ? 4 : (edge < 32.0 ? 5 : kMostFronds); }

void PaintPalm(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room) {
    const double size = tree.cellSize;
    const Form form = FormOf(tree, room, std::max(1.0, size * 0.04), std::max(0.8, size * 0.028), FrondsHeld(size));
    const double base = room.baseY;
    auto share = [&](double y) { return std::clamp((base - y) / std::max(room.Height(), 1.0), 0.0, 1.0); };
    auto sway = [&](double y, double bend) { return tree.swayAtTop * std::pow(share(y), bend); };

    // The trunk: a chain of bars along its curve, a little narrower towards
    // the top, its side away from the light in shadow; from 24 pixels up, a
    // ring (a flat oval turned along the trunk) in a darker shade at every
    // other link.
    const double length = base - form.trunkTop;
    const auto pieces = std::max<std::int32_t>(4, static_cast<std::int32_t>(length / (1.4 * form.trunkHalf)));
    for (std::int32_t i = 0; i < pieces; ++i) {
        const double t0 = static_cast<double>(i) / pieces, t1 = static_cast<double>(i + 1) / pieces;
        const double y0 = form.TrunkY(base, t0), y1 = form.TrunkY(base, t1);
        const double x0 = form.TrunkX(room.axisX, t0) + sway(y0, 2.0), x1 = form.TrunkX(room.axisX, t1) + sway(y1, 2.0);
        const double half = form.trunkHalf * (1.0 - 0.2 * t0);
        canvas.Colour(canvas.wood[2]);
        canvas.Bar(x0, y0 + (i == 0 ? 0.0 : 0.3 * half), x1, y1 - 0.3 * half, 2.0 * half);
        canvas.Colour(canvas.wood[1]);
        canvas.SideOfBar(x0, y0 + (i == 0 ? 0.0 : 0.3 * half), x1, y1 - 0.3 * half, 2.0 * half, -tree.light.x,
                         -tree.light.y, 0.5);
        if (size >= 24.0 && i % 2 == 1) {
            canvas.Colour(canvas.wood[1]);
            const double degrees = Atan2Deg(y1 - y0, x1 - x0);
            canvas.Oval(0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * std::hypot(x1 - x0, y1 - y0), half, degrees);
        }
    }
    canvas.Colour(canvas.wood[0]);
    canvas.Oval(room.axisX, base - 0.3 * form.trunkHalf, 1.6 * form.trunkHalf, 0.7 * form.trunkHalf);

    const double topX = form.TrunkX(room.axisX, 1.0) + sway(form.trunkTop, 2.0);
    const double topY = form.trunkTop;
    // Coconuts under the top.
    canvas.Colour(canvas.wood[0], -30);
    for (double side : {-0.7, 0.6}) canvas.Oval(topX + side * form.trunkHalf, topY + 0.9 * form.trunkHalf, 0.75 * form.trunkHalf, 0.75 * form.trunkHalf);

    // Each frond a chain of ovals along its arc, flattest fronds first; the
    // tips swing further than the top. A frond pointing up or to the
    // light's side is lit.
    auto lit = [&](const Frond& frond) { return std::sin(frond.angle) + 0.5 * std::cos(frond.angle) * tree.light.sideX; };
    const double step = std::max(0.8, 0.9 * form.frondHalf);
    for (const Frond& frond : form.fronds) {
        const auto links = std::max<std::int32_t>(5, static_cast<std::int32_t>(frond.length / step));
        canvas.Colour(canvas.leaves[lit(frond) > 0.6 ? 2 : 1]);
        for (std::int32_t i = 0; i < links; ++i) {
            const double s0 = static_cast<double>(i) / links, s1 = static_cast<double>(i + 1) / links;
            const double lift = tree.swayAtTop * 0.4;
            const double x0 = frond.X(topX, s0) + lift * s0, x1 = frond.X(topX, s1) + lift * s1;
            const double y0 = frond.Y(topY, s0), y1 = frond.Y(topY, s1);
            const double degrees = Atan2Deg(y1 - y0, x1 - x0);
            canvas.Oval(0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * std::hypot(x1 - x0, y1 - y0) + 0.3 * step,
                        std::max(0.45, FrondHalfAt(form.frondHalf, 0.5 * (s0 + s1))), degrees);
        }
    }
    // Leaflets hanging from the fronds' undersides, in shadow, and tufts on
    // their tops, lit as their frond is.
    const auto count = static_cast<std::int32_t>(form.fronds.size());
    for (std::uint64_t k = 0; k < kTextureDraws / 4; ++k) {
        const double where = canvas.random.RandomReal(0.0, 1.0) * count;
        const double side = canvas.random.RandomReal(-1.0, 1.0);
        const double reach = canvas.random.RandomReal(0.6, 1.4);
        const std::int32_t lift = canvas.jitterStep * canvas.random.RandomInt(canvas.jitter.min, canvas.jitter.max);
        const auto index = std::min(static_cast<std::int32_t>(where), count - 1);
        const Frond& frond = form.fronds[static_cast<std::size_t>(index)];
        const double s = 0.15 + 0.85 * std::clamp(where - index, 0.0, 1.0);
        const double x = frond.X(topX, s) + tree.swayAtTop * 0.4 * s, y = frond.Y(topY, s);
        const double dx = frond.X(topX, s + 0.01) - frond.X(topX, s), dy = frond.Y(topY, s + 0.01) - frond.Y(topY, s);
        const double along = std::atan2(dy, dx);
        // A leaflet leans back along the frond and down, on either side.
        const double leaflet = along + (side >= 0.0 ? 1.0 : -1.0) * (dx >= 0.0 ? 1.0 : -1.0) * 1.0;
        const double half = FrondHalfAt(form.frondHalf, s) * reach;
        canvas.Colour(canvas.leaves[side >= 0.0 ? 0 : (lit(frond) > 0.5 ? 2 : 1)], lift);
        canvas.Oval(x + std::cos(leaflet) * half, y + std::sin(leaflet) * half, std::max(0.6, half), std::max(0.4, 0.35 * half),
                    RadiansToDegrees(leaflet));
    }
}

// The palm as geometry in the pixel look: its curved, ringed trunk, its
// coconuts under the top from 24 px, and its fronds, drooping a little more
// than the default look's so they hang apart with gaps between them, each a
// clump of its own, with leaflets hanging from it from 32 px.
TreeForm PalmForm(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    const std::int32_t trunkWidth = edge < 32 ? 2 : (edge < 56 ? 3 : static_cast<std::int32_t>(edge * 0.06));
    const auto centre = static_cast<std::int32_t>(std::floor(canvas.Shape().anchorX));
    const double axis = centre - trunkWidth / 2 + 0.5 * trunkWidth;
    const TreeRoom room = RoomOf(canvas, axis);
    // Below 32 px a frond is a line a pixel or so across, drooping into an
    // arc: wider ones close into a cap that reads as a parasol or a hat.
    const double frondHalf = edge < 24 ? 0.5 : (edge < 32 ? 0.62 : (edge < 40 ? 0.8 : std::max(0.9, edge * 0.028)));
    // Fewer fronds than the default look's soft ones, so each hangs apart.
    const Form form = FormOf(tree, room, 0.5 * trunkWidth, frondHalf,
                             std::min(FrondsHeld(edge), edge < 32 ? 5 : (edge < 48 ? 6 : 7)));
    TreeForm shape;
    shape.anchorX = static_cast<float>(axis);
    shape.anchorY = static_cast<float>(canvas.Shape().anchorY);

    FormTrunk trunk;
    trunk.footX = static_cast<float>(axis);
    trunk.footY = shape.anchorY;
    trunk.topY = static_cast<float>(form.trunkTop);
    trunk.halfFoot = 0.5f * static_cast<float>(trunkWidth);
    // A pixel narrower towards the top where the trunk is wide enough to taper.
    trunk.halfTop = trunk.halfFoot - (trunkWidth >= 3 ? 0.5f : 0.0f);
    trunk.lean = static_cast<float>(form.lean);
    trunk.curve = 1.7f;
    trunk.ground = canvas.Ground();
    trunk.flare = 1.0f;
    trunk.flareRows = edge >= 32 ? 2.0f : 1.0f;
    trunk.ringEvery = edge < 24 ? 0 : (edge < 48 ? 3 : 4);
    trunk.ringPhase = static_cast<std::int32_t>(form.ringSeed * std::max(trunk.ringEvery, 1));
    trunk.sway = {2.0f, 1.0f};
    shape.pieces.emplace_back(trunk);

    const float topX = static_cast<float>(form.TrunkX(axis, 1.0)), topY = trunk.topY;
    const SwayFollow top{2.0f, 1.0f, topY};
    if (edge >= 24) {
        const float r = edge >= 48 ? 1.5f : 1.0f;
        for (float side : {-1.0f, 1.0f}) {
            FormMass nut;
            nut.cx = topX + side * 0.5f * static_cast<float>(trunkWidth);
            nut.cy = topY + 1.0f + r;
            nut.rx = nut.ry = r;
            nut.part = TreePart::Mark;
            nut.sway = top;
            shape.pieces.emplace_back(nut);
        }
    }
    const auto count = static_cast<std::int32_t>(form.fronds.size());
    for (std::int32_t k = 0; k < count; ++k) {
        const Frond& frond = form.fronds[static_cast<std::size_t>(k)];
        FormFrond leaf;
        leaf.x = topX;
        leaf.y = topY;
        leaf.angle = static_cast<float>(frond.angle);
        // Below 20 px the fronds reach further and hang more, arcs of three or four pixels out of the top.
        leaf.length = static_cast<float>(frond.length * (edge < 20 ? 1.2 : 1.0));
        leaf.droop = static_cast<float>(frond.droop * (edge < 24 ? 1.1 : (edge < 32 ? 1.45 : 1.1)));
        leaf.half = static_cast<float>(frondHalf);
        leaf.leafletStep = edge >= 44 ? 2.5f : 0.0f;
        leaf.sway = top;
        Clump clump;
        clump.centreX = leaf.X(0.5f);
        clump.centreY = leaf.Y(0.5f);
        // The upright fronds, last, lie in front.
        clump.depth = 0.5f + 0.5f * static_cast<float>(k + 1) / static_cast<float>(count);
        leaf.clump = shape.AddClump(clump);
        shape.pieces.emplace_back(leaf);
    }
    return shape;
}

void ShapePalm(PixelCanvas& canvas, const SpeciesTree& tree) {
    RasteriseForm(PalmForm(canvas, tree), canvas, tree.swayAtTop);
    // A frond is a few pixels across: the crown's dome leads its shading.
    const std::int32_t edge = canvas.Edge();
    canvas.ShadeAsOne({TreePart::Frond}, 2.2f, 1.8f, edge < 24 ? 1.0f : (edge < 32 ? 0.8f : 0.7f));
}

// A range's bounds keep every tree inside its cell and recognisable.
constexpr ShapeKey kShapeKeys[] = {
    {"lean", "How far the top leans sideways, as a share of the height (below 0: to the left).", -0.4, 0.4, false, {-0.22, 0.22}},
    {"fronds", "How many fronds spread from the top.", 3, 9, true, {5, 7}},
};

constexpr BuiltInPalette kPalettes[] = {
    {"palm-frond", PalettePart::Crown, {{{34, 86, 30}, {68, 132, 44}, {122, 174, 64}}}},
    {"palm-trunk", PalettePart::Trunk, {{{112, 86, 56}, {162, 130, 86}, {200, 170, 120}}}},
};

// Its painter in each look, its draws and its rules.
constexpr SpeciesForm kForm{kTextureDraws, PaintPalm, ShapePalm, {}};

}  // namespace
}  // namespace palm

// Its row of the species table.
constinit const SpeciesEntry kPalmRow{Species::Palm, "palm",
                                      "a tall, curved, ringed trunk with fronds spreading from its top",
                                      true, palm::kShapeKeys, palm::kPalettes, &palm::kForm,
                                      /*evergreen=*/ true};

}  // namespace treesheet
