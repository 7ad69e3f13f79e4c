// Drawing a species' shape into a TreeShape in whole pixels: the rows and
// columns a tree may use (a free row or column and the outline's at the
// cell's edges, and the sway's room beside the still tree), and the few
// solids every species is built of: domes, tapering limbs, tiers. A pixel
// belongs to the last solid painted over it.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "generator/tree_shape.h"

namespace treesheet {

class PixelTreeChange;

// A blend of two normals, share of the second.
SurfaceNormal Blended(const SurfaceNormal& a, const SurfaceNormal& b, float share);

// The pixels of an elliptic dome: every pixel whose centre lies in the
// ellipse about (cx, cy) with radii rx and ry (both above 0), row by row from
// the top, each handed to visit(x, y, normal) with the dome's surface there,
// facing out of the picture at the centre and sideways at the rim. It works
// in the precision of its arguments (32- or 64-bit reals), so every shape
// keeps the pixels its own arithmetic gives.
template <typename Real, typename Visit>
void ForEachDomePixel(Real cx, Real cy, Real rx, Real ry, const Visit& visit) {
    const auto x0 = static_cast<std::int32_t>(std::floor(cx - rx)), x1 = static_cast<std::int32_t>(std::ceil(cx + rx));
    const auto y0 = static_cast<std::int32_t>(std::floor(cy - ry)), y1 = static_cast<std::int32_t>(std::ceil(cy + ry));
    for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            const Real u = (static_cast<Real>(x) + Real(0.5) - cx) / rx, v = (static_cast<Real>(y) + Real(0.5) - cy) / ry;
            const Real d2 = u * u + v * v;
            if (d2 > Real(1)) continue;
            visit(x, y, UnitNormal(static_cast<float>(u), static_cast<float>(v), static_cast<float>(std::sqrt(Real(1) - d2))));
        }
    }
}

class PixelCanvas {
public:
    // edge x edge pixels; baseDepth is the trunk's base below the top (the
    // anchor's row); outline keeps a row and column for it.
    PixelCanvas(std::int32_t edge, double baseDepth, bool outline);

    TreeShape& Shape() { return shape_; }
    // A change the canvas's form goes through before it is rasterised
    // (RasteriseForm); none for the still tree.
    const PixelTreeChange* Change() const { return change_; }
    void SetChange(const PixelTreeChange* change) { change_ = change; }
    const TreeShape& Shape() const { return shape_; }
    std::int32_t Edge() const { return shape_.edge; }
    // The sway's room each side, and the first and last usable columns of
    // the still tree (the sway may move a part up to Room() further).
    std::int32_t Room() const { return room_; }
    std::int32_t Margin() const { return margin_; }
    float Left() const { return static_cast<float>(margin_ + room_); }
    float Right() const { return static_cast<float>(shape_.edge - margin_ - room_); }
    // The highest usable row and the ground row (the root flare's, just
    // below the trunk's base).
    std::int32_t TopRow() const { return margin_; }
    std::int32_t Ground() const { return ground_; }

    // The whole pixels a frame's sway moves a point at canvas row y by:
    // swayAtTop times its height's share of the base depth, raised to
    // bend (1: a straight lean, 2: a curve stiff at the foot) and scaled by
    // reach, cut to the room.
    std::int32_t SwayAt(double swayAtTop, double y, double bend = 1.0, double reach = 1.0) const;

    // Sets one pixel (a leaf mark on it or not); pixels outside the cell's
    // usable square are left, so no solid can reach the cell's edge or its
    // outline's row and columns.
    void Put(std::int32_t x, std::int32_t y, TreePart part, std::uint8_t clump, const SurfaceNormal& normal,
             std::uint8_t mark = 0);

    // Solids painted front to back: while a mask of the canvas's pixels is
    // given, Put leaves a pixel the mask marks and marks each pixel it sets,
    // so the frontmost solid keeps it, as the last one painted over it would
    // back to front. nullptr: every Put sets its pixel.
    void PaintFrontToBack(std::vector<std::uint8_t>* covered) { covered_ = covered; }
    // Whether a solid in front has set the pixel (never, back to front).
    bool Covered(std::int32_t x, std::int32_t y) const {
        return covered_ != nullptr && shape_.Inside(x, y) && (*covered_)[shape_.At(x, y)] != 0;
    }

    // A dome (ForEachDomePixel) of the part and clump, its radii at least
    // half a pixel.
    void Dome(float cx, float cy, float rx, float ry, TreePart part, std::uint8_t clump);

    // A tapering limb from (x0, y0) to (x1, y1), half as wide as halfWidth0
    // at its start and halfWidth1 at its end (at least a pixel's line), its
    // surface a cylinder round its axis. Half widths of half a pixel or less
    // draw a pixel's line, a pixel a step, facing the viewer.
    void Limb(float x0, float y0, float x1, float y1, float halfWidth0, float halfWidth1, TreePart part,
              std::uint8_t clump);

    // Blends the normal of every pixel of the given parts (by share) with
    // the normal of one dome over the box those pixels fill, its slope
    // across and down weighted: so a crown of small clumps, thin fronds or
    // bare limbs is lit as one mass, its lit side and top clearly lighter.
    // Taken from the pixels as they lie (a frame's sway included), the box
    // is the one a viewer sees.
    void ShadeAsOne(std::initializer_list<TreePart> parts, float across, float down, float share) {
        ShadeAsOne(parts, parts, across, down, share);
    }
    // The same with the box taken over boxParts and the blend given to the
    // pixels of shadedParts.
    void ShadeAsOne(std::initializer_list<TreePart> boxParts, std::initializer_list<TreePart> shadedParts, float across,
                    float down, float share);

private:
    TreeShape shape_;
    std::vector<std::uint8_t>* covered_ = nullptr;
    std::int32_t margin_ = 0, room_ = 0, ground_ = 0;
    double baseDepth_ = 0.0;
    const PixelTreeChange* change_ = nullptr;
};

}  // namespace treesheet
