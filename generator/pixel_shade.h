// The pixel look's shade stage: a tree's shape and a light become a few tones
// per part (ramps taken from the palette's bands and the trunk's colour, hue
// shifted from cool shadows to warm lights, their chroma capped), each leaf
// mass lit on its own with those at the back darker, a dark band along the
// crown's underside, leaf marks, the crown's shadow on the trunk, an
// outline in the style's manner, and clean pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generator/light.h"
#include "generator/style_tables.h"
#include "generator/tree_shape.h"

namespace treesheet {

// No leaf colour of the pixel look is more saturated than this (OKLab
// chroma): greens stay leaves, never neon.
inline constexpr float kLeafChromaCap = 0.20f;

// How a species' bark differs from the trunk colour a cell draws, in the
// pixel look: its hue turned (degrees, towards red below 0), its chroma
// scaled, its OKLab lightness moved. A trunk palette's colours stay as they are.
struct BarkTint {
    float hueTurn = 0.0f, chromaScale = 1.0f, lighter = 0.0f;
};
Rgb TintedBark(const Rgb& colour, const BarkTint& tint);

// Colour moved half way to the lightness of lifted, its hue and chroma kept.
Rgb KeptColour(const Rgb& colour, const Rgb& lifted);

// Whether a palette's bands have next to no colour (cream, grey, a frosted
// brown): the pixel look paints such a crown as blossom or frost on a leaf
// green rather than as a pale lump.
bool IsColourless(const std::array<Rgb, 3>& bands);
// A muted leaf green as dark as the bands' lower two, for such a crown.
std::array<Rgb, 3> LeafGreenUnder(const std::array<Rgb, 3>& bands);
// The share of such a crown's clumps whose lights show the blossom or frost.
inline constexpr double kBlossomChance = 0.85;

struct ShadeRequest {
    std::array<Rgb, 3> bands{};  // the crown's palette bands, lowest (darkest) first, the tree's shift applied
    bool hasAlternate = false;
    std::array<Rgb, 3> alternateBands{};
    double alternateChance = 0.0;  // a clump whose draw is below it takes the alternate's lights
    // The alternate shows as flecks (blossom, frost) on a clump's lit leaf
    // marks rather than over all its lights.
    bool alternateFlecks = false;
    Rgb trunk;
    // A trunk palette's bands (darkest first) take the place of the one trunk colour.
    bool hasTrunkBands = false;
    std::array<Rgb, 3> trunkBands{};
    // The crown's tones stay at least this far darker (OKLab L) than the
    // trunk's lightest tone, so a pale trunk stays the lightest part; 0: no limit.
    float crownBelowTrunk = 0.0f;
    Light light = LightFrom({-1.0, -1.0});
    OutlineKind outline = OutlineKind::Selective;
    // A tree of bare wood (no leaves): the wood takes the crown's share of
    // the tones too.
    bool woodOnly = false;
    // Dead wood, weathered: its tones pale and near grey, lighter than the
    // grass or dirt it stands on, so it reads against either by its value
    // (under snow it keeps its own darker tones).
    bool weathered = false;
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

// count tones (0xFFRRGGBB) from dark to light along three bands (darkest
// first), from position from to to (0 .. 1 along the bands), at least
// minSpread apart in OKLab lightness from first to last; the shadows' hue
// turned towards blue, the lights' towards yellow, no tone's chroma above
// chromaCap (less in the lightest tones).
// What a ramp of leaves keeps to besides (ShiftedRamp's chromaCap is its
// most for the crown's tones): its darkest tone no darker than
// darkest (OKLab L; the outline is darker still), the middle and light tones
// of a coloured palette at least chroma (a little less in the middle), and
// its lights' hue turned warmer times as far as a plain ramp's.
struct LeafRamp {
    float darkest = 0.0f, chroma = 0.0f, warmer = 1.0f;
    // The crown's own tones keep below this chroma, under the cap: a
    // saturated green at full chroma is a neon lime.
    float most = kLeafChromaCap;
};
inline constexpr LeafRamp kLeafRamp{0.27f, 0.1f, 1.25f, 0.16f};
std::vector<std::uint32_t> ShiftedRamp(const std::array<Rgb, 3>& bands, std::int32_t count, float from, float to,
                                       float minSpread, float chromaCap, const LeafRamp& leaf = {});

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
