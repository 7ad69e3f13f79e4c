// A bush: a low, wide clump of a few domes side by side on the ground, the
// middle one highest, with no trunk; it stands on the middle of its base.
// Berries or flowers in the palette's alternate colours dot its upper side
// (none when the palette has no alternate set). It sways as a low shear,
// its top moving, its base on the ground.
// Its row of the species table, at the end, names it and gives its shape
// keys, its palettes, its painter in each look and its rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/species_painters.h"
#include "generator/tree_form.h"
#include "raster/degrees.h"

namespace treesheet {
namespace bush {
namespace {

// Draw slots.
constexpr std::size_t kWidthDraw = 0;
constexpr std::size_t kHeightDraw = 1;
constexpr std::size_t kCountDraw = 2;
constexpr std::size_t kMiddleDraw = 3;
constexpr std::size_t kPlaceDraws = 4;   // 6 of them, one per clump
constexpr std::size_t kSizeDraws = 10;   // 6 of them
constexpr std::size_t kBerryDraw = 16;
constexpr std::int32_t kMostClumps = 6;
static_assert(kSizeDraws + kMostClumps <= kBerryDraw && kBerryDraw < kSpeciesShapeDraws);

// Shape keys: their places in the row's shape keys.
constexpr std::size_t kWidthKey = 0;
constexpr std::size_t kHeightKey = 1;

// The default look's texture draws after the shape's.
constexpr std::uint64_t kTextureDraws = 4 * 200 + 3 * 16;

struct Dome {
    double x = 0, y = 0, rx = 0, ry = 0;
};

struct Form {
    double width = 0, height = 0;
    std::vector<Dome> domes;  // back to front: the middle one last
    double berrySeed = 0;
};

Form FormOf(const SpeciesTree& tree, const TreeRoom& room, std::int32_t edge) {
    Form form;
    form.width = 2.0 * room.HalfWidth() * tree.DrawnReal(kWidthKey, kWidthDraw) * (0.92 + 0.08 * tree.SizeShare());
    form.height = std::min(form.width * tree.DrawnReal(kHeightKey, kHeightDraw), 0.8 * room.Height());
    const double base = room.baseY;
    const double w = form.width, h = form.height;
    // Side domes first (behind), then the upper ones, the middle one last.
    const std::int32_t sides = edge < 24 ? 2 : 2 + (tree.draws[kCountDraw] > 0.5 ? 2 : 0);
    const double middleX = room.axisX + (tree.draws[kMiddleDraw] - 0.5) * 0.16 * w;
    for (std::int32_t k = 0; k < std::min(sides, kMostClumps - 1); ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const double side = k % 2 == 0 ? -1.0 : 1.0;
        const bool outer = k < 2;
        Dome dome;
        // The outer domes low at the ends, the inner ones (larger bushes)
        // shoulders between them and the middle, never above it.
        dome.rx = w * (0.2 + 0.05 * tree.draws[kSizeDraws + slot]);
        dome.ry = h * (outer ? 0.36 + 0.24 * tree.draws[kPlaceDraws + slot] : 0.4 + 0.1 * tree.draws[kPlaceDraws + slot]);
        dome.x = room.axisX + side * (outer ? 0.5 * w - dome.rx : 0.22 * w);
        dome.y = outer ? base - dome.ry * 0.3 : base - (0.72 + 0.08 * tree.draws[kPlaceDraws + slot]) * h + dome.ry;
        form.domes.push_back(dome);
    }
    Dome middle;
    middle.rx = 0.36 * w;
    middle.ry = 0.9 * h;
    middle.x = middleX;
    middle.y = base - h + middle.ry;
    form.domes.push_back(middle);
    form.berrySeed = tree.draws[kBerryDraw];
    return form;
}

// How many berries a bush shows: more on a larger bush, as many as the
// palette's alternate chance says of the most.
std::int32_t BerryCount(double chance, double width) {
    return std::clamp(static_cast<std::int32_t>(std::lround(chance * std::clamp(width / 3.0, 3.0, 16.0))), 0, 16);
}

void PaintBush(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room) {
    const double size = tree.cellSize;
    const Form form = FormOf(tree, room, static_cast<std::int32_t>(size));
    const double base = room.baseY;
    auto shift = [&](double y) { return tree.swayAtTop * std::clamp((base - y) / std::max(room.Height(), 1.0), 0.0, 1.0); };

    // The domes' solid bodies, cut flat at the ground by the trunk's base:
    // each is the upper part of an oval reaching a little below it.
    for (std::size_t k = 0; k < form.domes.size(); ++k) {
        const Dome& dome = form.domes[k];
        canvas.Colour(canvas.leaves[k + 1 == form.domes.size() ? 1 : 0]);
        const double bottom = std::min(dome.y + dome.ry, base);
        const double ry = 0.5 * (bottom - (dome.y - dome.ry));
        canvas.Oval(dome.x + shift(dome.y), bottom - ry, dome.rx, ry);
    }
    // Leaves over them, lighter above and towards the light.
    const auto count = static_cast<std::int32_t>(form.domes.size());
    for (std::uint64_t k = 0; k < (kTextureDraws - 3 * 16) / 4; ++k) {
        const double where = canvas.random.RandomReal(0.0, 1.0) * count;
        const double angle = DegreesToRadians(canvas.random.RandomReal(180.0, 360.0));
        const double radius = std::max(0.7, size * canvas.random.RandomReal(0.016, 0.034));
        const std::int32_t lift = canvas.jitterStep * canvas.random.RandomInt(canvas.jitter.min, canvas.jitter.max);
        const auto index = std::min(static_cast<std::int32_t>(where), count - 1);
        const Dome& dome = form.domes[static_cast<std::size_t>(index)];
        const double reach = std::sqrt(std::clamp(where - index, 0.0, 1.0)) * 0.9;
        const double dx = std::cos(angle) * reach, dy = std::sin(angle) * reach;
        const double y = std::min(dome.y + dy * dome.ry, base - radius);
        const double lit = -0.6 * dy + 0.4 * dx * tree.light.sideX;
        canvas.Colour(canvas.leaves[lit > 0.35 ? 2 : (lit > -0.1 ? 1 : 0)], lift);
        canvas.Oval(dome.x + shift(y) + dx * dome.rx, y, radius, radius * 0.85);
    }
    // Berries on the upper side, as many as the palette's chance gives.
    const std::int32_t berries = canvas.hasAlternate ? BerryCount(canvas.alternateChance, form.width) : 0;
    for (std::int32_t m = 0; m < 16; ++m) {
        const double u = canvas.random.RandomReal(-0.85, 0.85);
        const double v = canvas.random.RandomReal(0.15, 0.6);
        const double radius = std::max(0.7, size * canvas.random.RandomReal(0.016, 0.026));
        if (m >= berries) continue;
        const double x = form.domes.back().x + u * 0.5 * form.width;
        const double y = base - form.height * (1.0 - v) * (1.0 - 0.45 * u * u);
        canvas.Colour(canvas.alternate[m % 3 == 0 ? 1 : 2]);
        canvas.Oval(x + shift(y), y, radius, radius);
    }
}

// How a dome of a bush becomes a leaf mass in the pixel look: its rim bumped
// into lobes from 24 px and a tuft or two breaking it from 32 px, its leaf
// marks, flat on the ground; the domes towards the light lie in front.
FormMass BushMass(const Dome& dome, std::int32_t edge, double base, double lightX, double lightY, const Form& form,
                  FormRandom& random, TreeForm& shape) {
    FormMass mass;
    mass.cx = static_cast<float>(dome.x);
    mass.cy = static_cast<float>(dome.y);
    mass.rx = static_cast<float>(dome.rx);
    mass.ry = static_cast<float>(dome.ry);
    const float radius = std::sqrt(mass.rx * mass.ry);
    mass.bump = edge < 24 ? 0.0f : (edge < 32 ? 0.08f : 0.11f);
    mass.bumpLobes = std::max<std::int32_t>(3, static_cast<std::int32_t>(std::lround(2.0 * 3.14159265 * radius / 5.0)));
    mass.tufts = edge >= 32 ? static_cast<std::int32_t>(random.Unit() * 2.5) : 0;
    mass.seed = random.Word();
    mass.markSpacing = edge >= 24 && radius >= 3.0f ? (edge >= 48 ? 5.5f : 4.8f) : 0.0f;
    mass.clipBelow = static_cast<float>(base);
    PlaceGlint(mass, edge, static_cast<float>(lightX), static_cast<float>(lightY));
    mass.sway = {1.0f, 1.0f};
    Clump clump;
    clump.centreX = mass.cx;
    clump.centreY = mass.cy;
    clump.mass = true;
    const double towards = ((dome.x - form.domes.back().x) / std::max(0.5 * form.width, 1.0) * lightX +
                            (dome.y - base + 0.5 * form.height) / std::max(form.height, 1.0) * lightY);
    clump.depth = static_cast<float>(std::clamp(0.62 + 0.38 * towards, 0.4, 1.0));
    mass.clump = shape.AddClump(clump);
    return mass;
}

// The bush as geometry in the pixel look: its domes, those in front painted
// last, then its berries: pairs of pixels on its upper side, only where the
// bush is.
TreeForm BushForm(PixelCanvas& canvas, const SpeciesTree& tree) {
    const std::int32_t edge = canvas.Edge();
    const auto centre = static_cast<std::int32_t>(std::floor(canvas.Shape().anchorX));
    const TreeRoom room = RoomOf(canvas, centre);
    const Form form = FormOf(tree, room, edge);
    const double base = room.baseY;
    FormRandom random(tree.draws, 0xB005u);
    TreeForm shape;
    shape.anchorX = static_cast<float>(canvas.Shape().anchorX);
    shape.anchorY = static_cast<float>(canvas.Shape().anchorY);
    std::vector<FormMass> masses;
    for (const Dome& dome : form.domes) {
        masses.push_back(BushMass(dome, edge, base, tree.light.x, tree.light.y, form, random, shape));
    }
    std::stable_sort(masses.begin(), masses.end(), [&](const FormMass& a, const FormMass& b) {
        return shape.clumps[a.clump].depth < shape.clumps[b.clump].depth;
    });
    for (const FormMass& mass : masses) shape.pieces.emplace_back(mass);

    const Palette& palette = CrownPaletteOf(tree.style, *tree.look);
    if (!palette.hasAlternate) return shape;
    // The berries or flowers gather in a few clusters of two by two pixels
    // (two by one below 24 px) on the lit side: single dots spread all over
    // read as noise.
    const std::int32_t berries = BerryCount(palette.alternateChance, form.width);
    // From 24 px three or four: two read as a pair of eyes on a slime.
    const std::int32_t clusters = berries == 0 ? 0 : (edge < 24 ? 2 : std::clamp((berries + 1) / 2, 3, 4));
    const double towards = tree.light.x < 0.0 ? -1.0 : 1.0;
    for (std::int32_t m = 0; m < clusters; ++m) {
        // Across the bush from its far side's middle to its lit edge; from
        // 24 px each cluster in its own share of that span, high and low in
        // turn, so no two run together into one patch.
        const double walk = GoldenWalk(form.berrySeed, m);
        const double share = (static_cast<double>(m) + 0.3 + 0.4 * walk) / static_cast<double>(clusters);
        const double u = towards * (edge < 24 ? -0.15 + 0.85 * walk : -0.45 + 1.2 * share);
        const double v = edge < 24 ? 0.25 + 0.4 * std::fmod(form.berrySeed * 7.0 + 0.7548776662 * m, 1.0)
                                   : (m % 2 == 0 ? 0.3 : 0.58) + 0.08 * walk;
        FormDot berry;
        berry.x = static_cast<float>(form.domes.back().x + 0.75 * u * 0.5 * form.width);
        berry.y = static_cast<float>(base - form.height * (1.0 - v) * (1.0 - 0.45 * u * u));
        berry.w = 2;
        berry.h = edge < 24 ? 1 : 2;
        berry.sway = {1.0f, 1.0f};
        shape.pieces.emplace_back(berry);
    }
    return shape;
}

void ShapeBush(PixelCanvas& canvas, const SpeciesTree& tree) {
    RasteriseForm(BushForm(canvas, tree), canvas, tree.swayAtTop);
    // The bush as a whole is a dome too.
    canvas.ShadeAsOne({TreePart::Crown}, 1.6f, 1.0f, canvas.Edge() >= 32 ? 0.25f : 0.45f);
}

// A range's bounds keep every tree inside its cell and recognisable.
constexpr ShapeKey kShapeKeys[] = {
    {"width", "The bush's width as a share of the cell's free width.", 0.4, 1.0, false, {0.78, 0.96}},
    {"height", "The bush's height over its width (below 1: wider than tall).", 0.25, 0.9, false, {0.5, 0.66}},
};

constexpr BuiltInPalette kPalettes[] = {
    {"berry-bush", PalettePart::Crown, {{{26, 66, 32}, {48, 102, 48}, {88, 144, 70}}}, true,
     {{{118, 18, 30}, {186, 36, 48}, {232, 84, 86}}}, 0.6},
    {"flowering-bush", PalettePart::Crown, {{{34, 72, 36}, {60, 112, 54}, {104, 152, 76}}}, true,
     {{{196, 138, 170}, {236, 190, 212}, {252, 236, 244}}}, 0.6},
};

// Its painter in each look, its draws and its rules.
constexpr SpeciesForm kForm{kTextureDraws, PaintBush, ShapeBush, SpeciesRules{
    // Its alternate colour is its berries, never a whole clump's lights.
    .alternateIsBerries = true,
    // Its twigs' bark in the pixel look, should any show: darker than the drawn brown.
    .bark = {0.0f, 0.8f, -0.06f},
}};

}  // namespace
}  // namespace bush

// Its row of the species table.
constinit const SpeciesEntry kBushRow{Species::Bush, "bush",
                                      "a low, wide clump with no trunk, with berries or flowers",
                                      false, bush::kShapeKeys, bush::kPalettes, &bush::kForm};

}  // namespace treesheet
