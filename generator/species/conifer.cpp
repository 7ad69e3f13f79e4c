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

void ShapeConifer(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    TreeShape& shape = canvas.Shape();
    // An odd trunk width centres the trunk and the tiers' points on one column.
    const std::int32_t trunkWidth = edge < 24 ? 1 : (edge < 56 ? 3 : 2 * static_cast<std::int32_t>(edge * 0.04) + 1);
    const std::int32_t centre = static_cast<std::int32_t>(std::floor(shape.anchorX));
    const std::int32_t trunkLeft = centre - trunkWidth / 2;
    const double axis = trunkLeft + 0.5 * trunkWidth;
    const Form form = FormOf(tree, RoomOf(canvas, axis), 0.5 * trunkWidth, edge < 24 ? 1.7 : (edge < 40 ? 1.2 : 1.0),
                             FewestBareRows(canvas.Margin() > 1));

    // The trunk from under the lowest tier to the ground, its foot a pixel
    // wider each side on the ground row from 20 pixels up.
    const std::int32_t ground = canvas.Ground();
    for (std::int32_t y = static_cast<std::int32_t>(form.trunkTop); y <= ground; ++y) {
        const bool foot = y == ground;
        for (std::int32_t x = trunkLeft - (foot ? 1 : 0); x < trunkLeft + trunkWidth + (foot ? 1 : 0); ++x) {
            const float across = std::clamp(static_cast<float>((x + 0.5 - axis) / (0.5 * trunkWidth + (foot ? 1 : 0))), -1.0f, 1.0f);
            canvas.Put(x, y, foot ? TreePart::Root : TreePart::Trunk, 0,
                       CylinderNormal(across, foot ? -0.45f : 0.0f));
        }
    }

    // The tiers, bottom first; each tier's pixels just under the tier above
    // face down, into its shadow. The crown as a whole is a dome too.
    const auto count = static_cast<std::int32_t>(form.tiers.size());
    const double shadowDepth = edge >= 40 ? 2.0 : 1.0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const Tier& tier = form.tiers[static_cast<std::size_t>(i)];
        const Tier* above = i > 0 ? &form.tiers[static_cast<std::size_t>(i - 1)] : nullptr;
        const std::int32_t shift = canvas.SwayAt(tree.swayAtTop, 0.5 * (tier.top + tier.bottom));
        Clump clump;
        clump.centreX = static_cast<float>(tier.axis);
        clump.centreY = static_cast<float>(0.5 * (tier.top + tier.bottom));
        clump.alternateDraw = static_cast<float>(tier.alternate);
        shape.clumps.push_back(clump);
        const auto id = static_cast<std::uint8_t>(shape.clumps.size() - 1);
        const auto rowBegin = static_cast<std::int32_t>(std::floor(tier.top));
        const auto rowEnd = static_cast<std::int32_t>(std::ceil(tier.bottom));
        const auto half = static_cast<std::int32_t>(std::ceil(tier.halfBottom)) + 1;
        for (std::int32_t y = rowBegin; y <= rowEnd; ++y) {
            const double py = y + 0.5;
            if (py < tier.top) continue;
            // In small cells the top tier's point is two rows long, then a
            // tier is three pixels wide or more: no needle of a top.
            double reach = tier.HalfAt(py);
            if (edge < 24 && i == 0 && py - tier.top > 2.0) reach = std::max(reach, 1.0);
            for (std::int32_t x = static_cast<std::int32_t>(tier.axis) - half; x <= static_cast<std::int32_t>(tier.axis) + half; ++x) {
                const double dx = x + 0.5 - tier.axis;
                // The tier's point keeps its middle column.
                if (std::abs(dx) > std::max(reach, 0.49) || py > tier.LowerEdge(dx)) continue;
                const float across = static_cast<float>(std::clamp(dx / std::max(tier.halfBottom, 1.0), -1.0, 1.0));
                const bool shaded = above != nullptr && std::abs(x + 0.5 - above->axis) <= above->halfBottom + 0.5 &&
                                    py < above->LowerEdge(x + 0.5 - above->axis) + shadowDepth;
                canvas.Put(x + shift, y, TreePart::Crown, id,
                           CylinderNormal(across, shaded ? 0.8f : -0.35f, 0.15f));
            }
        }
    }
    canvas.ShadeAsOne({TreePart::Crown}, 1.6f, 1.0f, edge >= 32 ? 0.55f : 0.7f);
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
constexpr SpeciesForm kForm{kTextureDraws, PaintConifer, ShapeConifer, {}};

}  // namespace
}  // namespace conifer

// Its row of the species table.
constinit const SpeciesEntry kConiferRow{Species::Conifer, "conifer",
                                         "a narrow, pointed crown of stacked tiers, widest near the bottom, on a short trunk",
                                         true, conifer::kShapeKeys, conifer::kPalettes, &conifer::kForm,
                                         /*evergreen=*/ true};

}  // namespace treesheet
