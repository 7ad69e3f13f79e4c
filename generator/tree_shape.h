// The seam between a tree's shape and its shading: a small canvas of the
// cell's whole pixels that says, for each, which part of the tree it belongs
// to, which clump, and which way its surface faces. A shape stage (one per
// kind of tree) fills it; the shade stage turns it into tones and pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace treesheet {

// Leaves (a crown's clumps, a conifer's tiers, a palm's fronds, a bush's
// berries) take the palette's tones; wood (trunk, roots, limbs, marks on the
// bark) the trunk's.
enum class TreePart : std::uint8_t {
    None = 0,
    Crown = 1,
    Trunk = 2,
    Root = 3,
    Limb = 4,   // a branch, bare or leading to a clump
    Frond = 5,  // a palm's leaf
    Mark = 6,   // a dark mark on the bark
    Berry = 7,  // a berry or flower: the palette's alternate colour
};

// Whether the part is leaves (the crown's tones and outline) or wood.
inline bool IsLeaves(TreePart part) {
    return part == TreePart::Crown || part == TreePart::Frond || part == TreePart::Berry;
}
inline bool IsWood(TreePart part) {
    return part == TreePart::Trunk || part == TreePart::Root || part == TreePart::Limb || part == TreePart::Mark;
}

// A unit vector out of the picture's surface: x to the right, y down, z
// towards the viewer.
struct SurfaceNormal {
    float x = 0.0f, y = 0.0f, z = 1.0f;
};

// The vector (x, y, z) scaled to unit length; a zero vector faces the viewer.
inline SurfaceNormal UnitNormal(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f)) return {};
    return {x / length, y / length, z / length};
}

// The surface of an upright cylinder (a trunk's row, a tier's slice) at
// across (-1 at its left edge, 1 at its right), tipped up (below 0) or down
// by facing; its depth is at least sqrt(floor), so even its edge faces a
// little out of the picture.
inline SurfaceNormal CylinderNormal(float across, float facing, float floor = 0.1f) {
    return UnitNormal(across, facing, std::sqrt(std::max(floor, 1.0f - across * across)));
}

// One clump of the crown (a dome of leaves, a tier of a cone, a frond): its
// centre in canvas pixels, the unit draw that decides whether it takes the
// palette's alternate colours, how far to the front of the crown it lies (0
// at the back, 1 at the front: the shade stage darkens the clumps behind),
// and whether it is the crown's dark inside, seen through its gaps.
struct Clump {
    float centreX = 0.0f, centreY = 0.0f;
    float alternateDraw = 1.0f;
    float depth = 1.0f;
    bool interior = false;
    // A mass of leaves with an underside: its lower edge over the ground
    // darkens to a band (a tier or a frond has its own shadows).
    bool mass = false;
};

struct TreeShape {
    std::int32_t edge = 0;  // the canvas is edge x edge pixels, row 0 at the top
    std::vector<TreePart> parts;
    std::vector<std::uint8_t> clumpIds;  // index into clumps; meaningful on crown pixels
    std::vector<SurfaceNormal> normals;
    // kLeafMark where a leaf mark lies: the shade stage turns it a tone
    // lighter on its clump's lit half and a tone darker on its shadowed half;
    // kGlint where a mass's own highlight lies.
    static constexpr std::uint8_t kLeafMark = 1, kGlint = 2;
    std::vector<std::uint8_t> marks;
    std::vector<Clump> clumps;
    // Where the tree stands, in canvas pixels: the foot of the trunk's centre line.
    double anchorX = 0.0, anchorY = 0.0;

    explicit TreeShape(std::int32_t edgePixels = 0)
        : edge(edgePixels),
          parts(Area(edgePixels), TreePart::None),
          clumpIds(Area(edgePixels), 0),
          normals(Area(edgePixels)),
          marks(Area(edgePixels), 0) {}

    std::size_t At(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(edge) + static_cast<std::size_t>(x);
    }
    // One unsigned comparison each: a negative x or y wraps past any edge.
    bool Inside(std::int32_t x, std::int32_t y) const {
        return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(std::max(edge, 0)) &&
               static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(std::max(edge, 0));
    }
    TreePart PartAt(std::int32_t x, std::int32_t y) const { return Inside(x, y) ? parts[At(x, y)] : TreePart::None; }

    // One-pixel holes close: an empty pixel walled in on four sides takes
    // the part, clump and normal of the pixel above it.
    void CloseHoles() {
        for (std::int32_t y = 1; y + 1 < edge; ++y) {
            for (std::int32_t x = 1; x + 1 < edge; ++x) {
                const std::size_t at = At(x, y);
                if (parts[at] != TreePart::None) continue;
                if (PartAt(x - 1, y) == TreePart::None || PartAt(x + 1, y) == TreePart::None ||
                    PartAt(x, y - 1) == TreePart::None || PartAt(x, y + 1) == TreePart::None) {
                    continue;
                }
                const std::size_t above = At(x, y - 1);
                parts[at] = parts[above];
                clumpIds[at] = clumpIds[above];
                normals[at] = normals[above];
                marks[at] = 0;
            }
        }
    }

    // Pixels of the part that stick out alone (a single 4-neighbour of the
    // part, or none) are taken away: spurs a saw-toothed edge leaves.
    void RemoveSpurs(TreePart part) {
        std::vector<std::size_t> spurs;
        for (std::int32_t y = 0; y < edge; ++y) {
            for (std::int32_t x = 0; x < edge; ++x) {
                if (parts[At(x, y)] != part) continue;
                const int beside = (PartAt(x - 1, y) == part) + (PartAt(x + 1, y) == part) + (PartAt(x, y - 1) == part) +
                                   (PartAt(x, y + 1) == part);
                if (beside <= 1) spurs.push_back(At(x, y));
            }
        }
        for (std::size_t at : spurs) {
            parts[at] = TreePart::None;
            marks[at] = 0;
        }
    }

private:
    static std::size_t Area(std::int32_t edgePixels) {
        return edgePixels > 0 ? static_cast<std::size_t>(edgePixels) * static_cast<std::size_t>(edgePixels) : 0;
    }
};

}  // namespace treesheet
