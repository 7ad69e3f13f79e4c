// The wood a crown hides: the limbs a tree that sheds its leaves shows in
// winter, the trunk an evergreen's crown hides (a felled log is cut from
// it), and snow on the tree's bars.
#include <algorithm>
#include <cmath>
#include <limits>

#include "generator/default_variants.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

// Where the tree's crown and wood lie, where a limb may go: the pixels
// their fills cover, painted once into a mask of the cell, so that looking
// along a limb costs a lookup a step.
class TreeCover {
public:
    explicit TreeCover(const RecordedTree& tree)
        : left_(tree.left), top_(tree.top), edge_(std::max(tree.edge, 1)),
          covered_(static_cast<std::size_t>(edge_) * static_cast<std::size_t>(edge_), 0u) {
        DrawingSurface mask(covered_.data(), edge_, edge_, left_, top_);
        for (const LoggedShape& shape : tree.shapes) {
            const ShapeTag tag = TagOf(shape);
            if (!tag.IsCrown() && !tag.IsWood()) continue;
            LoggedShape fill = shape;
            fill.normals = false;
            fill.colour = 0xFFFFFFFFu;
            mask.Replay(fill);
        }
    }
    bool Holds(Point p) const {
        const double i = std::floor(p.x - left_), j = std::floor(p.y - top_);
        if (i < 0.0 || j < 0.0 || i >= edge_ || j >= edge_) return false;
        return covered_[static_cast<std::size_t>(j) * static_cast<std::size_t>(edge_) + static_cast<std::size_t>(i)] != 0u;
    }

private:
    std::int32_t left_, top_, edge_;
    std::vector<std::uint32_t> covered_;  // non-zero where covered
};

// Whether the whole stretch from a to b lies inside the tree, looked at
// every half pixel.
bool InsideAlong(const TreeCover& cover, Point a, Point b) {
    const Segment line{a, b, 0.0};
    const auto steps = static_cast<std::int32_t>(std::ceil(2.0 * line.Length()));
    for (std::int32_t k = 0; k <= steps; ++k) {
        if (!cover.Holds(line.At(steps > 0 ? static_cast<double>(k) / steps : 0.0))) return false;
    }
    return true;
}

Point Turned(Point v, double degrees) {
    const double c = CosDeg(degrees), s = SinDeg(degrees);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The crown's centres the limbs reach for from the fork: in each of count
// sectors of the sky about it, up to widest degrees either side of straight
// up, the farthest one.
std::vector<Point> FanTargets(const std::vector<Point>& centres, Point fork, std::size_t count, double widest) {
    std::vector<const Point*> best(count, nullptr);
    std::vector<double> farthest(count, 0.0);
    for (const Point& c : centres) {
        if (c.y >= fork.y) continue;
        const double angle = Atan2Deg(c.x - fork.x, fork.y - c.y);
        if (angle < -widest || angle >= widest) continue;
        const auto sector = std::min(count - 1, static_cast<std::size_t>((angle + widest) / (2.0 * widest) *
                                                                          static_cast<double>(count)));
        const double distance = (c.x - fork.x) * (c.x - fork.x) + (c.y - fork.y) * (c.y - fork.y);
        if (distance <= farthest[sector]) continue;
        farthest[sector] = distance;
        best[sector] = &c;
    }
    std::vector<Point> picked;
    for (const Point* p : best) {
        if (p != nullptr) picked.push_back(*p);
    }
    return picked;
}

// Among the centres between the fork and the lowest, the ones the limbs off
// the side of the trunk reach for: each next the farthest from those picked
// and from the trunk, until count are picked or the rest lie close to them.
std::vector<Point> SideTargets(const std::vector<Point>& centres, const std::vector<Point>& near, double forkY,
                               double lowestY, std::size_t count, double closest) {
    // Each centre's (squared) distance to the nearest point picked or near.
    std::vector<Point> candidates;
    for (const Point& c : centres) {
        if (c.y > forkY && c.y < lowestY) candidates.push_back(c);
    }
    std::vector<double> nearest(candidates.size(), std::numeric_limits<double>::max());
    auto keep = [&](Point p) {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const double dx = candidates[k].x - p.x, dy = candidates[k].y - p.y;
            nearest[k] = std::min(nearest[k], dx * dx + dy * dy);
        }
    };
    for (const Point& p : near) keep(p);
    std::vector<Point> picked;
    while (picked.size() < count) {
        std::size_t best = candidates.size();
        double bestDistance = closest * closest;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (nearest[k] > bestDistance) {
                bestDistance = nearest[k];
                best = k;
            }
        }
        if (best == candidates.size()) break;
        picked.push_back(candidates[best]);
        keep(candidates[best]);
    }
    return picked;
}

// A pale bark's twigs are dark (a birch's); other trees' are their wood's.
Rgb TwigColour(const RecordedTree& tree, const Rgb& wood) {
    if (wood.red + wood.green + wood.blue < 450) return Mixed(wood, {0, 0, 0}, 0.12);
    std::uint32_t darkest = PackedRgb(wood);
    std::int32_t darkestSum = wood.red + wood.green + wood.blue;
    for (const LoggedShape& shape : tree.shapes) {
        if (TagOf(shape).part != ShapePart::kWood) continue;
        const Rgb c = RgbOf(shape.colour);
        if (c.red + c.green + c.blue < darkestSum) {
            darkestSum = c.red + c.green + c.blue;
            darkest = shape.colour;
        }
    }
    return Mixed(RgbOf(darkest), wood, 0.25);
}

// The limbs of a shed crown, painted on canvas: one from the tree's own
// wood (or its foot) towards each target, bending a little halfway, where
// a twig forks off; each kept inside the crown it grew in.
void PaintLimbs(const VariantCell& cell, const RecordedTree& tree, AddedShapes& added) {
    const double size = tree.cellSize;
    const std::vector<Point> centres = CrownCentres(tree);
    if (centres.empty()) return;
    const std::vector<Segment> bars = WoodBars(tree.shapes);
    const TreeCover cover(tree);
    const auto count = static_cast<std::size_t>(std::clamp(static_cast<std::int32_t>(std::lround(size / 7.0)), 3, 9));
    // The fork: the top of the highest bar of its trunk, or the foot.
    Point fork{tree.axisX, tree.baseY - 0.3};
    for (const Segment& bar : bars) {
        for (const Point& end : {bar.a, bar.b}) {
            if (end.y < fork.y && bar.thickness >= 0.8 * std::max(1.0, 0.04 * size)) fork = end;
        }
    }
    // Stems from the foot (a bush's) fan out less wide than a trunk's limbs.
    std::vector<Point> targets = FanTargets(centres, fork, count, bars.empty() ? 55.0 : 75.0);
    const std::size_t fanned = targets.size();
    // Below the fork, limbs off the trunk's sides, clear of the ground.
    std::vector<Point> near = targets;
    near.push_back(fork);
    const double lowest = tree.baseY - 0.3 * (tree.baseY - TopOf(tree));
    for (const Point& p : SideTargets(centres, near, fork.y, lowest, count, 0.09 * size)) targets.push_back(p);
    const Rgb wood = WoodColour(tree, cell.settings.Style());
    const Rgb twig = TwigColour(tree, wood);
    const double thinnest = 1.1;
    const double trunkThick = std::max(thinnest, 0.05 * size);
    VariantRandom random(cell.seed, 606);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const Point target = targets[k];
        // The fan from the fork (stems from the foot, a little apart, for a
        // tree without wood); the side limbs from the trunk below their
        // target, so that they rise.
        Point from = fork;
        double thick = std::clamp(0.4 * trunkThick, thinnest, std::max(thinnest, 0.045 * size));
        if (bars.empty()) from.x += (random.Unit() - 0.5) * 0.08 * size;
        if (const NearestPoint on = NearestOnBars(bars, {target.x, target.y + 0.6 * std::abs(target.x - fork.x)});
            k >= fanned && on.bar != nullptr) {
            from = on.at;
            thick = std::clamp(0.35 * on.bar->thickness, thinnest, std::max(thinnest, 0.045 * size));
        } else if (const NearestPoint at = NearestOnBars(bars, fork); at.bar != nullptr) {
            thick = std::clamp(0.45 * at.bar->thickness, thinnest, std::max(thinnest, 0.045 * size));
        }
        // The tip short of the clump's centre, pulled back until the limb
        // stays inside the tree.
        // A stem from the ground is looked at from just above it.
        const Point start = bars.empty() ? Point{from.x, from.y - 0.75} : from;
        double reach = 0.9;
        Point tip = from;
        while (reach > 0.2) {
            tip = {from.x + reach * (target.x - from.x), from.y + reach * (target.y - from.y)};
            if (InsideAlong(cover, start, tip)) break;
            reach -= 0.15;
        }
        if (reach <= 0.2) continue;
        const double length = std::hypot(tip.x - from.x, tip.y - from.y);
        if (length < 1.0) continue;
        // The bend: halfway, off the straight line by up to a tenth of its length.
        const Point across{-(tip.y - from.y) / length, (tip.x - from.x) / length};
        const double bend = (random.Unit() - 0.5) * 0.2 * length;
        Point middle{0.5 * (from.x + tip.x) + bend * across.x, 0.5 * (from.y + tip.y) + bend * across.y};
        if (!InsideAlong(cover, start, middle) || !InsideAlong(cover, middle, tip)) middle = {0.5 * (from.x + tip.x), 0.5 * (from.y + tip.y)};
        added.Colour(wood);
        added.canvas.Bar(from.x, from.y, middle.x, middle.y, thick);
        added.Colour(thick > 1.6 * thinnest ? wood : twig);
        added.canvas.Bar(middle.x, middle.y, tip.x, tip.y, std::max(thinnest, 0.65 * thick));
        // A twig forking off at the bend, to one side or the other.
        const double turn = (k % 2 == 0 ? 1.0 : -1.0) * (30.0 + 20.0 * random.Unit());
        const Point out = Turned({tip.x - middle.x, tip.y - middle.y}, turn);
        const Point twigTip{middle.x + 0.6 * out.x, middle.y + 0.6 * out.y};
        if (InsideAlong(cover, middle, twigTip)) {
            added.Colour(twig);
            added.canvas.Bar(middle.x, middle.y, twigTip.x, twigTip.y, thinnest);
        }
        // And the tip splits in two, where there is room for it.
        if (length < 6.0) continue;
        for (const double split : {-25.0, 25.0}) {
            const Point fork2 = Turned({tip.x - middle.x, tip.y - middle.y}, split);
            const Point end{tip.x + 0.35 * fork2.x, tip.y + 0.35 * fork2.y};
            if (!InsideAlong(cover, tip, end)) continue;
            added.Colour(twig);
            added.canvas.Bar(tip.x, tip.y, end.x, end.y, thinnest);
        }
    }
}

// An evergreen's trunk on up through its crown: from the top of its
// thickest bar to two thirds of the way to the tree's top, thinning.
void PaintLeader(const VariantCell& cell, const RecordedTree& tree, AddedShapes& added) {
    const std::vector<Segment> bars = WoodBars(tree.shapes);
    const Segment* trunk = nullptr;
    for (const Segment& bar : bars) {
        if (trunk == nullptr || bar.thickness > trunk->thickness) trunk = &bar;
    }
    if (trunk == nullptr) return;
    const Point top = trunk->a.y < trunk->b.y ? trunk->a : trunk->b;
    const double goal = top.y - 0.66 * (top.y - TopOf(tree));
    if (top.y - goal < 2.0) return;
    const Point middle{top.x, 0.5 * (top.y + goal)};
    added.Colour(WoodColour(tree, cell.settings.Style()));
    added.canvas.Bar(top.x, top.y + 0.5, middle.x, middle.y, std::max(1.1, 0.8 * trunk->thickness));
    added.canvas.Bar(middle.x, middle.y + 0.5, middle.x, goal, std::max(1.1, 0.5 * trunk->thickness));
}

}  // namespace

std::vector<LoggedShape> HiddenWood(const VariantCell& cell, const RecordedTree& tree) {
    std::vector<LoggedShape> shapes;
    if (CrownCentres(tree).empty()) return shapes;
    AddedShapes added(cell.surface);
    cell.surface.SetShapeLog(&shapes);
    if (cell.species.evergreen) {
        PaintLeader(cell, tree, added);
    } else {
        PaintLimbs(cell, tree, added);
    }
    cell.surface.SetShapeLog(nullptr);
    cell.surface.SetShapeTag(0);
    return shapes;
}

void PaintBareLimbs(const VariantCell& cell, const RecordedTree& tree) {
    for (const LoggedShape& shape : HiddenWood(cell, tree)) cell.surface.Replay(shape);
}

void PaintSnowOnBars(const VariantCell& cell, const RecordedTree& tree, std::span<const LoggedShape> shapes) {
    const double size = tree.cellSize;
    const std::vector<Segment> bars = WoodBars(shapes);
    VariantRandom random(cell.seed, 707);
    AddedShapes added(cell.surface);
    const Rgb snow = cell.settings.Style().snow;
    auto settle = [&](const Segment& bar, double from, double to) {
        // Along its upper side, a little proud of it.
        const double length = bar.Length();
        Point up{-(bar.b.y - bar.a.y) / length, (bar.b.x - bar.a.x) / length};
        if (up.y > 0.0) up = {-up.x, -up.y};
        const double thick = std::clamp(0.5 * bar.thickness, 1.0, 1.0 + 0.03 * size);
        const double lift = 0.5 * bar.thickness - 0.5 * thick + 0.45;
        const Point a = bar.At(from), b = bar.At(to);
        added.Colour(snow, ShapePart::kOther);
        added.canvas.Bar(a.x + lift * up.x, a.y + lift * up.y, b.x + lift * up.x, b.y + lift * up.y, thick);
    };
    const Segment* flattest = nullptr;
    bool settled = false;
    for (const Segment& bar : bars) {
        const double length = bar.Length();
        const double steep = std::abs(bar.b.y - bar.a.y), flat = std::abs(bar.b.x - bar.a.x);
        // A bar drawn over a thicker one (a lit side, a mark) holds none of its own.
        const Point middle = bar.At(0.5);
        const bool over = std::any_of(bars.begin(), bars.end(), [&](const Segment& other) {
            if (&other == &bar || other.thickness <= bar.thickness) return false;
            const Point on = NearestOnBars(std::span(&other, 1), middle).at;
            const double dx = on.x - middle.x, dy = on.y - middle.y;
            return dx * dx + dy * dy < 0.25 * other.thickness * other.thickness;
        });
        const double from = 0.25 * random.Unit(), to = 0.65 + 0.35 * random.Unit();
        const bool holds = random.Unit() < 0.8;
        if (length < 1.5 || over || steep > 2.5 * flat) continue;
        if (flattest == nullptr || steep * flattest->Length() < std::abs(flattest->b.y - flattest->a.y) * length) {
            flattest = &bar;
        }
        if (!holds) continue;
        settle(bar, from, to);
        settled = true;
    }
    // However steep its limbs, a little snow on the flattest.
    if (!settled && flattest != nullptr) settle(*flattest, 0.1, 0.9);
}

}  // namespace treesheet
