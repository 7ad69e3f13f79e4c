// A dead tree: a bare, leaning trunk that forks into a few main limbs, each
// forking again into thinner twigs (more forks in larger cells), and a
// leader that carries on up, often snapped short. No leaves. Dead wood is
// stiff: it sways less than a living tree, as one piece bending at the foot.
// Its row of the species table, at the end, names it and gives its shape
// keys, its palettes, its painter in each look and its rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/species_painters.h"
#include "generator/tree_form.h"
#include "raster/degrees.h"

namespace treesheet {
namespace dead_tree {
namespace {

// Draw slots.
constexpr std::size_t kHeightDraw = 0;
constexpr std::size_t kForkDraw = 1;
constexpr std::size_t kLeanDraw = 2;
constexpr std::size_t kCountDraw = 3;
constexpr std::size_t kAngleDraws = 4;   // 6 of them, one per limb
constexpr std::size_t kLengthDraws = 10; // 6 of them
constexpr std::size_t kLeaderDraw = 16;
constexpr std::size_t kTwigDraw = 17;
constexpr std::int32_t kMostLimbs = 6;
static_assert(kLengthDraws + kMostLimbs <= kLeaderDraw && kTwigDraw < kSpeciesShapeDraws);

// Shape keys: their places in the row's shape keys.
constexpr std::size_t kLimbsKey = 0;

// The default look's texture draws after the shape's.
constexpr std::uint64_t kTextureDraws = 3 * 30;

// How much less than a living tree dead wood sways.
constexpr double kStiffness = 0.6;

struct Branch {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double half0 = 0, half1 = 0;  // half-widths at its start and end
};

struct Form {
    std::vector<Branch> branches;  // the trunk first, then limbs, then twigs
};

// Keeps a branch's end inside the room by shortening it along its direction.
void KeepInside(const TreeRoom& room, Branch& branch) {
    double scale = 1.0;
    const double dx = branch.x1 - branch.x0, dy = branch.y1 - branch.y0;
    if (branch.x1 < room.left && dx < 0.0) scale = std::min(scale, (room.left - branch.x0) / dx);
    if (branch.x1 > room.right && dx > 0.0) scale = std::min(scale, (room.right - branch.x0) / dx);
    if (branch.y1 < room.topY && dy < 0.0) scale = std::min(scale, (room.topY - branch.y0) / dy);
    scale = std::max(scale, 0.0);
    branch.x1 = branch.x0 + dx * scale;
    branch.y1 = branch.y0 + dy * scale;
}

// Adds a branch from (x, y) going angle (radians from straight up,
// clockwise) for length, and its forks, depth levels deep: from about half
// way along, the branch carries on bending a little outwards and a side
// branch reaches up towards the vertical, so forks open as a Y. Unit
// values for the forks come from a golden-ratio walk from seed.
// spread widens every fork and limb's angle (the pixel look's limbs spread
// further, so a bare crown stays open); 1 keeps them.
void Grow(Form& form, const TreeRoom& room, double x, double y, double angle, double length, double half, double twigHalf,
          std::int32_t depth, double seed, std::int32_t& walk, double spread = 1.0) {
    // No branch grows flatter than 30 degrees above the horizontal: dead
    // wood reaches up, and flat twigs would run together along a row.
    angle = std::clamp(angle, DegreesToRadians(-60.0), DegreesToRadians(60.0));
    Branch branch{x, y, x + length * std::sin(angle), y - length * std::cos(angle), half, std::max(twigHalf, 0.7 * half)};
    KeepInside(room, branch);
    form.branches.push_back(branch);
    if (depth <= 0) return;
    auto next = [&] { return GoldenWalk(seed, walk++); };
    const double fork = 0.45 + 0.15 * next();
    const double fx = branch.x0 + (branch.x1 - branch.x0) * fork, fy = branch.y0 + (branch.y1 - branch.y0) * fork;
    const double forkHalf = std::max(twigHalf, branch.half0 + (branch.half1 - branch.half0) * fork);
    const double outwards = angle >= 0.0 ? 1.0 : -1.0;
    const double bend = DegreesToRadians(6.0 + 10.0 * next()) * spread;
    const double reach = DegreesToRadians(35.0 + 15.0 * next()) * spread;
    Grow(form, room, fx, fy, angle + outwards * bend, length * (0.55 + 0.2 * next()), std::max(twigHalf, 0.7 * forkHalf),
         twigHalf, depth - 1, seed, walk, spread);
    Grow(form, room, fx, fy, angle - outwards * reach, length * (0.45 + 0.2 * next()), std::max(twigHalf, 0.55 * forkHalf),
         twigHalf, depth - 1, seed, walk, spread);
}

// trunkHalf: half the trunk's width at its foot; twigHalf: half the thinnest twig's.
Form FormOf(const SpeciesTree& tree, const TreeRoom& room, double trunkHalf, double twigHalf, std::int32_t depth,
            double spread = 1.0) {
    Form form;
    const double height = room.Height() * tree.SizeShare() * (0.93 + 0.07 * tree.draws[kHeightDraw]);
    const double trunkHeight = height * (0.36 + 0.12 * tree.draws[kForkDraw]);
    const double lean = (tree.draws[kLeanDraw] - 0.5) * 0.16 * height;
    const double forkX = room.axisX + lean, forkY = room.baseY - trunkHeight;
    form.branches.push_back({room.axisX, room.baseY, forkX, forkY, trunkHalf, std::max(twigHalf, 0.75 * trunkHalf)});
    const double seed = tree.draws[kTwigDraw];
    std::int32_t walk = 0;
    // The leader carries the trunk on up, tapering; a short one is a snapped top.
    const std::int32_t count = std::clamp(tree.DrawnWhole(kLimbsKey, kCountDraw), 1, room.Height() < 20.0 ? 3 : kMostLimbs);
    // Among many limbs in a small cell the leader is a snapped stump, or they crowd it.
    const double leaderShare = count >= 3 && room.Height() < 40.0 ? 0.2 + 0.2 * tree.draws[kLeaderDraw]
                                                                  : 0.25 + 0.55 * tree.draws[kLeaderDraw];
    const double leaderLength = (height - trunkHeight) * leaderShare;
    const double leaderAngle = 1.5 * lean / height;
    Branch leader{forkX, forkY, forkX + leaderLength * std::sin(leaderAngle), forkY - leaderLength * std::cos(leaderAngle),
                  std::max(twigHalf, 0.75 * trunkHalf), twigHalf};
    KeepInside(room, leader);
    form.branches.push_back(leader);
    // Main limbs leave the trunk and the leader at heights spread over the
    // upper trunk, on alternate sides, each reaching up and out at its own angle.
    // Small cells hold three limbs at most (above), and steeper, or they run together.
    const bool small = room.Height() < 20.0;
    const double firstSide = tree.draws[kLeaderDraw] * 7.0 - std::floor(tree.draws[kLeaderDraw] * 7.0) < 0.5 ? -1.0 : 1.0;
    for (std::int32_t k = 0; k < count; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const double side = k % 2 == 0 ? firstSide : -firstSide;
        const double along = count == 1 ? 0.0 : static_cast<double>(k) / (count - 1);
        // From two thirds up the trunk to a third up the leader.
        const double rise = -0.35 + 0.6 * along;
        const double x = rise <= 0.0 ? forkX + lean * rise : leader.x0 + (leader.x1 - leader.x0) * rise;
        const double y = rise <= 0.0 ? forkY - trunkHeight * rise : leader.y0 + (leader.y1 - leader.y0) * rise;
        const double angle = DegreesToRadians(side * (small ? 22.0 + 24.0 * tree.draws[kAngleDraws + slot]
                                                            : 28.0 + 30.0 * tree.draws[kAngleDraws + slot])) * spread;
        const double length = height * (0.3 + 0.16 * tree.draws[kLengthDraws + slot]);
        const double half = std::max(twigHalf, (0.42 - 0.12 * along) * trunkHalf);
        Grow(form, room, x, y, angle, length, half, twigHalf, depth, seed, walk, spread);
    }
    return form;
}

// How many times the limbs fork: more in larger cells, none in the smallest.
std::int32_t ForkDepth(std::int32_t edge) { return edge < 28 ? 0 : (edge < 72 ? 1 : (edge < 128 ? 2 : 3)); }

void PaintDeadTree(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room) {
    const double size = tree.cellSize;
    const std::int32_t depth = ForkDepth(static_cast<std::int32_t>(size));
    const Form form = FormOf(tree, room, std::max(0.8, size * 0.045), std::max(0.4, size * 0.009), depth);
    const double base = room.baseY;
    auto shift = [&](double y) {
        return tree.swayAtTop * kStiffness * std::clamp((base - y) / std::max(room.Height(), 1.0), 0.0, 1.0);
    };

    // The foot, then every branch as a tapering pair of bars, darker the
    // thicker it is: the trunk lit along its side towards the light, and a
    // limb reaching out to the light's side lit too (along that side when it
    // is thick, all over when it is a twig).
    canvas.Colour(canvas.wood[0]);
    canvas.Oval(room.axisX, base - 0.2 * form.branches.front().half0, 1.8 * form.branches.front().half0,
                0.7 * form.branches.front().half0);
    for (std::size_t k = 0; k < form.branches.size(); ++k) {
        const Branch& b = form.branches[k];
        const bool thick = k == 0 || b.half0 > 1.2 * form.branches.back().half0;
        const bool towards = (b.x1 - b.x0) * tree.light.sideX > 0.0;
        canvas.Colour(canvas.wood[thick || !towards ? 1 : 2]);
        const double mx = 0.5 * (b.x0 + b.x1), my = 0.5 * (b.y0 + b.y1);
        canvas.Bar(b.x0 + shift(b.y0), b.y0, mx + shift(my), my, 2.0 * b.half0);
        canvas.Bar(mx + shift(my), my, b.x1 + shift(b.y1), b.y1, b.half0 + b.half1);
        if (!thick || !(k == 0 || towards)) continue;
        canvas.Colour(canvas.wood[2]);
        canvas.SideOfBar(b.x0 + shift(b.y0), b.y0, mx + shift(my), my, 2.0 * b.half0, tree.light.x, tree.light.y, 0.35);
        canvas.SideOfBar(mx + shift(my), my, b.x1 + shift(b.y1), b.y1, b.half0 + b.half1, tree.light.x, tree.light.y,
                         0.35);
    }
    // Cracks and knots along the wood: dark flecks on the trunk and limbs.
    for (std::uint64_t k = 0; k < kTextureDraws / 3; ++k) {
        const double where = canvas.random.RandomReal(0.0, 1.0);
        const double along = canvas.random.RandomReal(0.1, 0.9);
        const std::int32_t lift = canvas.jitterStep * canvas.random.RandomInt(canvas.jitter.min, canvas.jitter.max);
        // Mostly on the trunk, the rest on the thicker limbs.
        const auto limbs = static_cast<double>(std::min<std::size_t>(form.branches.size() - 1, 4));
        const std::size_t index = where < 0.5 ? 0 : 1 + static_cast<std::size_t>((where - 0.5) * 2.0 * limbs);
        const Branch& b = form.branches[std::min(index, form.branches.size() - 1)];
        const double x = b.x0 + (b.x1 - b.x0) * along, y = b.y0 + (b.y1 - b.y0) * along;
        const double half = b.half0 + (b.half1 - b.half0) * along;
        if (half < 0.9) continue;
        canvas.Colour(canvas.wood[0], lift);
        canvas.Oval(x + shift(y), y, 0.3 * half, 0.5 * half, Atan2Deg(b.y1 - b.y0, b.x1 - b.x0));
    }
}

// Adds a pixel look limb from (x, y) at angle (radians from straight up,
// clockwise) for length, kept inside the room, and below depth its fork: at
// 40 to 60 % along, one twig spreading outwards from it by 28 to 45 degrees,
// shorter than the limb's rest, so the limb and its twig end apart (a fork
// of even prongs at a tip reads as a rake or a hand), and where the cell has
// room (inward) a second, shorter one further along, leaning the other way.
// Unit values from random.
void GrowPixel(std::vector<FormStick>& limbs, std::vector<FormStick>& twigs, const TreeRoom& room, double x, double y,
               double angle, double length, std::int32_t depth, bool inward, FormRandom& random) {
    angle = std::clamp(angle, DegreesToRadians(-68.0), DegreesToRadians(68.0));
    Branch branch{x, y, x + length * std::sin(angle), y - length * std::cos(angle), 0.5, 0.5};
    KeepInside(room, branch);
    // A twig the cell's side cuts to a stub is left out: stubs beside a
    // limb's tip, both cut at the side, read as a claw.
    const bool twig = &limbs == &twigs;
    if (twig && std::hypot(branch.x1 - branch.x0, branch.y1 - branch.y0) < 0.5 * length) return;
    FormStick limb;
    limb.x0 = static_cast<float>(branch.x0);
    limb.y0 = static_cast<float>(branch.y0);
    limb.x1 = static_cast<float>(branch.x1);
    limb.y1 = static_cast<float>(branch.y1);
    limbs.push_back(limb);
    if (depth <= 0 || length < 8.0) return;
    const double fork = random.Between(0.4, 0.6);
    const double fx = branch.x0 + (branch.x1 - branch.x0) * fork, fy = branch.y0 + (branch.y1 - branch.y0) * fork;
    const double rest = length * (1.0 - fork);
    const double outwards = angle >= 0.0 ? 1.0 : -1.0;
    const double open = DegreesToRadians(random.Between(28.0, 45.0));
    GrowPixel(twigs, twigs, room, fx, fy, angle + outwards * open, rest * random.Between(0.6, 0.8), depth - 1, inward, random);
    if (inward) {
        // Further along, so no three prongs spread from one point.
        const double later = fork + random.Between(0.18, 0.26);
        const double lx = branch.x0 + (branch.x1 - branch.x0) * later, ly = branch.y0 + (branch.y1 - branch.y0) * later;
        GrowPixel(twigs, twigs, room, lx, ly, angle - 0.8 * outwards * open, length * (1.0 - later) * random.Between(0.5, 0.65),
                  depth - 1, inward, random);
    }
}

// The dead tree as geometry in the pixel look: the form's trunk row by row
// (a limb would round its foot), tapering from a flared foot, forking at its
// top into main limbs spread evenly across a wide V, each forking again into
// twigs; every limb a pixel's line, so the bare crown stays open. It sways
// stiffly, from its foot.
TreeForm DeadForm(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    const std::int32_t trunkWidth = edge <= 32 ? 2 : (edge < 56 ? 3 : static_cast<std::int32_t>(edge * 0.075));
    const auto centre = static_cast<std::int32_t>(std::floor(canvas.Shape().anchorX));
    const double axis = centre - trunkWidth / 2 + 0.5 * trunkWidth;
    const TreeRoom room = RoomOf(canvas, axis);
    const Form form = FormOf(tree, room, 0.5 * trunkWidth, 0.5, 0);
    FormRandom random(tree.draws, 0xDEADu);
    TreeForm shape;
    shape.anchorX = static_cast<float>(axis);
    shape.anchorY = static_cast<float>(canvas.Shape().anchorY);
    const SwayFollow stiff{1.0f, static_cast<float>(kStiffness)};
    const Branch& stem = form.branches.front();
    FormTrunk trunk;
    trunk.footX = static_cast<float>(stem.x0);
    trunk.footY = static_cast<float>(stem.y0);
    trunk.topY = static_cast<float>(stem.y1);
    trunk.halfFoot = static_cast<float>(stem.half0) + (edge >= 32 ? 0.5f : 0.0f);
    trunk.halfTop = static_cast<float>(stem.half1);
    trunk.lean = static_cast<float>(stem.x1 - stem.x0);
    trunk.ground = canvas.Ground();
    trunk.flare = edge < 32 ? 1.0f : 2.0f;
    trunk.flareRows = edge < 32 ? 1.0f : 2.0f;
    trunk.sway = stiff;
    shape.pieces.emplace_back(trunk);

    // The side limbs across a V as wide as the cell allows about the leader,
    // which carries the trunk on up; some limbs snapped short.
    const double height = room.baseY - room.topY;
    const double above = stem.y1 - room.topY;
    // Two or three limbs in a small cell, more as it grows.
    const std::int32_t most = edge < 24 ? 2 : (edge < 40 ? 3 : 4);
    const std::int32_t count = std::clamp(tree.DrawnWhole(kLimbsKey, kCountDraw), 1, most) + 1;
    const std::int32_t depth = edge < 24 ? 0 : (edge < 56 ? 1 : 2);
    std::vector<FormStick> limbs, twigs;
    const double lean = std::atan2(stem.x1 - stem.x0, stem.y0 - stem.y1);
    const std::int32_t leader = count / 2;
    for (std::int32_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / (count - 1);
        const double angle = k == leader && count % 2 == 0 ? lean + DegreesToRadians(random.Between(-10.0, 10.0))
                                                           : lean + DegreesToRadians(-58.0 + 116.0 * t + random.Between(-8.0, 8.0));
        // Below 24 px a snapped limb would be a nub.
        const double snapped = k != leader && random.Unit() < 0.2 && edge >= 24 ? 0.55 : 1.0;
        const double length = std::min(above, 0.62 * height) * random.Between(0.8, 1.0) * snapped;
        // The outer limbs leave the trunk below its top, each at its own height.
        const double drop = (std::abs(t - 0.5) * 2.0 * (edge < 24 ? 0.1 : 0.3) + 0.06 * (k % 2)) * (stem.y0 - stem.y1);
        // Up to 40 px the leader does not fork: the crown keeps open.
        const std::int32_t forks = snapped < 1.0 || (k == leader && edge < 40) ? 0 : depth;
        GrowPixel(limbs, twigs, room, stem.x1 - (stem.x1 - stem.x0) * drop / (stem.y0 - stem.y1), stem.y1 + drop, angle,
                  length, forks, edge >= 44, random);
    }
    // Main limbs first, then the twigs: the last pieces are the ones a crowded crown drops.
    limbs.insert(limbs.end(), twigs.begin(), twigs.end());
    for (FormStick& limb : limbs) {
        limb.sway = stiff;
        shape.pieces.emplace_back(limb);
    }
    return shape;
}

// The share of its box the still tree fills with its outline: its pixels
// and those beside them.
double FilledShare(const TreeForm& form, const PixelCanvas& canvas) {
    PixelCanvas trial(canvas.Edge(), canvas.Shape().anchorY, canvas.Margin() > 1);
    RasteriseForm(form, trial, 0.0);
    const TreeShape& shape = trial.Shape();
    std::int32_t count = 0, left = shape.edge, right = -1, top = shape.edge, bottom = -1;
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const bool shown = shape.PartAt(x, y) != TreePart::None || shape.PartAt(x - 1, y) != TreePart::None ||
                               shape.PartAt(x + 1, y) != TreePart::None || shape.PartAt(x, y - 1) != TreePart::None ||
                               shape.PartAt(x, y + 1) != TreePart::None;
            if (!shown) continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < left ? 0.0 : static_cast<double>(count) / ((right - left + 1) * (bottom - top + 1));
}

// Dead wood reads as thin limbs while its crown stays open: from 28 px, a
// still tree filling more than this of its box (outline included) drops
// twigs until it does not.
constexpr double kMostFilled = 0.36;

void ShapeDeadTree(PixelCanvas& canvas, const SpeciesTree& tree) {
    TreeForm form = DeadForm(canvas, tree);
    // The trunk and three limbs stay whatever: the leader and one each side.
    const std::size_t limbs = 1 + 3;
    while (canvas.Edge() >= 28 && form.pieces.size() > limbs && FilledShare(form, canvas) > kMostFilled) form.pieces.pop_back();
    RasteriseForm(form, canvas, tree.swayAtTop);
    // Limbs are a pixel or two across: the whole tree, as one dome over its
    // box, leads their shading, so its lit side and its lit top read; the
    // trunk, wide enough to show its round, keeps more of its own.
    const auto wood = {TreePart::Trunk, TreePart::Root, TreePart::Limb};
    canvas.ShadeAsOne(wood, {TreePart::Limb}, 2.2f, 2.0f, 0.85f);
    canvas.ShadeAsOne(wood, {TreePart::Trunk, TreePart::Root}, 3.0f, 2.0f, 0.7f);
}

// A range's bounds keep every tree inside its cell and recognisable.
constexpr ShapeKey kShapeKeys[] = {
    {"limbs", "How many main limbs branch from the trunk.", 1, 6, true, {2, 4}},
};

constexpr BuiltInPalette kPalettes[] = {
    {"deadwood", PalettePart::Trunk, {{{72, 64, 58}, {116, 106, 96}, {158, 148, 134}}}},
};

// Its painter in each look, its draws and its rules.
constexpr SpeciesForm kForm{kTextureDraws, PaintDeadTree, ShapeDeadTree, SpeciesRules{
    .bareWood = true,
}};

}  // namespace
}  // namespace dead_tree

// Its row of the species table.
constinit const SpeciesEntry kDeadRow{Species::Dead, "dead",
                                      "a bare trunk with branching limbs and no leaves",
                                      true, dead_tree::kShapeKeys, dead_tree::kPalettes, &dead_tree::kForm};

}  // namespace treesheet
