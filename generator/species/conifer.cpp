// A conifer: a narrow, pointed crown of stacked tiers on a short trunk. Each
// tier is a cone's slice, wider than the one above it and overlapped by it,
// its lower edge drooping towards the tips; the top tier ends in a point.
// The tiers sway stiffly, each as one piece by its middle's height.
// Its row of the species table, at the end, names it and gives its shape
// keys, its palettes, its painter in each look and its rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/species_painters.h"
#include "generator/tree_form.h"

namespace treesheet {
namespace conifer {
namespace {

// Draw slots.
constexpr std::size_t kHeightDraw = 0;
constexpr std::size_t kTrunkDraw = 1;
constexpr std::size_t kWidthDraw = 2;
constexpr std::size_t kTierCountDraw = 3;
constexpr std::size_t kTierWidthDraws = 4;   // 8 of them, one per tier
constexpr std::size_t kTierOffsetDraws = 12; // 8 of them
constexpr std::size_t kDroopDraw = 20;
constexpr std::size_t kAlternateDraw = 21;
constexpr std::int32_t kMostTiers = 8;
static_assert(kTierOffsetDraws + kMostTiers <= kDroopDraw && kAlternateDraw < kSpeciesShapeDraws);

// Shape keys: their places in the row's shape keys.
constexpr std::size_t kTiersKey = 0;
constexpr std::size_t kWidthKey = 1;

// The default look's texture draws after the shape's.
constexpr std::uint64_t kTextureDraws = 4 * 220;

struct Tier {
    double top = 0, bottom = 0;          // the tier's apex row and its lower edge at the tips
    double halfTop = 0, halfBottom = 0;  // half-widths at those rows
    double axis = 0;                     // its centre line
    double droop = 0;                    // how far the lower edge's middle lies above the tips
    double alternate = 1;                // below the palette's alternate chance: snow on its lights

    double profile = 0.7;                // below 1: the tier widens fast below its top, less near its edge

    double HalfAt(double y) const {
        const double v = std::clamp((y - top) / std::max(bottom - top, 1e-6), 0.0, 1.0);
        return halfTop + (halfBottom - halfTop) * std::pow(v, profile);
    }
    // The lower edge below the point dx from the axis: highest in the middle.
    double LowerEdge(double dx) const {
        return bottom - droop * (1.0 - std::min(1.0, std::abs(dx) / std::max(halfBottom, 1e-6)));
    }
};

struct Form {
    double trunkHalf = 0;
    double trunkTop = 0;     // where the trunk disappears into the lowest tier
    double crownTop = 0, crownBottom = 0, width = 0;
    std::vector<Tier> tiers;  // the top tier first
};

// trunkHalf: half the trunk's width in the look's pixels; widen: how much
// wider than the style's width the look draws the crown (small cells draw
// it wider, so its tiers keep a few pixels' width below the point).
Form FormOf(const SpeciesTree& tree, const TreeRoom& room, double trunkHalf, double widen, double fewestBare) {
    Form form;
    form.trunkHalf = trunkHalf;
    const double height = room.Height() * tree.SizeShare() * (0.94 + 0.06 * tree.draws[kHeightDraw]);
    // A few rows of bare trunk, whatever the cell.
    const double bare = std::max(fewestBare, height * (0.08 + 0.1 * tree.draws[kTrunkDraw]));
    form.crownTop = room.baseY - height;
    form.crownBottom = room.baseY - bare;
    const double crownHeight = form.crownBottom - form.crownTop;
    form.width = std::min({crownHeight * tree.DrawnReal(kWidthKey, kWidthDraw) * widen, 2.0 * room.HalfWidth(),
                           0.74 * height});
    // A tier needs three pixels or more of height to show as one.
    const auto fitting = static_cast<std::int32_t>(crownHeight / 3.2);
    const std::int32_t count =
        std::clamp(tree.DrawnWhole(kTiersKey, kTierCountDraw), 1, std::clamp(fitting, 1, kMostTiers));
    // Each tier's top lies under the tier above it, at 60 % of the tier's height.
    constexpr double kStep = 0.6;
    const double tierHeight = crownHeight / (1.0 + (count - 1) * kStep);
    const double droop = tierHeight * (0.14 + 0.12 * tree.draws[kDroopDraw]);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        Tier tier;
        tier.top = form.crownTop + i * kStep * tierHeight;
        tier.bottom = tier.top + tierHeight;
        // Lower tiers wider, the envelope bulging a little, each tier a little narrower or wider.
        const double reach = std::pow(static_cast<double>(i + 1) / count, 0.9);
        tier.halfBottom = 0.5 * form.width * reach * (i + 1 == count ? 1.0 : 0.9 + 0.1 * tree.draws[kTierWidthDraws + slot]);
        tier.halfTop = i == 0 ? 0.0 : 0.12 * tier.halfBottom;
        // The top tier is a sharp point, its sides curving in.
        tier.profile = i == 0 ? 1.25 : 0.7;
        tier.axis = room.axisX + (i == 0 ? 0.0 : (tree.draws[kTierOffsetDraws + slot] - 0.5) * 0.1 * form.width);
        tier.droop = i == 0 ? 0.5 * droop : droop;
        // A golden-ratio walk from one draw: evenly spread unit values, one per tier.
        tier.alternate = GoldenWalk(tree.draws[kAlternateDraw], i);
        form.tiers.push_back(tier);
    }
    form.trunkTop = form.crownBottom - 0.3 * tierHeight;
    return form;
}

void PaintConifer(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room) {
    const double size = tree.cellSize;
    const Form form = FormOf(tree, room, std::max(0.75, size * 0.035), size < 24.0 ? 1.7 : (size < 40.0 ? 1.2 : 1.0),
                             FewestBareRows(false));
    const double base = room.baseY;
    auto share = [&](double y) { return std::clamp((base - y) / std::max(room.Height(), 1.0), 0.0, 1.0); };

    // The trunk and its foot.
    canvas.Colour(canvas.wood[1]);
    canvas.surface.SetRotation(0.0f);
    canvas.surface.FillRect(static_cast<float>(room.axisX - form.trunkHalf), static_cast<float>(form.trunkTop),
                            static_cast<float>(2.0 * form.trunkHalf), static_cast<float>(base - form.trunkTop));
    canvas.Colour(canvas.wood[0]);
    canvas.Oval(room.axisX, base - 0.2 * form.trunkHalf, 1.8 * form.trunkHalf, 0.7 * form.trunkHalf);

    // Each tier's solid body, bottom tier first, as a stack of flat ovals
    // widening downwards: darker below, where the tier above shades it.
    const double row = std::max(0.8, size / 40.0);
    const auto count = static_cast<std::int32_t>(form.tiers.size());
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const Tier& tier = form.tiers[static_cast<std::size_t>(i)];
        const double shift = tree.swayAtTop * share(0.5 * (tier.top + tier.bottom));
        for (double y = tier.bottom - 0.5 * row; y > tier.top - 0.5 * row; y -= row) {
            const double half = std::max(tier.HalfAt(y), 0.5 * row);
            const double v = (y - tier.top) / std::max(tier.bottom - tier.top, 1e-6);
            canvas.Colour(canvas.leaves[v > 0.6 ? 0 : 1]);
            // The drooping lower edge: the widest ovals sit lowest at their tips.
            const double sag = y > tier.bottom - tier.droop - row ? 0.5 * tier.droop : 0.0;
            canvas.Oval(tier.axis + shift, y - sag, half, 0.5 * row + sag);
        }
    }

    // Needle tufts over the tiers: lighter towards the top and the light's
    // side, snow (the alternate set) on the lights of the tiers that draw it.
    for (std::uint64_t k = 0; k < kTextureDraws / 4; ++k) {
        const double where = canvas.random.RandomReal(0.0, 1.0) * count;
        const double across = canvas.random.RandomReal(-1.0, 1.0);
        const double drawn = std::max(0.75, size * canvas.random.RandomReal(0.016, 0.034));
        const std::int32_t lift = canvas.jitterStep * canvas.random.RandomInt(canvas.jitter.min, canvas.jitter.max);
        const auto index = std::min(static_cast<std::int32_t>(where), count - 1);
        const Tier& tier = form.tiers[static_cast<std::size_t>(index)];
        // Deeper into a tier is wider: place by the triangle's area.
        const double v = std::sqrt(std::clamp(where - index, 0.0, 1.0));
        const double y = tier.top + v * (tier.bottom - tier.droop - tier.top);
        const double x = tier.axis + across * 0.85 * tier.HalfAt(y);
        // Near a tier's point a tuft keeps within it.
        const double radius = std::min(drawn, 0.4 + 0.8 * tier.HalfAt(y));
        const double lit = 0.55 * (1.0 - v) + 0.45 * across * tree.light.sideX;
        const std::size_t band = lit > 0.45 ? 2 : (lit > 0.05 ? 1 : 0);
        const bool snow = canvas.hasAlternate && tier.alternate < canvas.alternateChance && band == 2;
        canvas.Colour(snow ? canvas.alternate[2] : canvas.leaves[band], lift);
        const double shift = tree.swayAtTop * share(0.5 * (tier.top + tier.bottom));
        canvas.Oval(x + shift, y, radius, radius * 0.8);
    }
}

// The pixel look's kinds of conifer, each tree one: a narrow, dense spruce
// with drooping tiers, a regular fir, and a sparse pine whose tiers stand
// apart on a trunk that shows between them.
enum class Kind { Spruce, Fir, Pine };

struct PixelKind {
    Kind kind;
    double width, step, flatten;  // the crown's width against the form's; a tier's top under the one above, as a share of its height; a tier's height
};

PixelKind KindOf(FormRandom& random, std::int32_t edge) {
    const double pick = random.Unit();
    // Below 24 px two or three tiers each step out of the one above, wider
    // at its lower edge than the next tier's top.
    if (edge < 24) return {pick < 0.5 ? Kind::Spruce : Kind::Fir, 1.0, 0.78, 1.0};
    // Small cells keep every crown wide enough for its tiers to show.
    if (pick < 0.45) return {Kind::Spruce, edge < 28 ? 0.96 : 0.86, 0.58, 1.0};
    // Small cells have no room for a pine's gaps.
    if (pick < 0.78 || edge < 24) return {Kind::Fir, 1.02, 0.62, 1.0};
    return {Kind::Pine, 1.16, 0.95, 0.78};
}

// The tiers in the pixel look: the form's crown and width, a tier more from
// 24 px (detail grows with the cell), each tier's lower edge jagged into
// drooping tips from 24 px, its top tier leaning a pixel in some trees.
std::vector<FormTier> PixelTiers(const Form& form, const PixelKind& kind, std::int32_t edge, const SpeciesTree& tree,
                                 const TreeRoom& room, FormRandom& random) {
    std::vector<FormTier> tiers;
    const double crownHeight = form.crownBottom - form.crownTop;
    const auto fitting = static_cast<std::int32_t>(crownHeight / 3.4);
    const auto drawn = static_cast<std::int32_t>(form.tiers.size()) + (edge >= 24 ? 1 : 0) - (kind.kind == Kind::Pine ? 1 : 0);
    const std::int32_t count = std::clamp(drawn, 1, std::clamp(fitting, 1, kMostTiers));
    const double tierHeight = crownHeight / (1.0 + (count - 1) * kind.step);
    const double width = std::min(form.width * kind.width, 2.0 * room.HalfWidth());
    const double droop = tierHeight * (0.16 + 0.14 * tree.draws[kDroopDraw]) * (kind.kind == Kind::Spruce ? 1.3 : 1.0);
    const double lean = edge >= 32 && random.Unit() < 0.5 ? (random.Unit() < 0.5 ? -1.0 : 1.0) : 0.0;
    const double axis = form.tiers.front().axis;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(std::min<std::int32_t>(i, kMostTiers - 1));
        FormTier tier;
        tier.top = static_cast<float>(form.crownTop + i * kind.step * tierHeight);
        const double height = i == 0 ? tierHeight : tierHeight * kind.flatten;
        tier.bottom = static_cast<float>(tier.top + height);
        const double reach = std::pow(static_cast<double>(i + 1) / count, kind.kind == Kind::Pine ? 0.8 : (edge < 24 ? 0.6 : 0.9));
        tier.halfBottom = static_cast<float>(
            0.5 * width * reach * (i + 1 == count ? 1.0 : 0.88 + 0.12 * tree.draws[kTierWidthDraws + slot]));
        tier.halfTop = i == 0 ? 0.0f : static_cast<float>((kind.kind == Kind::Pine ? 0.3 : 0.12) * tier.halfBottom);
        tier.profile = i == 0 ? 1.25f : (kind.kind == Kind::Pine ? 0.55f : 0.75f);
        const double shift = i == 0 ? lean : (tree.draws[kTierOffsetDraws + slot] - 0.5) * 0.1 * width;
        tier.axis = static_cast<float>(axis + shift);
        tier.droop = static_cast<float>(i == 0 ? 0.5 * droop : droop);
        tier.jag = edge < 24 || i == 0 ? 0.0f : static_cast<float>(std::min(0.3 * height, edge >= 48 ? 2.0 : 1.4));
        tier.jagStep = edge >= 48 ? 4.5f : 3.5f;
        tier.shadowDepth = edge >= 40 ? 2.0f : 1.0f;
        tier.seed = random.Word();
        tiers.push_back(tier);
    }
    return tiers;
}

// The conifer as geometry: its trunk with a root flare, then its tiers
// bottom first, each a clump of its own; the tiers higher up lie in front,
// so each casts its shadow on the one below.
TreeForm ConiferForm(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    TreeForm shape;
    // An odd trunk width centres the trunk and the tiers' points on one column.
    const std::int32_t trunkWidth = edge < 24 ? 1 : (edge < 56 ? 3 : 2 * static_cast<std::int32_t>(edge * 0.04) + 1);
    const auto centre = static_cast<std::int32_t>(std::floor(canvas.Shape().anchorX));
    const std::int32_t trunkLeft = centre - trunkWidth / 2;
    const double axis = trunkLeft + 0.5 * trunkWidth;
    const TreeRoom room = RoomOf(canvas, axis);
    Form form = FormOf(tree, room, 0.5 * trunkWidth, edge < 24 ? 1.7 : (edge < 40 ? 1.2 : 1.0),
                       FewestBareRows(canvas.Margin() > 1));
    if (edge < 24) {
        // A small conifer takes the cell's whole height and a base of seven
        // pixels or more, or it reads as a dart.
        // Tree by tree a little lower or wider, so neighbours differ.
        FormRandom size(tree.draws, 0xC0F2u);
        form.crownTop = std::min(form.crownTop, room.topY + size.Between(0.0, 0.12) * room.Height());
        form.width = std::max(form.width, std::min(size.Between(8.0, 8.6), 2.0 * room.HalfWidth()));
    }
    FormRandom random(tree.draws, 0xC0F1u);
    const PixelKind kind = KindOf(random, edge);
    const std::vector<FormTier> tiers = PixelTiers(form, kind, edge, tree, room, random);
    shape.anchorX = static_cast<float>(axis);
    shape.anchorY = static_cast<float>(canvas.Shape().anchorY);

    FormTrunk trunk;
    trunk.footX = static_cast<float>(axis);
    trunk.footY = shape.anchorY;
    trunk.ground = canvas.Ground();
    trunk.topY = static_cast<float>(kind.kind == Kind::Pine ? tiers.front().bottom : form.trunkTop);
    trunk.halfFoot = trunk.halfTop = 0.5f * static_cast<float>(trunkWidth);
    // The flare takes the foot's row, two rows from 40 px, where the bare trunk has rows to spare.
    trunk.flare = edge < 32 ? 1.0f : 2.0f;
    trunk.flareRows = edge < 40 ? 1.0f : 2.0f;
    shape.pieces.emplace_back(trunk);

    const auto count = static_cast<std::int32_t>(tiers.size());
    for (std::int32_t i = count - 1; i >= 0; --i) {
        FormTier tier = tiers[static_cast<std::size_t>(i)];
        Clump clump;
        clump.centreX = tier.axis;
        clump.centreY = 0.5f * (tier.top + tier.bottom);
        clump.alternateDraw = static_cast<float>(GoldenWalk(tree.draws[kAlternateDraw], i));
        clump.depth = 0.4f + 0.6f * static_cast<float>(count - i) / static_cast<float>(count);
        tier.clump = shape.AddClump(clump);
        // The tier above is painted after this one: its index once painted.
        tier.above = i > 0 ? static_cast<std::int32_t>(shape.pieces.size()) + 1 : -1;
        tier.sway = {1.0f, 1.0f, clump.centreY};
        shape.pieces.emplace_back(tier);
    }
    return shape;
}

void ShapeConifer(PixelCanvas& canvas, const SpeciesTree& tree) {
    RasteriseForm(ConiferForm(canvas, tree), canvas, tree.swayAtTop);
    if (canvas.Edge() >= 24) canvas.Shape().RemoveSpurs(TreePart::Crown);
    canvas.ShadeAsOne({TreePart::Crown}, 1.6f, 1.0f, canvas.Edge() >= 32 ? 0.3f : 0.7f);
}

// A range's bounds keep every tree inside its cell and recognisable.
constexpr ShapeKey kShapeKeys[] = {
    {"tiers", "How many tiers the crown has.", 2, 8, true, {3, 5}},
    {"width", "The crown's width over its height.", 0.3, 1.0, false, {0.52, 0.7}},
};

constexpr BuiltInPalette kPalettes[] = {
    {"pine", PalettePart::Crown, {{{20, 56, 32}, {36, 90, 48}, {72, 130, 66}}}},
    {"fir", PalettePart::Crown, {{{14, 46, 50}, {26, 76, 76}, {54, 112, 100}}}},
};

// Its painter in each look, its draws and its rules.
constexpr SpeciesForm kForm{kTextureDraws, PaintConifer, ShapeConifer, SpeciesRules{
    // Its bark in the pixel look: redder and a little darker than the drawn brown.
    .bark = {-16.0f, 1.0f, -0.03f},
}};

}  // namespace
}  // namespace conifer

// Its row of the species table.
constinit const SpeciesEntry kConiferRow{Species::Conifer, "conifer",
                                         "a narrow, pointed crown of stacked tiers, widest near the bottom, on a short trunk",
                                         true, conifer::kShapeKeys, conifer::kPalettes, &conifer::kForm,
                                         /*evergreen=*/ true};

}  // namespace treesheet
