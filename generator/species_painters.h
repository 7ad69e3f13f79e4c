// What every species file (generator/species/) gives and uses: its form (a
// painter per look, its texture draws, its rules) in its row of the species
// table, the draws a tree's shape is made from, the room it may fill, and
// its colours in the default look. Each species works its form out once
// from its draws and the room, and both looks draw that same form, so a
// seed's conifer has the same tiers in either look.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "generator/crown_painter.h"
#include "generator/light.h"
#include "generator/pixel_canvas.h"
#include "generator/pixel_shade.h"
#include "generator/random_source.h"
#include "generator/style_tables.h"
#include "raster/drawing_surface.h"

namespace treesheet {

// The unit draws a species' shape takes, after its style, in both looks.
inline constexpr std::size_t kSpeciesShapeDraws = 24;
using ShapeDraws = std::array<double, kSpeciesShapeDraws>;

// What a species painter is asked for.
struct SpeciesTree {
    CrownStyle style;
    const TreeStyle* look = nullptr;
    ShapeDraws draws{};
    float cellSize = 0.0f;
    double swayAtTop = 0.0;
    Light light;  // the style's: the default look lights its sides

    // The value the draw in slot takes in the style's range of the
    // species' shape key (its place among the row's shape keys).
    double DrawnReal(std::size_t key, std::size_t slot) const;
    std::int32_t DrawnWhole(std::size_t key, std::size_t slot) const;
    // The size class's share of the room, 0.84 (class 0) to 1 (class 4).
    double SizeShare() const;
};

// The room a tree may fill, in the coordinates of the look that paints it
// (y down): it stands at (axisX, baseY); nothing of the still tree goes
// above topY or beside [left, right].
struct TreeRoom {
    double axisX = 0.0, baseY = 0.0, topY = 0.0, left = 0.0, right = 0.0;
    double Height() const { return baseY - topY; }
    double HalfWidth() const { return std::min(axisX - left, right - axisX); }
};

// The default look's canvas: the cell's surface, the random source the
// texture draws come from, and the tree's colours.
struct DefaultLookCanvas {
    DrawingSurface& surface;
    RandomSource& random;
    std::array<Rgb, 3> leaves;  // the crown palette's bands with the tree's shift, darkest first
    bool hasAlternate = false;
    std::array<Rgb, 3> alternate{};
    double alternateChance = 0.0;
    std::array<Rgb, 3> wood;  // the trunk's: a trunk palette's bands, or its one colour darker, as is, lighter
    IntRange jitter;          // a blob's own brightness: jitterStep times a whole number from jitter
    std::int32_t jitterStep = 0;
    std::int32_t shift = 0;   // the tree's brightness shift, which leaves and alternate carry already

    // Sets the colour to base lifted by lift on every channel, each channel
    // clamped. The shapes painted in it are tagged (shape_tag.h) by the set
    // base comes from: a band of leaves or of the alternate colours (lifted
    // by the shift and lift), else wood.
    void Colour(const Rgb& base, std::int32_t lift = 0);
    // An oval about its centre, turned by degrees (clockwise).
    void Oval(double cx, double cy, double rx, double ry, double degrees = 0.0);
    // A bar of the given thickness from (x0, y0) to (x1, y1): a limb, a mark.
    void Bar(double x0, double y0, double x1, double y1, double thickness);
    // The strip along that bar's side facing (towardX, towardY), share of
    // its thickness: its lit or its shadowed side. A colour on the bar's
    // surface, not a shape of its own: the normal layer keeps the bar's.
    void SideOfBar(double x0, double y0, double x1, double y1, double thickness, double towardX, double towardY,
                   double share);
};

// The rules of a species that the painting of any species keeps, from its
// form. A species states only those it has.
struct SpeciesRules {
    // The lowest brightness shift its trees take, in both looks.
    std::int32_t darkestShift = std::numeric_limits<std::int32_t>::min();
    // How far darker (OKLab lightness) than the bark's lightest tone its
    // leaves stay, in both looks: a pale trunk stays the lightest part. 0: no limit.
    float leavesBelowBark = 0.0f;
    // Its palette's alternate colours are berries or flowers it places
    // itself, never a whole clump's lights (the pixel look's shading).
    bool alternateIsBerries = false;
    // Bare wood, no leaves: the pixel look gives the wood the crown's tones too.
    bool bareWood = false;
    // Its bark in the pixel look, from the trunk colour a cell draws.
    BarkTint bark{};
};

// How a species' tree is drawn in either look (SpeciesEntry::form).
struct SpeciesForm {
    // The draws the default look's texture makes after the shape's; the
    // pixel look steps over them, so both looks make the same draws.
    std::uint64_t textureDraws;
    // Paints the tree in the default look; the canvas holds its colours.
    void (*paintDefault)(DefaultLookCanvas& canvas, const SpeciesTree& tree, const TreeRoom& room);
    // Fills the pixel look's canvas (its usable rows and columns make the
    // room) with the tree's shape, which is then shaded.
    void (*shapePixel)(PixelCanvas& canvas, const SpeciesTree& tree);
    SpeciesRules rules;
};

// The rows of the species table (species_table.cpp), each defined in its
// species' own file.
extern const SpeciesEntry kBroadleafRow, kConiferRow, kBirchRow, kPalmRow, kBushRow, kDeadRow;

// The room of a pixel canvas: its usable columns and rows, the tree
// standing on the cell's centre line (a column edge, or the middle of a
// column for a trunk of odd width).
TreeRoom RoomOf(const PixelCanvas& canvas, double axisX);

// The fewest rows from the ground up to a crown's lower edge that leave
// two rows of bare trunk showing: with an outline, the foot's row and the
// outline's under the crown take theirs; the default look's foot is a flat
// oval and it has no outline.
double FewestBareRows(bool outline);

}  // namespace treesheet
