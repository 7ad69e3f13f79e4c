// Cutting a tree down: the stump (the tree's own wood cut low, its rings on
// top), the felled log (the wood above the cut, laid on the ground beside
// the stump, its cut end showing its rings) and the fall between them (the
// tree above the cut turning about the hinge on the side it falls to).
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "generator/default_variants.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

// Bare wood where it is cut, lighter than the bark.
constexpr Rgb kCutWood{226, 194, 142};

// How high above the ground the tree is cut.
double CutY(const RecordedTree& tree) {
    return tree.baseY - std::max(1.6, std::min(0.12 * tree.cellSize, 0.16 * (tree.baseY - TopOf(tree))));
}

// A cut face: an oval of bare wood whose rings show when it is big enough,
// its long side along (alongX, alongY).
void PaintRings(AddedShapes& added, const Rgb& wood, Point centre, double along, double across, double degrees) {
    const Rgb face = Mixed(wood, kCutWood, 0.75);
    added.Colour(face, ShapePart::kWood);
    added.canvas.Oval(centre.x, centre.y, std::max(0.6, along), std::max(0.6, across), degrees);
    if (along < 1.8) return;
    added.Colour(Mixed(face, wood, 0.45), ShapePart::kWood);
    added.canvas.Oval(centre.x, centre.y, 0.62 * along, std::max(0.5, 0.62 * across), degrees);
    added.Colour(face, ShapePart::kWood);
    added.canvas.Oval(centre.x, centre.y, 0.36 * along, std::max(0.5, 0.36 * across), degrees);
    if (along < 3.5) return;
    added.Colour(Mixed(face, wood, 0.6), ShapePart::kWood);
    added.canvas.Oval(centre.x, centre.y, 0.14 * along, std::max(0.5, 0.14 * across), degrees);
}

// The wood the stump and the log are cut from: the tree's own, and an
// evergreen's trunk on up through its crown (a shed crown's limbs lie
// beyond the log's length and above the stump).
std::vector<LoggedShape> WoodOf(const VariantCell& cell, const RecordedTree& tree) {
    std::vector<LoggedShape> wood;
    for (const LoggedShape& shape : tree.shapes) {
        if (TagOf(shape).IsWood()) wood.push_back(shape);
    }
    if (cell.species.evergreen) {
        for (const LoggedShape& shape : HiddenWood(cell, tree)) wood.push_back(shape);
    }
    return wood;
}

// Where the tree was cut, as the stump shows it.
struct Cut {
    double y = 0.0;
    double left = 0.0, right = 0.0;  // the cut's ends, around the trunk's axis
    bool trunk = false;              // through a trunk, not a bush's stems
    double stem = 1.0;               // a cut stem's thickness, without a trunk
    double Width() const { return right - left; }
    double Middle() const { return 0.5 * (left + right); }
};

// The stump: the wood below the cut, and its rings on each cut stem.
// Returns the cut through the stem nearest the tree's axis.
Cut PaintStumpOf(const VariantCell& cell, const RecordedTree& tree, const std::vector<LoggedShape>& wood) {
    Cut cut;
    cut.y = CutY(tree);
    const Rgb colour = WoodColour(tree, cell.settings.Style());
    AddedShapes added(cell.surface);
    auto face = [&](double left, double right) {
        // Inside the bark's rim, a flat oval seen from a little above.
        const double half = 0.5 * (right - left);
        PaintRings(added, colour, {0.5 * (left + right), cut.y}, std::max(0.6, half - 0.4),
                   std::max(0.7, 0.64 * half), 0.0);
    };
    // The trunk's cut: the thickest of the tree's own bars the line crosses
    // (a root flare around it keeps its bark).
    const Segment* trunk = nullptr;
    const std::vector<Segment> bars = WoodBars(tree.shapes);
    for (const Segment& bar : bars) {
        if (std::min(bar.a.y, bar.b.y) <= cut.y && std::max(bar.a.y, bar.b.y) >= cut.y &&
            (trunk == nullptr || bar.thickness > trunk->thickness)) {
            trunk = &bar;
        }
    }
    if (trunk != nullptr) {
        cell.surface.SetCut(0.0, -1.0, -cut.y);
        for (const LoggedShape& shape : wood) cell.surface.Replay(shape);
        cell.surface.ClearCut();
        const double dy = trunk->b.y - trunk->a.y;
        const double x = std::abs(dy) > 1e-9 ? trunk->At((cut.y - trunk->a.y) / dy).x : trunk->a.x;
        cut.left = x - 0.5 * trunk->thickness;
        cut.right = x + 0.5 * trunk->thickness;
        cut.trunk = true;
        face(cut.left, cut.right);
        return cut;
    }
    // A tree without a trunk (a bush): its stems cut a little above the
    // ground, three stubs side by side, each with its cut face.
    const double stem = std::max(1.1, 0.04 * tree.cellSize);
    cut.stem = stem;
    cut.left = tree.axisX - 1.8 * stem;
    cut.right = tree.axisX + 1.8 * stem;
    for (int k = -1; k <= 1; ++k) {
        const double x = tree.axisX + 1.3 * stem * k;
        const double top = cut.y + 0.35 * stem * std::abs(k);
        added.Colour(colour, ShapePart::kWood);
        added.canvas.Bar(x, tree.baseY, x + 0.4 * stem * k, top, stem);
        face(x + 0.4 * stem * k - 0.5 * stem - 0.3, x + 0.4 * stem * k + 0.5 * stem + 0.3);
    }
    return cut;
}

// The turn about the cut's hinge on the falling side that lays the tree's
// trunk, above the cut, at degrees from upright.
Placement FallOf(const RecordedTree& tree, const Cut& cut, double degrees) {
    const double side = tree.FallSide();
    Placement turn;
    turn.pivotX = side > 0.0 ? cut.right : cut.left;
    turn.pivotY = cut.y;
    turn.degrees = side * degrees;
    return turn;
}

// Paints shapes turned by turn, each cut to what lay above the cut line:
// the half-plane y <= cut.y, turned with them.
void PaintAboveCut(const VariantCell& cell, const std::vector<LoggedShape>& shapes, const Cut& cut,
                   const Placement& turn) {
    // A point q of the placed shape came from pivot + R^T (q - pivot - d),
    // so y <= cutY there is n . q <= c with n the turned (0, 1).
    const double nx = -SinDeg(turn.degrees), ny = CosDeg(turn.degrees);
    const double c = cut.y - turn.pivotY + nx * (turn.pivotX + turn.dx) + ny * (turn.pivotY + turn.dy);
    cell.surface.SetCut(nx, ny, c);
    for (const LoggedShape& shape : shapes) cell.surface.Replay(turn.Placed(shape));
    cell.surface.ClearCut();
}

// The log: the wood above the cut turned to lie on its side, let down onto
// the ground beside the stump, as long as the cell leaves room for, and
// its cut end.
void PaintLog(const VariantCell& cell, const RecordedTree& tree, const std::vector<LoggedShape>& wood,
              const Cut& cut) {
    const double side = tree.FallSide();
    const double size = tree.cellSize;
    const double thick = std::max(1.0, cut.trunk ? cut.Width() : cut.stem);
    const double gap = std::max(1.0, 0.04 * size);
    const double margin = std::max(1.0, 0.05 * size);
    Placement lying = FallOf(tree, cut, 90.0);
    lying.dx = side * gap;
    lying.dy = tree.baseY - cut.y;
    // The log's room: from its butt beside the stump to the cell's margin,
    // from the ground up to its thickness (limbs that would stick out of it
    // are trimmed to it).
    const double butt = lying.pivotX + lying.dx;
    const double end = side > 0.0 ? tree.left + tree.edge - margin : tree.left + margin;
    const auto x0 = static_cast<std::int32_t>(std::floor(std::min(butt, end)));
    const auto x1 = static_cast<std::int32_t>(std::ceil(std::max(butt, end)));
    const auto y1 = static_cast<std::int32_t>(std::ceil(tree.baseY));
    const double height = cut.trunk ? thick : 3.0 * thick;
    const auto y0 = static_cast<std::int32_t>(std::floor(tree.baseY - height - 0.5));
    cell.surface.SetClip(std::max(x0, tree.left), std::max(y0, tree.top), x1 - std::max(x0, tree.left),
                         y1 - std::max(y0, tree.top));
    AddedShapes added(cell.surface);
    const Rgb colour = WoodColour(tree, cell.settings.Style());
    // The log lies lit from above: its top edge a strip of lighter bark,
    // a pixel or a quarter of its thickness.
    const double strip = std::max(1.0, 0.25 * thick);
    const Rgb lit = Mixed(colour, {255, 255, 255}, 0.3);
    if (cut.trunk) {
        // The root flare stays with the stump.
        std::vector<LoggedShape> trunk, lighter;
        for (const LoggedShape& shape : wood) {
            if (TagOf(shape).part == ShapePart::kRoot) continue;
            trunk.push_back(shape);
            lighter.push_back(shape);
            lighter.back().colour = PackedRgb(Mixed(RgbOf(shape.colour), {255, 255, 255}, 0.3));
        }
        // The lighter log, then the log itself a strip lower over it (the
        // ground cuts what would go below it).
        PaintAboveCut(cell, lighter, cut, lying);
        Placement lower = lying;
        lower.dy += strip;
        // Where the log's room trims it (its limbs), the strip stays at the room's top.
        const std::int32_t left = std::max(x0, tree.left), top = std::max(y0, tree.top);
        const auto below = static_cast<std::int32_t>(std::lround(strip));
        cell.surface.SetClip(left, top + below, x1 - left, y1 - top - below);
        PaintAboveCut(cell, trunk, cut, lower);
        cell.surface.SetClip(left, top, x1 - left, y1 - top);
    } else {
        // A bush's stems, cut, lie in a little bundle: three side by side,
        // a little apart at their tips, each lit along its top.
        const double length = std::min(std::abs(end - butt), 0.3 * size);
        for (int k = 0; k < 3; ++k) {
            const double y = tree.baseY - 0.5 * thick - 0.8 * thick * k;
            const Rgb stem = k == 1 ? Mixed(colour, {0, 0, 0}, 0.15) : colour;
            added.Colour(k == 2 ? lit : Mixed(stem, {255, 255, 255}, 0.15), ShapePart::kWood);
            added.canvas.Bar(butt, y, butt + side * length, y - 0.3 * thick * k, thick);
            if (thick > strip) {
                added.Colour(stem, ShapePart::kWood);
                added.canvas.Bar(butt, y + 0.5 * strip, butt + side * length, y + 0.5 * strip - 0.3 * thick * k,
                                 thick - strip);
            }
        }
    }
    // The butt's cut face, upright, seen a little from the side.
    const double rx = std::max(0.6, 0.22 * thick);
    PaintRings(added, colour, {butt + side * rx, tree.baseY - 0.5 * thick}, std::max(0.7, 0.5 * thick - 0.3), rx,
               90.0);
    cell.surface.SetClip(tree.left, tree.top, tree.edge, tree.edge);
}

// How far a fall has turned in frame k of frames: slow at first, quicker as
// it goes, a quarter turn by the last frame.
double FallTurn(int frame, int frames) {
    const double t = static_cast<double>(frame) / std::max(frames - 1, 1);
    return 90.0 * std::pow(t, 1.6);
}

// The box a shape's corners reach, and the box of shapes placed.
struct Box {
    double left = std::numeric_limits<double>::infinity(), right = -std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity(), bottom = -std::numeric_limits<double>::infinity();
    void Add(const Box& other) {
        left = std::min(left, other.left);
        right = std::max(right, other.right);
        top = std::min(top, other.top);
        bottom = std::max(bottom, other.bottom);
    }
};

Box ShapeReach(const LoggedShape& shape) {
    const double c = CosDeg(shape.degrees), s = SinDeg(shape.degrees);
    Box box;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
        const double x = shape.x + u * shape.w * c - v * shape.h * s, y = shape.y + u * shape.w * s + v * shape.h * c;
        box.Add({x, x, y, y});
    }
    return box;
}

Box PlacedReach(const std::vector<LoggedShape>& shapes, const Placement& placement) {
    Box box;
    for (const LoggedShape& shape : shapes) box.Add(ShapeReach(placement.Placed(shape)));
    return box;
}

}  // namespace

void PaintStump(const VariantCell& cell, const RecordedTree& tree) { PaintStumpOf(cell, tree, WoodOf(cell, tree)); }

void PaintFelled(const VariantCell& cell, const RecordedTree& tree) {
    const std::vector<LoggedShape> wood = WoodOf(cell, tree);
    const Cut cut = PaintStumpOf(cell, tree, wood);
    PaintLog(cell, tree, wood, cut);
}

void PaintFall(const VariantCell& cell, const RecordedTree& tree) {
    const TreeVariant& fall = cell.variant;
    // The first frame is the standing tree, the last the felled log.
    if (fall.frame == 0 || fall.frames <= 1) {
        for (const LoggedShape& shape : tree.shapes) cell.surface.Replay(shape);
        return;
    }
    if (fall.frame + 1 >= fall.frames) {
        PaintFelled(cell, tree);
        return;
    }
    const std::vector<LoggedShape> wood = WoodOf(cell, tree);
    const Cut cut = PaintStumpOf(cell, tree, wood);
    // Nothing goes below the ground as it turns.
    cell.surface.SetClip(tree.left, tree.top, tree.edge,
                         std::min(tree.edge, static_cast<std::int32_t>(std::ceil(tree.baseY)) - tree.top));
    const double side = tree.FallSide();
    // A tree turns stiffly about the hinge of its trunk; a bush, cut through
    // its stems, tips over about their middle and comes to rest on the ground.
    Placement turn = FallOf(tree, cut, FallTurn(fall.frame, fall.frames));
    if (!cut.trunk) turn.pivotX = cut.Middle();
    // What lies above the cut, the part that falls.
    std::vector<LoggedShape> above;
    for (const LoggedShape& shape : tree.shapes) {
        if (ShapeReach(shape).top < cut.y) above.push_back(shape);
    }
    // One scale for every turning frame, the least that keeps each of them
    // inside the cell: the tree keeps its size all the way down.
    const double left = tree.left + 1.0, right = tree.left + tree.edge - 1.0, top = tree.top + 1.0;
    double scale = 1.0;
    for (int frame = 1; frame + 1 < fall.frames; ++frame) {
        Placement at = turn;
        at.degrees = side * FallTurn(frame, fall.frames);
        const Box reach = PlacedReach(above, at);
        auto fit = [&scale](double room, double need) {
            if (need > 1e-6) scale = std::min(scale, std::max(room, 0.0) / need);
        };
        fit(right - at.pivotX, reach.right - at.pivotX);
        fit(at.pivotX - left, at.pivotX - reach.left);
        fit(at.pivotY - top, at.pivotY - reach.top);
    }
    turn.scale = std::max(scale, 0.25);
    if (!cut.trunk) {
        // The bush's dome rests on the ground rather than hanging over it.
        const Box reach = PlacedReach(above, turn);
        turn.dy = std::max(0.0, tree.baseY - reach.bottom);
    }
    PaintAboveCut(cell, above, cut, turn);
    cell.surface.SetClip(tree.left, tree.top, tree.edge, tree.edge);
}

}  // namespace treesheet
