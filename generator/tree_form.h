// A pixel tree as geometry before it becomes pixels: the trunk with its taper
// and flare, the limbs (those the crown hides too), the leaf masses with their
// centres, radii and depth, a conifer's tiers, a palm's fronds, berries and
// bark marks, all in continuous canvas coordinates (y down) about the tree's
// anchor. A shape stage builds this value from its draws; RasteriseForm turns
// it into a TreeShape. Being a value, one tree can be changed as a whole
// before it is rasterised: scaled about its anchor, turned about its foot,
// its leaves dropped or recoloured.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <variant>
#include <vector>

#include "generator/pixel_canvas.h"
#include "generator/tree_shape.h"

namespace treesheet {

// How a piece follows a frame's sway: its rows move by the sway at their
// own height, or the whole piece by the sway at pivotY (a clump keeps its
// shading as it moves, so clumps sway a little apart), the share of the
// height raised to bend and scaled by reach (see PixelCanvas::SwayAt).
struct SwayFollow {
    float bend = 1.0f, reach = 1.0f;
    float pivotY = std::numeric_limits<float>::quiet_NaN();  // NaN: row by row
    bool AsOne() const { return !std::isnan(pivotY); }
};

// A tapering stick of wood: a limb, a twig, a fork of the trunk.
struct FormStick {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float half0 = 0.5f, half1 = 0.5f;
    TreePart part = TreePart::Limb;
    bool hidden = false;  // inside the crown: the leaves cover it (a bare tree would show it)
    SwayFollow sway;
    std::uint8_t clump = 0;  // the clump its pixels belong to, for a stick of leaves or snow
};

// The trunk, row by row from its foot up: its centre line leans by lean at
// the top (curving as the share of the height raised to curve), its half
// width tapers from halfFoot to halfTop, and on the flareRows rows above the
// ground the root flare widens it by flare each side, one side by bias more.
struct FormTrunk {
    float footX = 0, footY = 0;  // the anchor: the foot of the centre line
    float topY = 0;              // where the trunk ends, inside the crown
    float halfFoot = 1, halfTop = 1;
    float lean = 0, curve = 1;
    float flare = 0, flareRows = 0, flareBias = 0;  // bias: -1 the left root longer, 1 the right
    std::int32_t ground = 0;     // the root flare's row, just below the foot
    std::int32_t ringEvery = 0, ringPhase = 0;  // a palm's rings: a row every ringEvery, 0 none
    SwayFollow sway;

    float CentreAt(float y) const;
    float HalfAt(float y) const;  // without the flare
};

// What a leafy piece (or a dark one) is, for the shade stage.
enum class MassKind : std::uint8_t {
    Leaves = 0,    // a clump of leaves: a dome with its own light
    Interior = 1,  // the crown's dark inside, seen through its gaps
};

// A leaf mass: an elliptic dome turned by turn (radians), its rim bumped in
// and out by up to bump of its radius (bumpLobes bumps round it, and tufts
// that break the silhouette), nothing of it below clipBelow. It owns the
// clump of that index in the form, and may carry leaf marks along its curve.
struct FormMass {
    float cx = 0, cy = 0, rx = 1, ry = 1, turn = 0;
    float bump = 0;
    std::int32_t bumpLobes = 0;
    std::int32_t tufts = 0;
    std::uint32_t seed = 0;
    float clipBelow = std::numeric_limits<float>::infinity();
    float markSpacing = 0;  // pixels between leaf marks along the curve; 0: none
    // Its highlight: the pixels within glintRadius of the point glint (in
    // shares of its radii from its centre, towards the light) are marked as
    // its lit cluster; a radius of 0: none.
    float glintX = 0, glintY = 0, glintRadius = 0;
    TreePart part = TreePart::Crown;
    std::uint8_t clump = 0;
    SwayFollow sway;
};

// A conifer's tier: a cone's slice from its top (halfTop wide) to its lower
// edge (halfBottom at the tips), the edge drooping by droop in its middle and
// jagged into points every jagStep pixels, jag deep. Its pixels under the
// tier above (index above, -1 none) face down into its shadow.
struct FormTier {
    float axis = 0, top = 0, bottom = 0, halfTop = 0, halfBottom = 1;
    float droop = 0, profile = 0.7f;
    float jag = 0, jagStep = 3;
    float shadowDepth = 1;
    std::int32_t above = -1;
    std::uint32_t seed = 0;
    std::uint8_t clump = 0;
    SwayFollow sway;

    float HalfAt(float y) const;
    float LowerEdge(float dx) const;  // the lower edge below the point dx from the axis, jags included
};

// A palm's frond: an arc from (x, y) at angle (radians above the horizontal,
// to the right), drooping towards its tip, widest before its middle; its tip
// swings tipSwing times further than its base in a frame's sway. Leaflets
// (from 32 px) hang from it every leafletStep pixels.
struct FormFrond {
    float x = 0, y = 0, angle = 0, length = 1, droop = 0, half = 0.5f;
    float tipSwing = 0.4f;
    float leafletStep = 0;
    std::uint8_t clump = 0;
    SwayFollow sway;

    float X(float s) const { return x + length * s * std::cos(angle); }
    float Y(float s) const { return y - length * (s * std::sin(angle) - droop * s * s); }
};

// A few pixels of their own colour (a berry, a flower): w x h from (x, y),
// only over pixels of the part onto.
struct FormDot {
    float x = 0, y = 0;
    std::int32_t w = 2, h = 1;
    TreePart part = TreePart::Berry;
    TreePart onto = TreePart::Crown;
    SwayFollow sway;
};

// A dark mark across the trunk's row y from one side, length pixels long.
struct FormBarkMark {
    std::int32_t y = 0;
    bool fromLeft = true;
    std::int32_t length = 1;
};

// Where a mass's highlight lies and how large it is in a cell of that many
// pixels: a spot towards the light (x right, y down), on every mass alike.
void PlaceGlint(FormMass& mass, std::int32_t edge, float lightX, float lightY);

using FormPiece = std::variant<FormStick, FormTrunk, FormMass, FormTier, FormFrond, FormDot, FormBarkMark>;

struct TreeForm {
    float anchorX = 0, anchorY = 0;
    std::vector<Clump> clumps;      // what each leafy piece's clump index names
    std::vector<FormPiece> pieces;  // back to front: a pixel is the last piece's that covers it

    std::uint8_t AddClump(const Clump& clump);
};

// The pixels of the form in the canvas, a frame's sway at the top of the
// tree moving each piece as it follows it, cut to the sway's room. A
// canvas with a change (PixelCanvas::Change) rasterises the changed form.
void RasteriseForm(const TreeForm& form, PixelCanvas& canvas, double swayAtTop);

// A small generator of unit values for a shape stage that needs more than
// its draws: seeded from them, so it takes nothing from the sheet's source.
class FormRandom {
public:
    FormRandom(std::span<const double> draws, std::uint64_t salt);
    double Unit();                      // in [0, 1)
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    std::uint32_t Word();

private:
    std::uint64_t state_;
};

}  // namespace treesheet
