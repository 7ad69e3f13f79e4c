// Drawing a species' shape into a TreeShape in whole pixels: the rows and
// columns a tree may use (a free row or column and the outline's at the
// cell's edges, and the sway's room beside the still tree), and the few
// solids every species is built of: domes, tapering limbs, tiers. A pixel
// belongs to the last solid painted over it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "generator/tree_shape.h"

namespace treesheet {

SurfaceNormal UnitNormal(float x, float y, float z);

// A blend of two normals, share of the second.
SurfaceNormal Blended(const SurfaceNormal& a, const SurfaceNormal& b, float share);

class PixelCanvas {
public:
    // edge x edge pixels; baseDepth is the trunk's base below the top (the
    // anchor's row); outline keeps a row and column for it.
    PixelCanvas(std::int32_t edge, double baseDepth, bool outline);

    TreeShape& Shape() { return shape_; }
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
    double BaseDepth() const { return baseDepth_; }

    // The whole pixels a frame's sway moves a point at canvas row y by:
    // swayAtTop times its height's share of the base depth, raised to
    // bend (1: a straight lean, 2: a curve stiff at the foot) and scaled by
    // reach, cut to the room.
    std::int32_t SwayAt(double swayAtTop, double y, double bend = 1.0, double reach = 1.0) const;

    // Sets one pixel; pixels outside the cell's usable square are left, so
    // no solid can reach the cell's edge or its outline's row and columns.
    void Put(std::int32_t x, std::int32_t y, TreePart part, std::uint8_t clump, const SurfaceNormal& normal);

    // A dome: the ellipse about (cx, cy) with radii rx, ry, its surface
    // facing out of the picture at the centre and sideways at the rim.
    void Dome(float cx, float cy, float rx, float ry, TreePart part, std::uint8_t clump);

    // A tapering limb from (x0, y0) to (x1, y1), half as wide as halfWidth0
    // at its start and halfWidth1 at its end (at least a pixel's line), its
    // surface a cylinder round its axis.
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

    // A pixel walled in on four sides takes the part, clump and normal of
    // the pixel above it.
    void CloseHoles();

private:
    TreeShape shape_;
    std::int32_t margin_ = 0, room_ = 0, ground_ = 0;
    double baseDepth_ = 0.0;
};

}  // namespace treesheet
