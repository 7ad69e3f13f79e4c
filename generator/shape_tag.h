// What a default-look shape is, told to the drawing surface as its tag
// (DrawingSurface::SetShapeTag) for the painters of a tree's variants: the
// part of the tree it paints, the band of the palette it takes, and how far
// its colour was lifted over that band (the tree's shift and the shape's own
// jitter). A tree recorded with its tags can be recoloured band by band for
// a season, or stripped of its leaves, exactly as it was painted.
#pragma once

#include <cstdint>

namespace treesheet {

enum class ShapePart : std::uint8_t {
    kOther = 0,
    kWood = 1,       // trunk, limbs, twigs, bark marks
    kRoot = 2,       // the root flare's strokes
    kLeaf = 3,       // a leaf, a clump, a frond, a tier: the crown palette's bands
    kAlternate = 4,  // the crown palette's alternate set: blossom, berries, snow
};

struct ShapeTag {
    ShapePart part = ShapePart::kOther;
    std::int32_t band = 0;  // 0 (the darkest) to 2
    std::int32_t lift = 0;  // added to every channel of the band

    std::uint32_t Packed() const {
        return static_cast<std::uint32_t>(part) | static_cast<std::uint32_t>(band & 3) << 4 |
               static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(lift))) << 16;
    }
    static ShapeTag Of(std::uint32_t packed) {
        return {static_cast<ShapePart>(packed & 0xF), static_cast<std::int32_t>(packed >> 4 & 3),
                static_cast<std::int16_t>(static_cast<std::uint16_t>(packed >> 16))};
    }
    bool IsCrown() const { return part == ShapePart::kLeaf || part == ShapePart::kAlternate; }
    bool IsWood() const { return part == ShapePart::kWood || part == ShapePart::kRoot; }
};

}  // namespace treesheet
