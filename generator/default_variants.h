// The default look's painting of a tree's variants, shared by its files: the
// tree recorded once from the cell's draws (every shape it would paint, with
// its tag, shape_tag.h), the placements that move, turn and scale recorded
// shapes about a point, the little randomness a state adds, and each state's
// painter. Recorded shapes painted unchanged give the still tree exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "generator/light.h"
#include "generator/shape_tag.h"
#include "generator/species_painters.h"
#include "generator/tree_variant.h"
#include "raster/drawing_surface.h"

namespace treesheet {

using LoggedShape = DrawingSurface::LoggedShape;

struct Point {
    double x = 0.0, y = 0.0;
};

// The small generator of a state's own randomness (SplitMix64), seeded from
// the cell's draws and the state, never from the sheet's source.
class VariantRandom {
public:
    VariantRandom(std::uint64_t seed, std::uint64_t salt) : state_(seed ^ (salt * 0xD1B54A32D192ED03ull)) {}
    std::uint64_t Next();
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

private:
    std::uint64_t state_;
};

// A cell's tree as the still painting would paint it, and where it stands.
struct RecordedTree {
    std::vector<LoggedShape> shapes;  // in painting order
    CrownStyle style;
    double axisX = 0.0, baseY = 0.0;  // the trunk's base: where the tree stands
    double cellSize = 0.0;
    std::int32_t left = 0, top = 0, edge = 0;  // the cell's square
    Light light;
    // Which way the tree falls: away from the light, +1 to the right.
    double FallSide() const { return light.sideX > 0.0 ? -1.0 : 1.0; }
};

// Paints the cell's tree into the shape log instead of the surface, making
// the still tree's draws, swaying by swayAtTop.
RecordedTree RecordTree(const VariantCell& cell, double swayAtTop);

// Moves a shape: scaled by scale and turned clockwise by degrees about the
// pivot, then shifted by (dx, dy). Exact for the shapes' own geometry, which
// turns with them; a normal body's dome moves with its centre.
struct Placement {
    double pivotX = 0.0, pivotY = 0.0;
    double scale = 1.0, degrees = 0.0;
    double dx = 0.0, dy = 0.0;
    Point Of(Point p) const;
    LoggedShape Placed(const LoggedShape& shape) const;
};

ShapeTag TagOf(const LoggedShape& shape);
// The shape's centre, where the fill puts it.
Point CentreOf(const LoggedShape& shape);
// The centres of the tree's crown shapes (leaves, clumps, blossom), in order.
std::vector<Point> CrownCentres(const RecordedTree& tree);
// The colour its trunk shapes mostly take, as 0xRRGGBB; the style's middle
// trunk colour when it shows no wood.
Rgb WoodColour(const RecordedTree& tree, const TreeStyle& look);
// The topmost point any shape reaches, and the lowest.
double TopOf(const RecordedTree& tree);
double BottomOf(const RecordedTree& tree);

// A bar's centre line and thickness: a rectangle of the tree's wood along
// its length (a trunk stands along its height, a limb lies along its width).
struct Segment {
    Point a, b;
    double thickness = 0.0;
    double Length() const { return std::hypot(b.x - a.x, b.y - a.y); }
    Point At(double t) const { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }
};
// The rectangles among shapes tagged wood, as bars.
std::vector<Segment> WoodBars(std::span<const LoggedShape> shapes);
// Whether the shape's fill covers p (its box or its oval, turned).
bool Covers(const LoggedShape& shape, Point p);
// The point of the bars nearest p, and the bar it lies on; p itself and
// no bar when there are none.
struct NearestPoint {
    Point at;
    const Segment* bar = nullptr;
};
NearestPoint NearestOnBars(std::span<const Segment> bars, Point p);

Rgb RgbOf(std::uint32_t colour);
std::uint32_t PackedRgb(const Rgb& colour);
Rgb Mixed(const Rgb& a, const Rgb& b, double t);  // a at 0, b at 1

// A canvas for the shapes a state adds (limbs, snow, rings, a stem), on the
// cell's surface; its random source is never drawn from.
struct AddedShapes {
    RandomSource unused;
    DefaultLookCanvas canvas;
    explicit AddedShapes(DrawingSurface& surface);
    void Colour(const Rgb& colour, ShapePart part = ShapePart::kWood);
};

// The seasons: the crown recoloured from the season's palette for the
// species (spring, autumn, an evergreen's winter) band by band; winter
// strips a tree that sheds its leaves to its wood and the limbs the crown
// hid, with snow on them, and gives an evergreen snow on its tops.
// The tree's shapes are recoloured in place.
void PaintSeason(const VariantCell& cell, RecordedTree& tree);
// Growing up: the sapling's stem and few leaves, the young tree's smaller,
// thinner crown, both on the grown tree's spot.
void PaintGrowth(const VariantCell& cell, const RecordedTree& tree);
// Cut down (felling.cpp): the stump, the felled log beside it, the fall.
void PaintStump(const VariantCell& cell, const RecordedTree& tree);
void PaintFelled(const VariantCell& cell, const RecordedTree& tree);
void PaintFall(const VariantCell& cell, const RecordedTree& tree);
// The wood the crown hid (bare_limbs.cpp), recorded as shapes: the limbs
// of a tree that sheds its leaves, each from the nearest of its own wood
// (from the foot when it shows none) out towards its crown's clumps and
// inside the crown's outline; an evergreen's trunk going on up through its
// crown. None for a tree without a crown.
std::vector<LoggedShape> HiddenWood(const VariantCell& cell, const RecordedTree& tree);
// The bare limbs a shed crown shows.
void PaintBareLimbs(const VariantCell& cell, const RecordedTree& tree);
// A little snow along the top of the bars among shapes that lie flat
// enough to hold it.
void PaintSnowOnBars(const VariantCell& cell, const RecordedTree& tree, std::span<const LoggedShape> shapes);

// The season a state paints (None for the states that are no season).
Season SeasonOf(TreeState state);
// The season's palette a tree of the species takes, in both looks: one
// naming the species, else (for a species that sheds its leaves) one of
// the season's general palettes, picked by the cell's own randomness;
// none keeps its colours.
const Palette* SeasonPalette(const TreeStyle& look, Season season, const SpeciesEntry& species, std::uint64_t seed);

// How far the crown moves in frame k of the hit's frames: a shake that dies
// away, back to 0 (the still tree) in the last frame.
double HitSway(const TreeVariant& variant, double cellSize, double side);

}  // namespace treesheet
