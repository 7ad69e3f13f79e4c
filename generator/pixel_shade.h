// The pixel look's shade stage: a tree's shape and a light become a few tones
// per part (taken from the palette's bands and the trunk's colour, shadows
// cooler and lights warmer), a selective outline, and clean pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generator/light.h"
#include "generator/style_tables.h"
#include "generator/tree_shape.h"

namespace treesheet {

struct ShadeRequest {
    std::array<Rgb, 3> bands{};  // the crown's palette bands, lowest (darkest) first, the tree's shift applied
    bool hasAlternate = false;
    std::array<Rgb, 3> alternateBands{};
    double alternateChance = 0.0;  // a clump whose draw is below it takes the alternate's lights
    Rgb trunk;
    // A trunk palette's bands (darkest first) take the place of the one trunk colour.
    bool hasTrunkBands = false;
    std::array<Rgb, 3> trunkBands{};
    // The crown's tones stay at least this far darker (OKLab L) than the
    // trunk's lightest tone, so a pale trunk stays the lightest part; 0: no limit.
    float crownBelowTrunk = 0.0f;
    Light light = LightFrom({-1.0, -1.0});
    bool outline = true;
    // A tree of bare wood (no leaves): the wood takes the crown's share of
    // the tones too.
    bool woodOnly = false;
};

// How many tones each part gets at a canvas edge: up to 32 px a tree keeps
// to 8 colours, up to 64 px to 12, outline and trunk included.
struct ToneBudget {
    std::int32_t crown = 4, alternate = 0, trunk = 2;
};
ToneBudget TonesFor(std::int32_t edge, bool hasAlternate);

// The light level of a surface facing normal: the cosine to the light.
inline float Lambert(const SurfaceNormal& normal, const LightVector& light) {
    return normal.x * light.x + normal.y * light.y + normal.z * light.z;
}

// Writes the tree's edge x edge pixels (0xAARRGGBB, 0 where nothing is).
// Given normals, also each shown pixel's surface normal, following its tone:
// a pixel of the shape takes the mean normal of the pixels of its clump (or
// its part, off the crown) shaded in the same tone, so an engine's light
// from the style's direction lights each band alike, as the tones do, and
// lights from elsewhere still find each band's side; an outline pixel, or a
// hole closed, takes the normal of the pixel of the part it borders.
void ShadeTree(const TreeShape& shape, const ShadeRequest& request, std::vector<std::uint32_t>& pixels,
               std::vector<SurfaceNormal>* normals = nullptr);

}  // namespace treesheet
