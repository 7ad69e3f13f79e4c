// The default look's painter of variants: the tree recorded from the cell's
// draws, then painted in its state. The seasons, growing up and the hit here;
// cutting down in felling.cpp, the bare crown's limbs in bare_limbs.cpp.
#include "generator/default_variants.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "generator/sheet_run.h"
#include "generator/trunk_painter.h"
#include "raster/degrees.h"

namespace treesheet {

std::uint64_t VariantRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

RecordedTree RecordTree(const VariantCell& cell, double swayAtTop) {
    RecordedTree tree;
    const SheetSettings& settings = cell.settings;
    // Room for a large crown's shapes, so that the log seldom grows.
    tree.shapes.reserve(1024);
    cell.surface.SetShapeLog(&tree.shapes);
    tree.style = PaintDefaultLookTree(cell.surface, cell.random, cell.frame, settings, cell.species, swayAtTop);
    cell.surface.SetShapeLog(nullptr);
    cell.surface.SetShapeTag(0);
    tree.axisX = cell.frame.centreX;
    tree.baseY = TrunkBaseY(cell.frame, settings.cellSize);
    tree.cellSize = settings.cellSize;
    tree.left = cell.frame.left;
    tree.top = cell.frame.top;
    tree.edge = CellEdge(settings);
    tree.light = LightFrom(settings.Style().light);
    return tree;
}

Point Placement::Of(Point p) const {
    const double c = CosDeg(degrees), s = SinDeg(degrees);
    const double x = (p.x - pivotX) * scale, y = (p.y - pivotY) * scale;
    return {pivotX + x * c - y * s + dx, pivotY + x * s + y * c + dy};
}

LoggedShape Placement::Placed(const LoggedShape& shape) const {
    // A shape is its local box turned by its rotation about its corner
    // (x, y): moving the corner and adding the turn moves it whole.
    const double c = CosDeg(degrees), s = SinDeg(degrees);
    auto Of = [&](Point p) {
        const double x = (p.x - pivotX) * scale, y = (p.y - pivotY) * scale;
        return Point{pivotX + x * c - y * s + dx, pivotY + x * s + y * c + dy};
    };
    LoggedShape placed = shape;
    placed.w = static_cast<float>(shape.w * scale);
    placed.h = static_cast<float>(shape.h * scale);
    const double wide = std::abs(shape.w), tall = std::abs(shape.h);
    const bool round = shape.w == shape.h || (std::max(wide, tall) <= 6.0 && std::min(wide, tall) >= 0.75 * std::max(wide, tall));
    if (shape.kind == LoggedShape::Kind::kOval && round && shape.degrees == 0.0f) {
        // A circle turned is the same circle about its moved centre, and a
        // small blob near round looks it: left unturned, each keeps the
        // quicker fill of an unturned oval.
        const Point centre = Of({shape.x + 0.5 * shape.w, shape.y + 0.5 * shape.h});
        placed.x = static_cast<float>(centre.x - 0.5 * placed.w);
        placed.y = static_cast<float>(centre.y - 0.5 * placed.h);
    } else {
        const Point corner = Of({shape.x, shape.y});
        placed.x = static_cast<float>(corner.x);
        placed.y = static_cast<float>(corner.y);
        placed.degrees = static_cast<float>(shape.degrees + degrees);
    }
    const Point body = Of({shape.body.centreX, shape.body.centreY});
    placed.body.centreX = body.x;
    placed.body.centreY = body.y;
    placed.body.radiusX = shape.body.radiusX * scale;
    placed.body.radiusY = shape.body.radiusY * scale;
    return placed;
}

ShapeTag TagOf(const LoggedShape& shape) { return ShapeTag::Of(shape.tag); }

Point CentreOf(const LoggedShape& shape) {
    const double c = CosDeg(shape.degrees), s = SinDeg(shape.degrees);
    const double u = 0.5 * shape.w, v = 0.5 * shape.h;
    return {shape.x + u * c - v * s, shape.y + u * s + v * c};
}

std::vector<Point> CrownCentres(const RecordedTree& tree) {
    std::vector<Point> centres;
    for (const LoggedShape& shape : tree.shapes) {
        if (TagOf(shape).IsCrown()) centres.push_back(CentreOf(shape));
    }
    return centres;
}

Rgb RgbOf(std::uint32_t colour) {
    return {static_cast<std::int32_t>(colour >> 16 & 0xFF), static_cast<std::int32_t>(colour >> 8 & 0xFF),
            static_cast<std::int32_t>(colour & 0xFF)};
}

std::uint32_t PackedRgb(const Rgb& colour) {
    auto channel = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

Rgb Mixed(const Rgb& a, const Rgb& b, double t) {
    auto mix = [t](std::int32_t p, std::int32_t q) { return static_cast<std::int32_t>(std::lround(p + (q - p) * t)); };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

Rgb WoodColour(const RecordedTree& tree, const TreeStyle& look) {
    std::map<std::uint32_t, std::size_t> counts;
    for (const LoggedShape& shape : tree.shapes) {
        if (TagOf(shape).part == ShapePart::kWood) ++counts[shape.colour];
    }
    if (counts.empty()) {
        return {static_cast<std::int32_t>(0.5 * (look.trunkRed.min + look.trunkRed.max)),
                static_cast<std::int32_t>(0.5 * (look.trunkGreen.min + look.trunkGreen.max)), look.trunkBlue};
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return RgbOf(most->first);
}

namespace {

// The highest (sign -1) or lowest (sign +1) point the shapes' boxes reach.
double ReachOf(const RecordedTree& tree, double sign) {
    double reach = tree.baseY;
    for (const LoggedShape& shape : tree.shapes) {
        const double c = CosDeg(shape.degrees), s = SinDeg(shape.degrees);
        for (const auto& [u, v] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
            reach = sign * std::max(sign * reach, sign * (shape.y + u * shape.w * s + v * shape.h * c));
        }
    }
    return reach;
}

}  // namespace

double TopOf(const RecordedTree& tree) { return ReachOf(tree, -1.0); }
double BottomOf(const RecordedTree& tree) { return ReachOf(tree, 1.0); }

std::vector<Segment> WoodBars(std::span<const LoggedShape> shapes) {
    std::vector<Segment> bars;
    for (const LoggedShape& shape : shapes) {
        if (shape.kind != LoggedShape::Kind::kRect || TagOf(shape).part != ShapePart::kWood) continue;
        const double c = CosDeg(shape.degrees), s = SinDeg(shape.degrees);
        auto at = [&](double u, double v) { return Point{shape.x + u * c - v * s, shape.y + u * s + v * c}; };
        if (shape.axis == DrawingSurface::CylinderAxis::kAlongWidth) {
            bars.push_back({at(0.0, 0.5 * shape.h), at(shape.w, 0.5 * shape.h), std::abs(shape.h)});
        } else {
            bars.push_back({at(0.5 * shape.w, 0.0), at(0.5 * shape.w, shape.h), std::abs(shape.w)});
        }
    }
    return bars;
}

bool Covers(const LoggedShape& shape, Point p) {
    // Into the shape's own frame: its box from (0, 0) to (w, h).
    const double c = CosDeg(shape.degrees), s = SinDeg(shape.degrees);
    const double dx = p.x - shape.x, dy = p.y - shape.y;
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    if (shape.kind == LoggedShape::Kind::kRect) {
        return u >= std::min(0.0f, shape.w) && u <= std::max(0.0f, shape.w) && v >= std::min(0.0f, shape.h) &&
               v <= std::max(0.0f, shape.h);
    }
    const double rx = 0.5 * shape.w, ry = 0.5 * shape.h;
    const double nu = (u - rx) / rx, nv = (v - ry) / ry;
    return nu * nu + nv * nv <= 1.0;
}

NearestPoint NearestOnBars(std::span<const Segment> bars, Point p) {
    NearestPoint nearest{p, nullptr};
    double best = 0.0;
    for (const Segment& bar : bars) {
        const double lx = bar.b.x - bar.a.x, ly = bar.b.y - bar.a.y;
        const double length2 = lx * lx + ly * ly;
        const double t = length2 > 0.0 ? std::clamp(((p.x - bar.a.x) * lx + (p.y - bar.a.y) * ly) / length2, 0.0, 1.0) : 0.0;
        const Point q = bar.At(t);
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (nearest.bar == nullptr || d < best) {
            nearest = {q, &bar};
            best = d;
        }
    }
    return nearest;
}

AddedShapes::AddedShapes(DrawingSurface& surface)
    : canvas{surface, unused, {}, false, {}, 0.0, {}, {}, 0, 0} {}

void AddedShapes::Colour(const Rgb& colour, ShapePart part) {
    canvas.surface.SetColour(colour.red, colour.green, colour.blue);
    canvas.surface.SetShapeTag(ShapeTag{part, 1, 0}.Packed());
    // Added shapes lie on no body of the tree's: each its own dome or cylinder.
    canvas.surface.ClearNormalBody();
}

Season SeasonOf(TreeState state) {
    switch (state) {
        case TreeState::Spring: return Season::Spring;
        case TreeState::Autumn: return Season::Autumn;
        case TreeState::Winter: return Season::Winter;
        default: return Season::None;
    }
}

const Palette* SeasonPalette(const TreeStyle& look, Season season, const SpeciesEntry& species, std::uint64_t seed) {
    std::vector<const Palette*> named, general;
    for (const Palette& palette : look.seasonPalettes) {
        if (palette.season != season) continue;
        if (palette.species.empty()) {
            general.push_back(&palette);
        } else if (palette.Names(species.species)) {
            named.push_back(&palette);
        }
    }
    const std::vector<const Palette*>& from = !named.empty() ? named : (species.evergreen ? named : general);
    if (from.empty()) return nullptr;
    VariantRandom random(seed, static_cast<std::uint64_t>(season) + 101);
    return from[static_cast<std::size_t>(random.Unit() * static_cast<double>(from.size()))];
}

namespace {

// The crown's shapes in the palette's colours, band by band, each keeping
// its lift; the alternate ones take its alternate set when it has one.
void Recolour(std::vector<LoggedShape>& shapes, const Palette& palette, bool alternateIsFruit) {
    for (LoggedShape& shape : shapes) {
        const ShapeTag tag = TagOf(shape);
        if (!tag.IsCrown()) continue;
        // Without an alternate set, the season's leaves take the alternate
        // ones' place too; a species' fruit stays as it was.
        const bool alternate = tag.part == ShapePart::kAlternate && palette.hasAlternate;
        if (tag.part == ShapePart::kAlternate && !palette.hasAlternate && alternateIsFruit) continue;
        const Rgb base = (alternate ? palette.alternateBands : palette.bands)[static_cast<std::size_t>(tag.band)];
        shape.colour = PackedRgb({base.red + tag.lift, base.green + tag.lift, base.blue + tag.lift});
    }
}


// An evergreen's winter: its lit tops (the crown's brightest band it has)
// under snow, three shapes in four and at least its highest, the snow a
// little darker where it was.
void SnowOnTops(std::vector<LoggedShape>& shapes, const Rgb& snow, std::uint64_t seed) {
    std::int32_t top = -1;
    LoggedShape* highest = nullptr;
    for (LoggedShape& shape : shapes) {
        const ShapeTag tag = TagOf(shape);
        if (!tag.IsCrown()) continue;
        top = std::max(top, tag.band);
        if (highest == nullptr || CentreOf(shape).y < CentreOf(*highest).y) highest = &shape;
    }
    VariantRandom random(seed, 303);
    auto cover = [&snow](LoggedShape& shape) {
        const std::int32_t lift = std::min(TagOf(shape).lift / 2, 0);
        shape.colour = PackedRgb({snow.red + lift, snow.green + lift, snow.blue + lift});
    };
    for (LoggedShape& shape : shapes) {
        const ShapeTag tag = TagOf(shape);
        if (tag.IsCrown() && tag.band == top && random.Unit() < 0.75) cover(shape);
    }
    if (highest != nullptr) cover(*highest);
}

}  // namespace

void PaintSeason(const VariantCell& cell, RecordedTree& tree) {
    const TreeStyle& look = cell.settings.Style();
    const Season season = SeasonOf(cell.variant.state);
    std::vector<LoggedShape>& shapes = tree.shapes;
    if (const Palette* palette = SeasonPalette(look, season, cell.species, cell.seed)) {
        const bool fruit = cell.species.form != nullptr && cell.species.form->rules.alternateIsBerries;
        Recolour(shapes, *palette, fruit);
    }
    if (season == Season::Winter && !cell.species.evergreen) {
        // Bare: the wood, then the limbs the leaves hid, snow on them all.
        std::vector<LoggedShape> wood;
        for (const LoggedShape& shape : shapes) {
            if (!TagOf(shape).IsCrown()) wood.push_back(shape);
        }
        for (const LoggedShape& shape : HiddenWood(cell, tree)) wood.push_back(shape);
        for (const LoggedShape& shape : wood) cell.surface.Replay(shape);
        PaintSnowOnBars(cell, tree, wood);
        return;
    }
    if (season == Season::Winter) SnowOnTops(shapes, look.snow, cell.seed);
    for (const LoggedShape& shape : shapes) cell.surface.Replay(shape);
}

void PaintGrowth(const VariantCell& cell, const RecordedTree& tree) {
    // The foot: the trunk's axis where the tree's lowest part meets the ground.
    const Point foot{tree.axisX, std::min(BottomOf(tree), static_cast<double>(tree.top + tree.edge))};
    if (cell.variant.state == TreeState::Young) {
        // About half the size on the same foot; two clumps in three kept.
        const Placement half{foot.x, foot.y, 0.58};
        VariantRandom random(cell.seed, 404);
        for (const LoggedShape& shape : tree.shapes) {
            const bool kept = random.Unit() < 0.66;
            if (TagOf(shape).IsCrown() && !kept) continue;
            LoggedShape placed = half.Placed(shape);
            // Its wood as thin as the grown tree's thinnest, not thinner.
            if (shape.kind == LoggedShape::Kind::kRect && TagOf(shape).IsWood()) {
                float& across = shape.axis == DrawingSurface::CylinderAxis::kAlongWidth ? placed.h : placed.w;
                const float grown = shape.axis == DrawingSurface::CylinderAxis::kAlongWidth ? shape.h : shape.w;
                across = std::copysign(std::max(std::abs(across), std::min(std::abs(grown), 1.1f)), grown);
            }
            cell.surface.Replay(placed);
        }
        return;
    }
    // A sapling: a thin stem a little over a quarter of the tree's height, leaning a little
    // with the sway, a few of the tree's own leaves about its top.
    const double size = tree.cellSize;
    // At least a fifth of the cell, so a small tree's sapling is more than a
    // speck, and never above three tenths of the grown tree.
    const double grown = tree.baseY - TopOf(tree);
    const double height = std::max(2.0, std::min(std::max(0.2 * tree.cellSize, 0.28 * grown), 0.3 * grown));
    const std::vector<Point> crown = CrownCentres(tree);
    AddedShapes added(cell.surface);
    const Rgb wood = WoodColour(tree, cell.settings.Style());
    const Point top{foot.x + 0.2 * cell.swayAtTop, foot.y - height};
    added.Colour(wood);
    added.canvas.Bar(foot.x, foot.y, top.x, top.y, std::max(1.0, 0.022 * size));
    if (crown.empty()) return;
    Point middle;
    for (const Point& p : crown) {
        middle.x += p.x / static_cast<double>(crown.size());
        middle.y += p.y / static_cast<double>(crown.size());
    }
    const std::int32_t leaves = std::clamp(static_cast<std::int32_t>(size / 9.0), 3, 7);
    const double radius = std::max(1.2, 0.045 * size);
    for (std::int32_t k = 0; k < leaves; ++k) {
        // Every few shapes along the crown's order: its bands, darkest first.
        const std::size_t index = crown.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(leaves);
        const LoggedShape* shape = nullptr;
        std::size_t seen = 0;
        for (const LoggedShape& s : tree.shapes) {
            if (TagOf(s).IsCrown() && seen++ == index) shape = &s;
        }
        const double x = top.x + 0.22 * (crown[index].x - middle.x);
        const double y = top.y + 0.5 * radius + 0.18 * (crown[index].y - middle.y);
        added.Colour(RgbOf(shape->colour), ShapePart::kLeaf);
        added.canvas.Oval(x, y, radius, 0.8 * radius, k % 2 == 0 ? -25.0 : 25.0);
    }
}

double HitSway(const TreeVariant& variant, double cellSize, double side) {
    if (variant.frames <= 1 || variant.frame + 1 >= variant.frames) return 0.0;
    // To one side and back to the other as far, then half as far each way,
    // and so on: a shake that dies away in pairs of swings.
    const double amplitude = std::max(1.0, 0.06 * cellSize);
    const double swing = 1.0 / (1.0 + variant.frame / 2);
    return side * amplitude * swing * (variant.frame % 2 == 0 ? 1.0 : -1.0);
}

namespace {

// The hit: the tree shaken by HitSway, bent by it as its sway bends it and
// rocked stiffly about its foot as well (so a low bush, which the sway
// hardly moves, shakes too), the foot staying put. Until the last frame a
// chip or two of wood fly off the struck side, the side the tree leans
// from first, and between the first frame and the last a few leaves
// knocked loose drift down.
void PaintHit(const VariantCell& cell, const RecordedTree& tree) {
    const TreeVariant& hit = cell.variant;
    // The blow comes from the side the tree would fall from: it leans away first.
    const double shake = HitSway(hit, tree.cellSize, tree.FallSide());
    if (shake == 0.0) {
        for (const LoggedShape& shape : tree.shapes) cell.surface.Replay(shape);
        return;
    }
    const double top = TopOf(tree), height = std::max(1.0, tree.baseY - top);
    const Point foot{tree.axisX, std::min(BottomOf(tree), static_cast<double>(tree.top + tree.edge))};
    // The shear: each point moved sideways in its height's share of the
    // shake, the foot not at all.
    auto dx = [&](double y) { return shake * std::clamp((tree.baseY - y) / height, 0.0, 1.0); };
    const std::vector<Segment> bars = WoodBars(tree.shapes);
    std::size_t bar = 0;
    for (const LoggedShape& shape : tree.shapes) {
        if (shape.kind == LoggedShape::Kind::kRect && TagOf(shape).part == ShapePart::kWood) {
            // A bar leans about its lower end, which moves as its height
            // there says, so the trunk stays one piece with its foot put.
            const Segment& along = bars[bar++];
            const Point low = along.a.y > along.b.y ? along.a : along.b, high = along.a.y > along.b.y ? along.b : along.a;
            Placement lean{low.x, low.y};
            lean.degrees = Atan2Deg(high.x + dx(high.y) - low.x - dx(low.y), low.y - high.y) -
                           Atan2Deg(high.x - low.x, low.y - high.y);
            lean.dx = dx(low.y);
            cell.surface.Replay(lean.Placed(shape));
            continue;
        }
        // Moved sideways, its normal body with it.
        LoggedShape moved = shape;
        const double by = dx(CentreOf(shape).y);
        moved.x = static_cast<float>(moved.x + by);
        moved.body.centreX += by;
        cell.surface.Replay(moved);
    }

    VariantRandom random(cell.seed, 505);
    AddedShapes added(cell.surface);
    const double t = static_cast<double>(hit.frame) / (hit.frames - 1);
    // The chips: from the struck side of the trunk a little above the
    // ground, flying out and up, then falling.
    const double struck = -tree.FallSide();
    const double chip = std::max(1.0, tree.cellSize / 32.0);
    double trunkHalf = 0.04 * tree.cellSize;
    for (const Segment& stroke : WoodBars(tree.shapes)) {
        if (std::max(stroke.a.y, stroke.b.y) >= foot.y - 1.0) trunkHalf = std::max(trunkHalf, 0.5 * stroke.thickness);
    }
    const Rgb wood = WoodColour(tree, cell.settings.Style());
    const int chips = tree.cellSize >= 24.0 ? 2 : 1;
    for (int k = 0; k < chips; ++k) {
        const double speed = (0.7 + 0.6 * random.Unit()) * 0.12 * tree.cellSize;
        const double rise = (0.6 + 0.5 * random.Unit()) * 0.1 * tree.cellSize;
        const double along = (t + 0.35) * (1.0 + 0.4 * k);
        const double x = foot.x + struck * (trunkHalf + chip + speed * along);
        const double y = std::min(foot.y - 0.1 * tree.cellSize - rise * along * (1.6 - along * 1.4), foot.y - chip);
        added.Colour(k == 0 ? Mixed(wood, {226, 194, 142}, 0.7) : Mixed(wood, {226, 194, 142}, 0.4));
        added.canvas.Bar(x - 0.5 * chip, y, x + 0.5 * chip, y, chip);
    }

    if (hit.frame == 0) return;
    std::vector<const LoggedShape*> crown;
    for (const LoggedShape& shape : tree.shapes) {
        if (TagOf(shape).IsCrown()) crown.push_back(&shape);
    }
    if (crown.empty()) return;
    const double radius = std::max(0.6, 0.022 * tree.cellSize);
    for (int k = 0; k < 3; ++k) {
        const LoggedShape& from = *crown[static_cast<std::size_t>(random.Unit() * static_cast<double>(crown.size()))];
        const double phase = 2.0 * std::numbers::pi * random.Unit();
        const Point start = CentreOf(from);
        const double y = std::min(start.y + t * 0.3 * tree.cellSize, tree.baseY);
        const double x = start.x + 0.06 * tree.cellSize * std::sin(phase + 5.0 * t);
        added.Colour(RgbOf(from.colour), ShapePart::kLeaf);
        added.canvas.Oval(x, y, radius, 0.6 * radius, 40.0 * std::sin(phase + 3.0 * t));
    }
}

}  // namespace

CrownStyle PaintDefaultVariant(const VariantCell& cell) {
    const TreeState state = cell.variant.state;
    RecordedTree tree = RecordTree(
        cell, state == TreeState::Hit
                  ? HitSway(cell.variant, cell.settings.cellSize, LightFrom(cell.settings.Style().light).sideX > 0.0 ? -1.0 : 1.0)
                  : cell.swayAtTop);
    switch (state) {
        case TreeState::Spring:
        case TreeState::Autumn:
        case TreeState::Winter: PaintSeason(cell, tree); break;
        case TreeState::Sapling:
        case TreeState::Young: PaintGrowth(cell, tree); break;
        case TreeState::Stump: PaintStump(cell, tree); break;
        case TreeState::Felled: PaintFelled(cell, tree); break;
        case TreeState::Fall: PaintFall(cell, tree); break;
        case TreeState::Hit: PaintHit(cell, tree); break;
        case TreeState::Summer:
        case TreeState::Grown:
            for (const LoggedShape& shape : tree.shapes) cell.surface.Replay(shape);
            break;
    }
    return tree.style;
}

}  // namespace treesheet
