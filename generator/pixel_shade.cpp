// Shading in OKLab. Each part's tones are spread along its colours by
// lightness, the shadows' hue turned towards blue and the lights' towards
// yellow, the chroma capped. A pixel's tone is its Lambert light level cut
// into as many steps as the part has tones, a clump at the back of the crown
// a little darker; then the crown's underside darkens to a band, leaf marks
// turn a tone lighter on a clump's lit half and darker on its shadowed half,
// and the crown shades the trunk's top. Lone pixels then join their
// neighbours' tone, the outline goes around the silhouette and holes close.
#include "generator/pixel_shade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "generator/pixel_canvas.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

using Lab = std::array<float, 3>;

constexpr std::array<std::pair<int, int>, 4> kSides{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

Lab LabOf(const Rgb& colour) {
    auto channel = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return OkLab(channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue));
}

Lab LabOf(std::uint32_t colour) { return OkLab(colour & 0xFFFFFFu); }

Rgb RgbOf(const Lab& lab) {
    const std::uint32_t rgb = SrgbFromOkLab(lab);
    return {static_cast<std::int32_t>(rgb >> 16 & 0xFFu), static_cast<std::int32_t>(rgb >> 8 & 0xFFu),
            static_cast<std::int32_t>(rgb & 0xFFu)};
}

Lab Mix(const Lab& a, const Lab& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Position p in 0..1 along the three bands.
Lab AlongBands(const std::array<Lab, 3>& bands, float p) {
    return p <= 0.5f ? Mix(bands[0], bands[1], 2.0f * p) : Mix(bands[1], bands[2], 2.0f * p - 1.0f);
}

float ChromaOf(const Lab& lab) { return std::hypot(lab[1], lab[2]); }

// The hue h turned towards target by at most amount, the shorter way round.
float TurnedHue(float h, float target, float amount) {
    float d = std::remainder(target - h, 2.0f * std::numbers::pi_v<float>);
    if (std::abs(d) > amount) d = d > 0.0f ? amount : -amount;
    return h + d;
}

// Shadows cooler, lights warmer (warmth -1 .. 1): a colour's hue turns
// towards blue or yellow; a near-grey gets a faint cool or warm tint.
Lab Shifted(Lab lab, float warmth) {
    const float chroma = ChromaOf(lab);
    if (chroma < 0.02f) {
        lab[2] += 0.012f * warmth;
        lab[1] -= 0.003f * warmth;
        return lab;
    }
    const float hue = std::atan2(lab[2], lab[1]);
    const float turned = warmth < 0.0f ? TurnedHue(hue, 265.0f * kDegree, -warmth * 15.0f * kDegree)
                                       : TurnedHue(hue, 112.0f * kDegree, warmth * 18.0f * kDegree);
    lab[1] = chroma * std::cos(turned);
    lab[2] = chroma * std::sin(turned);
    return lab;
}

// The colour of lab with its chroma cut to the cap (less in light tones,
// where a saturated colour glares, by glare per unit of lightness above
// 0.7), checked on the sRGB colour it becomes.
std::uint32_t Capped(Lab lab, float cap, float glare = 0.55f) {
    const float most = std::max(0.02f, cap - std::max(0.0f, lab[0] - 0.7f) * glare);
    float chroma = ChromaOf(lab);
    if (chroma > most) {
        lab[1] *= most / chroma;
        lab[2] *= most / chroma;
    }
    std::uint32_t colour = 0xFF000000u | SrgbFromOkLab(lab);
    for (std::int32_t k = 0; k < 8 && ChromaOf(LabOf(colour)) > cap; ++k) {
        lab[1] *= 0.95f;
        lab[2] *= 0.95f;
        colour = 0xFF000000u | SrgbFromOkLab(lab);
    }
    return colour;
}

// The trunk's tones from its one colour: from a little darker to a step
// and more lighter (the bark's lit column stands out of the outline, which
// is darker still), shadows cooler, lights warmer.
std::vector<std::uint32_t> TrunkRamp(const Rgb& trunk, std::int32_t count) {
    const Lab base = LabOf(trunk);
    std::vector<std::uint32_t> colours;
    for (std::int32_t i = 0; i < count; ++i) {
        const float t = count == 1 ? 0.0f : 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f;
        Lab lab = base;
        lab[0] = std::clamp(lab[0] + (t < 0.0f ? 0.07f : 0.13f) * t + 0.02f, 0.12f, 0.95f);
        colours.push_back(Capped(Shifted(lab, t), 0.14f));
    }
    return colours;
}

// Bark from a trunk palette as a pixel artist paints it: never paper
// white (a pale bark's light is an off-white, its shadow side grey), and a
// grey wood warmed to a brown-grey, lights warmer than shadows.
void WarmBark(std::vector<std::uint32_t>& ramp) {
    constexpr float kLightest = 0.87f;
    constexpr float kWarmHue = 70.0f * kDegree;
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        Lab lab = LabOf(ramp[i]);
        const float share = ramp.size() > 1 ? static_cast<float>(i) / static_cast<float>(ramp.size() - 1) : 1.0f;
        lab[0] = std::min(lab[0], kLightest - 0.02f * (1.0f - share));
        const float chroma = ChromaOf(lab);
        // A pale bark keeps its faint colour; a grey mid-tone wood turns brown-grey.
        const float least = lab[0] > 0.75f ? 0.0f : 0.022f + 0.012f * share;
        if (chroma < least) {
            const float hue = chroma > 0.005f ? TurnedHue(std::atan2(lab[2], lab[1]), kWarmHue, 40.0f * kDegree) : kWarmHue;
            lab[1] = least * std::cos(hue);
            lab[2] = least * std::sin(hue);
        }
        ramp[i] = Capped(lab, 0.14f);
    }
}

// Weathered dead wood: its tones spread from L 0.56 to 0.87, their colour
// faded to a trace of its hue, the shadows cooler and the lights warmer. A
// brown-grey as dark as dirt vanishes on it, and a mid grey on grass.
void Weathered(std::vector<std::uint32_t>& ramp) {
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        const float t = ramp.size() > 1 ? static_cast<float>(i) / static_cast<float>(ramp.size() - 1) : 1.0f;
        Lab lab = LabOf(ramp[i]);
        lab[0] = 0.56f + 0.31f * t;
        const float chroma = ChromaOf(lab);
        if (chroma > 0.025f) {
            lab[1] *= 0.025f / chroma;
            lab[2] *= 0.025f / chroma;
        }
        ramp[i] = Capped(Shifted(lab, 2.0f * t - 1.0f), 0.14f);
    }
}

// A green palette's bands drawn into one family of leaf greens: a hue
// between yellow-green and blue-green (OKLab 112 to 175 degrees) comes
// closer to 112, so an emerald or teal crown beside an olive one reads as
// the same kind of leaves, not as mint. Reds, yellows and greys keep theirs.
std::array<Rgb, 3> InLeafFamily(const std::array<Rgb, 3>& bands) {
    std::array<Rgb, 3> family = bands;
    for (Rgb& band : family) {
        Lab lab = LabOf(band);
        const float chroma = ChromaOf(lab);
        const float hue = std::atan2(lab[2], lab[1]);
        if (chroma < 0.03f || hue <= 112.0f * kDegree || hue >= 175.0f * kDegree) continue;
        const float turned = 112.0f * kDegree + 0.45f * (hue - 112.0f * kDegree);
        lab[1] = chroma * std::cos(turned);
        lab[2] = chroma * std::sin(turned);
        band = RgbOf(lab);
    }
    return family;
}

// The crown's tones pressed down in lightness until the lightest lies
// below ceiling, the darkest kept where it is as far as the ramp's spread
// allows (moved down as a whole, the shadows would go near black).
void KeepBelow(std::vector<std::uint32_t>& ramp, float ceiling) {
    float lightest = 0.0f, darkest = 1.0f;
    std::array<Lab, 8> labs{};  // a ramp has at most 5 tones
    const std::size_t count = std::min(ramp.size(), labs.size());
    for (std::size_t i = 0; i < count; ++i) {
        labs[i] = LabOf(ramp[i]);
        lightest = std::max(lightest, labs[i][0]);
        darkest = std::min(darkest, labs[i][0]);
    }
    if (lightest <= ceiling) return;
    const float floor = std::max(0.08f, std::min(darkest, ceiling - 0.3f));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t& colour = ramp[i];
        Lab lab = labs[i];
        lab[0] = floor + (lab[0] - darkest) * (ceiling - floor) / std::max(lightest - darkest, 1e-3f);
        colour = Capped(lab, kLeafChromaCap);
    }
}

// A part's outline: a dark tone of its ramp, darker than ceiling, in the
// hue of the ramp's middle turned a little cooler (so it stays near every
// tone of a ramp whose hue turns from shadow to light), keeping enough
// chroma that its hue shows.
std::uint32_t OutlineOf(const std::vector<std::uint32_t>& ramp, float ceiling) {
    const Lab from = LabOf(ramp.front());
    const Lab middle = LabOf(ramp[ramp.size() / 2]);
    Lab lab = Shifted({from[0], middle[1] * ChromaOf(from) / std::max(ChromaOf(middle), 1e-4f),
                       middle[2] * ChromaOf(from) / std::max(ChromaOf(middle), 1e-4f)},
                      -0.35f);
    lab[0] = std::min(from[0] * 0.62f, ceiling);
    const float chroma = ChromaOf(lab);
    const float wanted = std::clamp(chroma * 0.9f, std::min(chroma, 0.035f), 0.11f);
    if (chroma > 0.0f) {
        lab[1] *= wanted / chroma;
        lab[2] *= wanted / chroma;
    }
    // So dark, sRGB may not hold the hue: a dark green clipped into its
    // channels turns navy. Less chroma, then a little more light, until it does.
    const float hue = std::atan2(lab[2], lab[1]);
    std::uint32_t colour = Capped(lab, kLeafChromaCap);
    for (std::int32_t k = 0; k < 12 && wanted >= 0.02f; ++k) {
        const Lab got = LabOf(colour);
        if (ChromaOf(got) >= 0.015f && std::abs(std::remainder(std::atan2(got[2], got[1]) - hue, 2.0f * std::numbers::pi_v<float>)) <= 30.0f * kDegree) break;
        if (ChromaOf(lab) > 0.025f) {
            lab[1] *= 0.85f;
            lab[2] *= 0.85f;
        } else {
            lab[0] += 0.015f;
        }
        colour = Capped(lab, kLeafChromaCap);
    }
    return colour;
}

// One near-black for every part's outline, a little cool.
constexpr std::uint32_t kBlackOutline = 0xFF14161Au;

// The light levels where a leaf's tones change, for 2 to 5 tones: a dome
// lit from the upper left shows about a fifth of its pixels in the darkest
// tone, a third in each middle one and a seventh in the lightest.
float LeafCut(std::int32_t count, std::int32_t k) {
    static constexpr float kCuts[4][4] = {
        {0.45f}, {0.1f, 0.7f}, {0.0f, 0.5f, 0.86f}, {-0.12f, 0.3f, 0.66f, 0.9f}};
    return kCuts[std::clamp(count, 2, 5) - 2][k];
}

std::int32_t LeafToneOf(float level, std::int32_t count) {
    std::int32_t tone = 0;
    while (tone + 1 < count && level >= LeafCut(count, tone)) ++tone;
    return tone;
}

// The tone (0 .. count - 1) of a light level: level from low to high spread evenly over the tones.
std::int32_t ToneOf(float level, float low, float high, std::int32_t count) {
    const float t = (level - low) / (high - low);
    return std::clamp(static_cast<std::int32_t>(std::floor(t * static_cast<float>(count))), 0, count - 1);
}

// The colour table's size: nothing, 5 crown tones, 2 alternate, 3 trunk (7
// for bare wood, which takes the crown's share), 2 outlines, and a mark
// colour when there is no outline to take for marks.
constexpr std::size_t kMostColours = 18;

// Which family a colour belongs to: pixels join only their own family's
// tones. Berries keep to themselves, so a berry of one pixel stays a berry.
enum class Family : std::uint8_t { None, Crown, Trunk, Outline, Berry };

bool IsTrunkOrRoot(TreePart part) { return part == TreePart::Trunk || part == TreePart::Root; }

// The box the crown's leaves take: for its underside band, and for the
// light across the whole crown.
struct LeafRows {
    std::int32_t top = 0, bottom = -1, left = 0, right = -1;

    // Where (x, y) lies across the box and down it, each -1 .. 1.
    std::array<float, 2> At(std::int32_t x, std::int32_t y) const {
        return {(2.0f * static_cast<float>(x - left) + 1.0f) / static_cast<float>(std::max(right - left + 1, 1)) - 1.0f,
                (2.0f * static_cast<float>(y - top) + 1.0f) / static_cast<float>(std::max(bottom - top + 1, 1)) - 1.0f};
    }
    // The surface of a dome over the box at (x, y).
    SurfaceNormal Whole(std::int32_t x, std::int32_t y) const {
        const auto [gx, gy] = At(x, y);
        return UnitNormal(gx, gy, std::sqrt(std::max(0.1f, 1.0f - 0.8f * (gx * gx + gy * gy))));
    }
    // How far column x lies towards the light's side of the box, -1 .. 1.
    float Across(std::int32_t x, const Light& light) const {
        const float half = 0.5f * static_cast<float>(right - left + 1);
        return std::clamp((static_cast<float>(x - left) + 0.5f - half) / half * static_cast<float>(light.x), -1.0f, 1.0f);
    }
    // Where (x, y) lies towards the light across the box, -1 .. 1: a light
    // falling evenly across it, per pixel, so a wide crown is lit along its
    // width and a tall one along its height.
    float Towards(std::int32_t x, std::int32_t y, const Light& light) const {
        const float half = 0.5f * static_cast<float>(std::max(right - left + 1, bottom - top + 1));
        const float gx = (static_cast<float>(x - left) + 0.5f - 0.5f * static_cast<float>(right - left + 1)) / half;
        const float gy = (static_cast<float>(y - top) + 0.5f - 0.5f * static_cast<float>(bottom - top + 1)) / half;
        // Across counts twice as much as down (but in the few pixels of a
        // tiny crown): the sides part into lit and shadowed, the top stays
        // lit by each mass's own light.
        const float down = right - left + 1 >= 12 ? 0.5f : 1.0f;
        return std::clamp(gx * static_cast<float>(light.x) + down * gy * static_cast<float>(light.y), -1.0f, 1.0f);
    }
};

LeafRows LeafRowsOf(const TreeShape& shape) {
    LeafRows rows{shape.edge, -1, shape.edge, -1};
    // Row by row: the first crown pixel from the left and the last from the right.
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        const TreePart* const row = shape.parts.data() + shape.At(0, y);
        std::int32_t first = 0;
        while (first < shape.edge && row[first] != TreePart::Crown) ++first;
        if (first == shape.edge) continue;
        std::int32_t last = shape.edge - 1;
        while (row[last] != TreePart::Crown) --last;
        rows.top = std::min(rows.top, y);
        rows.bottom = std::max(rows.bottom, y);
        rows.left = std::min(rows.left, first);
        rows.right = std::max(rows.right, last);
    }
    return rows;
}

// The normals ShadeTree gives with the colour indices it settled on: the
// mean of each (clump or part, tone) group for the shape's pixels, and for
// the others (outline, holes closed) the normal of a neighbour of the part
// they belong with: the crown's outline and crown tones with the crown, the
// trunk's with the trunk and roots. 4-neighbours first, then diagonals.
// A crown pixel's normal also leans with the crown as a whole (a dome over
// the leaves' box), as its shading does, so an engine's light finds the
// crown's side as well as each clump's (fronds are lit as one already).
void ToneNormals(const TreeShape& shape, const std::vector<std::uint8_t>& index, const std::vector<Family>& families,
                 std::uint8_t crownOutline, std::vector<SurfaceNormal>& normals) {
    const LeafRows rows = LeafRowsOf(shape);
    const std::size_t colours = families.size();
    const std::size_t trunkOwner = shape.clumps.size(), rootOwner = trunkOwner + 1;
    auto ownerOf = [&](std::size_t at) {
        switch (shape.parts[at]) {
            case TreePart::Trunk: return trunkOwner;
            case TreePart::Root: return rootOwner;
            default: return std::min<std::size_t>(shape.clumpIds[at], trunkOwner);
        }
    };
    std::vector<std::array<float, 3>> sums((rootOwner + 1) * colours, {0.0f, 0.0f, 0.0f});
    for (std::size_t at = 0; at < index.size(); ++at) {
        if (shape.parts[at] == TreePart::None || index[at] == 0) continue;
        std::array<float, 3>& sum = sums[ownerOf(at) * colours + index[at]];
        sum[0] += shape.normals[at].x;
        sum[1] += shape.normals[at].y;
        sum[2] += shape.normals[at].z;
    }
    normals.assign(index.size(), SurfaceNormal{});
    for (std::size_t at = 0; at < index.size(); ++at) {
        if (shape.parts[at] != TreePart::None && index[at] != 0) {
            const std::array<float, 3>& sum = sums[ownerOf(at) * colours + index[at]];
            normals[at] = UnitNormal(sum[0], sum[1], sum[2]);
            if (shape.parts[at] == TreePart::Crown) {
                const auto x = static_cast<std::int32_t>(at % static_cast<std::size_t>(shape.edge));
                const auto y = static_cast<std::int32_t>(at / static_cast<std::size_t>(shape.edge));
                normals[at] = Blended(normals[at], rows.Whole(x, y), 0.6f);
            }
        }
    }
    constexpr std::array<std::pair<int, int>, 8> kNeighbours{
        {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            if (shape.parts[at] != TreePart::None || index[at] == 0) continue;
            const Family family = families[index[at]];
            const bool crown = family == Family::Crown || index[at] == crownOutline;
            const SurfaceNormal* found = nullptr;
            const SurfaceNormal* any = nullptr;
            for (const auto& [dx, dy] : kNeighbours) {
                const TreePart part = shape.PartAt(x + dx, y + dy);
                if (part == TreePart::None) continue;
                const SurfaceNormal& normal = normals[shape.At(x + dx, y + dy)];
                if (any == nullptr) any = &normal;
                if (crown ? part == TreePart::Crown : IsTrunkOrRoot(part)) {
                    found = &normal;
                    break;
                }
            }
            if (found == nullptr) found = any;
            if (found != nullptr) normals[at] = *found;
        }
    }
}

// The colour table of a tree: index 0 is nothing; each entry has its
// family; the first index of each part's tones, and the outlines' and the
// marks' colours.
struct ToneTable {
    ToneBudget budget;
    std::vector<std::uint32_t> colours{0u};
    std::vector<Family> families{Family::None};
    std::vector<float> lightness{0.0f};  // each colour's OKLab L, asked for pixel by pixel
    std::uint8_t crownFirst = 0, alternateFirst = 0, berryFirst = 0, trunkFirst = 0;
    std::uint8_t crownOutline = 0, trunkOutline = 0, markColour = 0;

    std::uint8_t Add(const std::vector<std::uint32_t>& ramp, Family family) {
        const auto first = static_cast<std::uint8_t>(colours.size());
        for (std::uint32_t colour : ramp) {
            colours.push_back(colour);
            families.push_back(family);
            lightness.push_back(LabOf(colour)[0]);
        }
        return first;
    }
    float L(std::uint8_t colour) const { return lightness[colour]; }
};

ToneTable ToneTableFor(std::int32_t edge, const ShadeRequest& request, bool weathered, bool leafFamily) {
    ToneTable table;
    ToneBudget& budget = table.budget;
    budget = TonesFor(edge, request.hasAlternate);
    if (request.woodOnly) budget.trunk = budget.crown + budget.alternate;
    static_assert(kMostColours >= 1 + 5 + 2 + 7 + 2 + 1);
    std::vector<std::uint32_t> trunkRamp = request.hasTrunkBands
                                               ? ShiftedRamp(request.trunkBands, budget.trunk, 0.25f, 1.0f, 0.16f, 0.14f)
                                               : TrunkRamp(request.trunk, budget.trunk);
    if (request.woodOnly) {
        // Bare wood, with the crown's share of tones, spreads them as far as a crown does.
        const Rgb& colour = request.trunk;
        trunkRamp = ShiftedRamp(request.hasTrunkBands ? request.trunkBands : std::array<Rgb, 3>{colour, colour, colour},
                                budget.trunk, 0.0f, 1.0f, 0.3f, 0.14f);
    }
    if (request.hasTrunkBands) WarmBark(trunkRamp);
    if (weathered) Weathered(trunkRamp);
    std::vector<std::uint32_t> crownRamp = ShiftedRamp(leafFamily ? InLeafFamily(request.bands) : request.bands,
                                                       budget.crown, 0.0f, 1.0f, 0.44f, kLeafRamp.most, kLeafRamp);
    if (request.crownBelowTrunk > 0.0f) KeepBelow(crownRamp, LabOf(trunkRamp.back())[0] - request.crownBelowTrunk);
    // On a crown of a dozen pixels a near-white light reads as a glint or snow, not as leaves in the sun.
    // (The ramp runs dark to light: its last tone tells whether it needs pressing.)
    if (edge < 24 && LabOf(crownRamp.back())[0] > 0.82f) KeepBelow(crownRamp, 0.82f);
    table.crownFirst = table.Add(crownRamp, Family::Crown);
    if (budget.alternate > 0) {
        // The alternate set shows in the lights only: blossom, snow or pale
        // leaves; berries and flowers take the same tones.
        // Berries of one tone take the set's middle colour, not its lightest: a white dot reads as a glint.
        const bool berries = request.alternateChance <= 0.0;
        const float single = berries ? 0.55f : 1.0f;
        std::vector<std::uint32_t> alternateRamp =
            ShiftedRamp(request.alternateBands, budget.alternate, budget.alternate == 1 ? single : 0.6f,
                        budget.alternate == 1 ? single : 1.0f, 0.1f, kLeafChromaCap);
        if (request.alternateFlecks) {
            // Blossom or frost flecks are the tree's lightest pixels: a
            // cream or a grey as dim as the leaves' light reads as mould.
            // Below 24 px, where a fleck is a pixel or two, a near-white one
            // glares like a glint: it lies a step above the leaves' light.
            const float leafLight = LabOf(crownRamp.back())[0];
            const float least = edge < 24 ? leafLight + 0.1f : 0.9f;
            const float most = edge < 24 ? std::min(0.85f, std::max(0.82f, leafLight + 0.06f)) : 1.0f;
            for (std::uint32_t& colour : alternateRamp) {
                Lab lab = LabOf(colour);
                lab[0] = std::min(std::max(lab[0], least), most);
                colour = Capped(lab, kLeafChromaCap);
            }
        } else if (edge < 24 && !berries) {
            // Pale leaves on a crown of a dozen pixels stay a leaf's tint, not white.
            for (std::uint32_t& colour : alternateRamp) {
                Lab lab = LabOf(colour);
                lab[0] = std::min(lab[0], 0.84f);
                colour = Capped(lab, kLeafChromaCap);
            }
        }
        table.alternateFirst = table.Add(alternateRamp, Family::Crown);
        table.berryFirst = table.alternateFirst;
        // A tree with berries has no clumps in the alternate colours: the
        // berries are their own family, so that none joins the leaves.
        if (request.alternateChance <= 0.0) {
            for (std::size_t i = 0; i < alternateRamp.size(); ++i) table.families[table.berryFirst + i] = Family::Berry;
        }
    }
    table.trunkFirst = table.Add(trunkRamp, Family::Trunk);
    // Every outline at least as dark as L 0.26, so pale bark and pale leaves still have one.
    const float darkest = std::min({LabOf(crownRamp.front())[0], LabOf(trunkRamp.front())[0], 0.33f});
    switch (request.outline) {
        case OutlineKind::Selective:
        case OutlineKind::Coloured: {
            const std::uint32_t crownLine = OutlineOf(crownRamp, 0.8f * darkest);
            table.crownOutline = table.Add({crownLine}, Family::Outline);
            table.trunkOutline = table.Add({OutlineOf(trunkRamp, 0.8f * darkest)}, Family::Outline);
            break;
        }
        case OutlineKind::Black:
            table.crownOutline = table.trunkOutline = table.Add({kBlackOutline}, Family::Outline);
            break;
        case OutlineKind::None: break;
    }
    // Marks on the bark take the trunk's outline colour, or without an
    // outline a colour of their own as dark.
    table.markColour = table.trunkOutline;
    if (request.outline == OutlineKind::None) {
        table.markColour = table.Add({OutlineOf(trunkRamp, LabOf(trunkRamp.front())[0])}, Family::Outline);
    }
    return table;
}

// How many rows above the crown's lower edge the underside band takes (the
// rows below are the ground or the sky, not the trunk) at most darkest.
std::int32_t UndersideDepth(const TreeShape& shape, std::int32_t x, std::int32_t y, std::int32_t rows) {
    for (std::int32_t k = 1; k <= rows; ++k) {
        if (shape.PartAt(x, y + k) == TreePart::None) return k;
    }
    return 0;
}

// The tone of a leaf pixel (its light, its clump's depth, the underside
// band, a leaf mark), and whether it is a leaf mark on its clump's lit half.
struct LeafShade {
    std::int32_t tone = 0;
    bool litMark = false;
};

LeafShade LeafTone(const TreeShape& shape, std::int32_t x, std::int32_t y, const ShadeRequest& request,
                   std::int32_t count, const LeafRows& rows) {
    const std::size_t at = shape.At(x, y);
    const Clump& clump = shape.clumps[shape.clumpIds[at]];
    if (clump.interior) return {};
    // A mass's own round is a little flatter than a dome's, so the crown's
    // light across it (below) still tells its lit side from its shadowed one.
    const SurfaceNormal& own = shape.normals[at];
    const float flatten = clump.mass ? 0.8f : 1.0f;
    const float light = Lambert(UnitNormal(own.x * flatten, own.y * flatten, own.z), request.light.towards);
    // A frond in front of this one, just above it, parts them with a darker line.
    bool parted = false;
    if (shape.parts[at] == TreePart::Frond && shape.edge >= 24 && shape.PartAt(x, y - 1) == TreePart::Frond) {
        parted = shape.clumps[shape.clumpIds[shape.At(x, y - 1)]].depth > clump.depth + 0.01f;
    }
    // The crown as a whole is lighter on the light's side, each clump lit on its own over that.
    const float tierTilt = 0.25f;
    const float tilt = !clump.mass ? (shape.parts[at] == TreePart::Crown ? tierTilt : 0.0f) : (shape.edge < 28 ? 1.1f : 0.75f);
    const float level = light - 0.3f * (1.0f - clump.depth) + tilt * rows.Towards(x, y, request.light) - (parted ? 0.5f : 0.0f);
    // A dome of leaves by its own cuts; a tier or a frond evenly, as its light turns across it.
    std::int32_t tone = clump.mass ? LeafToneOf(level, count) : ToneOf(level, -0.1f, 1.0f, count);
    // From 20 px a mass's lightest tone is its own highlight only, where it
    // faces the light (and it is not deep in the crown's shade): each mass
    // shows a lit cluster of its own, never one lit side over the whole
    // crown. The half of the crown away from the light stays a tone darker
    // than the most the other half shows, so the crown's lit side always reads.
    // In a small cell the crown's lower part and its far side keep below its lightest tone.
    if (clump.mass && shape.edge < 20) {
        const bool low = (shape.edge < 16 ? 3 : 2) * (y - rows.top) > rows.bottom - rows.top;
        if (low || rows.Across(x, request.light) < -0.3f) tone = std::min(tone, count - 2);
    }
    if (clump.mass && count >= 3 && shape.edge >= 20) {
        const float side = rows.Across(x, request.light);
        // The crown's lower half is in its own shade: no highlight, a tone down, like the far side.
        const bool low = 20 * (y - rows.top) > 11 * (rows.bottom - rows.top);
        const bool highlight = shape.marks[at] == TreeShape::kGlint && light >= 0.5f &&
                               tone >= count - 3 && side >= -0.35f && !low;
        tone = highlight ? count - 1 : std::min(tone, side < -0.2f || (low && side < 0.2f) ? count - 3 : count - 2);
        if (side > 0.2f && tone < 1) tone = 1;
    }
    // The band is a sixth of a flat crown at most.
    const std::int32_t bandRows = std::min(shape.edge < 24 ? 1 : (shape.edge < 44 ? 2 : 3), std::max(1, (rows.bottom - rows.top + 1) / 6));
    if (clump.mass && shape.edge >= 16 && y >= rows.top + (rows.bottom - rows.top) * 2 / 5) {
        const std::int32_t depth = UndersideDepth(shape, x, y, bandRows);
        if (depth > 0) tone = std::min(tone, depth - 1);
    }
    // A clump in front, between this pixel and the light, shades it.
    const std::int32_t stepX = request.light.x < -0.3 ? -1 : (request.light.x > 0.3 ? 1 : 0);
    const std::int32_t stepY = request.light.y < -0.3 ? -1 : (request.light.y > 0.3 ? 1 : 0);
    const std::int32_t reach = shape.edge < 24 ? 1 : (shape.edge < 56 ? 2 : 3);
    for (std::int32_t k = 1; k <= reach; ++k) {
        const std::int32_t qx = x + k * stepX, qy = y + k * stepY;
        if (shape.PartAt(qx, qy) != TreePart::Crown) continue;
        const Clump& other = shape.clumps[shape.clumpIds[shape.At(qx, qy)]];
        if (!other.interior && other.depth > clump.depth + 0.05f) {
            if (tone >= 2) --tone;
            break;
        }
    }
    const bool onMark = shape.marks[at] == TreeShape::kLeafMark;
    const bool litMark = onMark && level > 0.55f;
    if (onMark) {
        if (litMark) {
            tone = tone < count - 1 ? tone + 1 : tone - 1;
        } else if (tone > 0) {
            --tone;
        }
    }
    return {std::clamp(tone, 0, count - 1), litMark};
}

// Tones by light level. The crown's levels run from its shadowed underside
// (about -0.2) to a face turned to the light (about 1).
std::vector<std::uint8_t> TonesByLight(const TreeShape& shape, const ShadeRequest& request, const ToneTable& table) {
    const ToneBudget& budget = table.budget;
    const LightVector& light = request.light.towards;
    const LeafRows rows = LeafRowsOf(shape);
    const std::int32_t shadowRows = shape.edge < 24 ? 1 : (shape.edge < 44 ? 2 : 3);
    std::vector<std::uint8_t> index(shape.parts.size(), 0);
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            const TreePart part = shape.parts[at];
            if (part == TreePart::None) continue;
            const float level = Lambert(shape.normals[at], light);
            if (part == TreePart::Mark) {
                index[at] = table.markColour;
            } else if (part == TreePart::Berry) {
                const std::int32_t tone = ToneOf(level, 0.1f, 1.0f, std::max(budget.alternate, 1));
                index[at] = budget.alternate > 0 ? static_cast<std::uint8_t>(table.berryFirst + tone)
                                                 : static_cast<std::uint8_t>(table.crownFirst + budget.crown - 1);
            } else if (IsLeaves(part)) {
                const LeafShade leaf = LeafTone(shape, x, y, request, budget.crown, rows);
                const std::int32_t tone = leaf.tone;
                const Clump& clump = shape.clumps[shape.clumpIds[at]];
                const std::int32_t alternateFrom = budget.crown - budget.alternate;
                // As flecks, the alternate colour shows on the lit leaf marks
                // only (on the lights where a cell has none).
                const bool drawn = budget.alternate > 0 && clump.alternateDraw < request.alternateChance;
                // Blossom or frost as flecks: on lit leaf marks, on each mass's
                // highlight, and in a small cell on its lit spot alone.
                // (From 24 px the lit leaf marks alone: a mass's whole highlight
                // in white reads as a patch of snow, not as blossom.)
                const bool spot = clump.mass && shape.edge < 24 && shape.marks[at] == TreeShape::kGlint && tone >= 1;
                if (drawn && request.alternateFlecks && (leaf.litMark || spot)) {
                    index[at] = static_cast<std::uint8_t>(table.alternateFirst + budget.alternate - 1);
                } else if (drawn && tone >= alternateFrom && !request.alternateFlecks) {
                    index[at] = static_cast<std::uint8_t>(table.alternateFirst + tone - alternateFrom);
                } else {
                    index[at] = static_cast<std::uint8_t>(table.crownFirst + tone);
                }
            } else {
                // Bare wood is lit over the whole range a crown is; a trunk's
                // highlight is the strip that faces the light.
                std::int32_t tone = request.woodOnly ? ToneOf(level, -0.2f, 0.95f, budget.trunk)
                                                     : ToneOf(level, budget.trunk <= 2 ? 0.2f : 0.15f, budget.trunk <= 2 ? 0.95f : 1.05f, budget.trunk);
                // The crown's shadow falls across the wood just below it, and
                // on wood between leaves hanging either side (a weeping crown's).
                bool leftLeaves = false, rightLeaves = false;
                for (std::int32_t k = 1; k <= 5 && !request.woodOnly; ++k) {
                    if (k <= shadowRows && IsLeaves(shape.PartAt(x, y - k))) tone = 0;
                    leftLeaves = leftLeaves || IsLeaves(shape.PartAt(x - k, y));
                    rightLeaves = rightLeaves || IsLeaves(shape.PartAt(x + k, y));
                }
                if (leftLeaves && rightLeaves) tone = 0;
                index[at] = static_cast<std::uint8_t>(table.trunkFirst + tone);
            }
        }
    }
    return index;
}

// A pixel with no 8-neighbour of its colour takes the colour most of its
// neighbours of the same family have. An outline pixel in a part's own tone
// (a lit edge) is left to KeepLitEdgesJoined: joined to the tones inside, it
// would take the silhouette's edge away.
void JoinLonePixels(const TreeShape& shape, const std::vector<Family>& families, std::vector<std::uint8_t>& index) {
    const std::int32_t edge = shape.edge;
    // The pixels that may be alone, told from the colours before the pass
    // in a loop without branches the compiler can work many pixels at a
    // time (away from the canvas's edge; the pixels on it are always asked).
    // Only the pixel reached changes, so one whose neighbours have not
    // changed when it is reached is alone just when it was; a pixel that
    // changes has its neighbours asked again.
    const auto n = static_cast<std::size_t>(std::max(edge, 0));
    std::vector<std::uint8_t> ask(index.size(), 1);
    for (std::size_t y = 1; y + 1 < n; ++y) {
        const std::uint8_t* const row = index.data() + y * n;
        const std::uint8_t* const above = row - n;
        const std::uint8_t* const below = row + n;
        std::uint8_t* const out = ask.data() + y * n;
        for (std::size_t x = 1; x + 1 < n; ++x) {
            const std::uint8_t own = row[x];
            out[x] = static_cast<std::uint8_t>((own != 0) & (above[x - 1] != own) & (above[x] != own) &
                                               (above[x + 1] != own) & (row[x - 1] != own) & (row[x + 1] != own) &
                                               (below[x - 1] != own) & (below[x] != own) & (below[x + 1] != own));
        }
    }
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (ask[shape.At(x, y)] == 0) continue;
            const std::uint8_t own = index[shape.At(x, y)];
            if (own == 0) continue;
            if (shape.parts[shape.At(x, y)] == TreePart::None && families[own] != Family::Outline) continue;
            bool alone = true;
            if (x > 0 && y > 0 && x + 1 < edge && y + 1 < edge) {
                // Away from the canvas's edge all eight neighbours are on it:
                // read directly, all eight at once (no branch to mispredict).
                const std::uint8_t* const here = index.data() + shape.At(x, y);
                const std::uint8_t* const above = here - edge;
                const std::uint8_t* const below = here + edge;
                alone = ((above[-1] != own) & (above[0] != own) & (above[1] != own) & (here[-1] != own) &
                         (here[1] != own) & (below[-1] != own) & (below[0] != own) & (below[1] != own)) != 0;
            } else {
                for (std::int32_t dy = -1; dy <= 1 && alone; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1 && alone; ++dx) {
                        alone = (dx == 0 && dy == 0) || !shape.Inside(x + dx, y + dy) || index[shape.At(x + dx, y + dy)] != own;
                    }
                }
            }
            if (!alone) continue;
            std::array<std::int32_t, kMostColours> votes{};
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    // Its own colour gets no vote, or a tie would keep it alone.
                    if ((dx == 0 && dy == 0) || !shape.Inside(x + dx, y + dy)) continue;
                    const std::uint8_t other = index[shape.At(x + dx, y + dy)];
                    if (other != 0 && families[other] == families[own]) ++votes[other];
                }
            }
            const auto best = std::max_element(votes.begin(), votes.end());
            if (*best > 0) {
                index[shape.At(x, y)] = static_cast<std::uint8_t>(best - votes.begin());
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        if (shape.Inside(x + dx, y + dy)) ask[shape.At(x + dx, y + dy)] = 1;
            }
        }
    }
}

// From 24 px a leaf pixel with fewer than two 8-neighbours of its tone (a
// lone pixel or a pair, which read as grain) takes the tone most of its leaf
// neighbours have; once over the crown, reading the tones as they were, so
// the pass does not creep along a cluster's edge. The shadows and middle
// tones only: a mass's lights, its small lit clusters on purpose, stay as
// they are, neither joined nor grown.
void JoinGrain(const TreeShape& shape, const std::vector<Family>& families, std::uint8_t highlight,
               std::vector<std::uint8_t>& index) {
    if (shape.edge < 24) return;
    const std::vector<std::uint8_t> before = index;
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            const std::uint8_t own = before[at];
            if (own == 0 || own >= highlight - 1 || families[own] != Family::Crown || !IsLeaves(shape.parts[at])) continue;
            std::int32_t same = 0;
            for (std::int32_t dy = -1; dy <= 1 && same < 2; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx != 0 || dy != 0) && shape.Inside(x + dx, y + dy) && before[shape.At(x + dx, y + dy)] == own) ++same;
                }
            }
            if (same >= 2) continue;
            std::array<std::int32_t, kMostColours> votes{};
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || !shape.Inside(x + dx, y + dy)) continue;
                    const std::size_t near = shape.At(x + dx, y + dy);
                    const std::uint8_t other = before[near];
                    if (other != 0 && other != own && other < highlight - 1 && families[other] == Family::Crown &&
                        IsLeaves(shape.parts[near])) {
                        ++votes[other];
                    }
                }
            }
            const auto best = std::max_element(votes.begin(), votes.end());
            if (*best >= 3) index[at] = static_cast<std::uint8_t>(best - votes.begin());
        }
    }
}

// Below 24 px a crown's lightest pixels (its highlight, blossom or frost
// flecks) come in clusters of two or more side by side: a lone light pixel,
// or one that touches its like only corner to corner, reads as a speck of
// noise at this size. It goes a tone down, to the light the leaves beside it
// have. (A pixel that goes had no neighbour of its colour side by side, so
// no other pixel's pair changes with it: one pass in place does.)
void JoinHighlightsSideOn(const TreeShape& shape, const ToneTable& table, std::vector<std::uint8_t>& index) {
    if (shape.edge >= 24 || table.budget.crown < 2) return;
    const auto highlight = static_cast<std::uint8_t>(table.crownFirst + table.budget.crown - 1);
    const auto lower = static_cast<std::uint8_t>(highlight - 1);
    std::array<std::uint8_t, kMostColours> lightest{};
    lightest[highlight] = 1;
    for (std::int32_t k = 0; k < table.budget.alternate; ++k) {
        const auto colour = static_cast<std::uint8_t>(table.alternateFirst + k);
        lightest[colour] = table.families[colour] == Family::Crown ? 1 : 0;
    }
    // Leaves never reach the canvas's edge (its margin), so every pixel
    // asked has its four sides on the canvas.
    const auto edge = static_cast<std::size_t>(shape.edge);
    for (std::size_t y = 1; y + 1 < edge; ++y) {
        std::uint8_t* const row = index.data() + y * edge;
        const std::uint8_t* const above = row - edge;
        const std::uint8_t* const below = row + edge;
        for (std::size_t x = 1; x + 1 < edge; ++x) {
            const std::uint8_t own = row[x];
            if (lightest[own] == 0) continue;
            if (row[x - 1] == own || row[x + 1] == own || above[x] == own || below[x] == own) continue;
            if (IsLeaves(shape.parts[y * edge + x])) row[x] = lower;
        }
    }
}

// The outline: every empty pixel beside the silhouette (4-neighbours), in
// the crown's outline where it borders leaves, else the trunk's. A
// selective outline takes, along the lit edge, the part's darkest tone
// instead, where that is still darker than every pixel it borders.
void AddOutline(const TreeShape& shape, const ShadeRequest& request, const ToneTable& table,
                std::vector<std::uint8_t>& index) {
    std::vector<std::uint8_t> outlined = index;
    const float lightLength = std::hypot(static_cast<float>(request.light.x), static_cast<float>(request.light.y));
    const float towardsX = lightLength > 0.0f ? static_cast<float>(request.light.x) / lightLength : 0.0f;
    const float towardsY = lightLength > 0.0f ? static_cast<float>(request.light.y) / lightLength : -1.0f;
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            if (shape.parts[at] != TreePart::None) continue;
            if (x > 0 && y > 0 && x + 1 < shape.edge && y + 1 < shape.edge) {
                // Away from the canvas's edge, most empty pixels have nothing
                // beside them: told at once from the four sides, read directly.
                const TreePart* const here = shape.parts.data() + at;
                const auto edge = static_cast<std::size_t>(shape.edge);
                if (((here[-1] == TreePart::None) & (here[1] == TreePart::None) & (*(here - edge) == TreePart::None) &
                     (here[edge] == TreePart::None)) != 0) {
                    continue;
                }
            }
            bool crown = false, other = false, lit = false, thin = request.woodOnly;
            float darkestBeside = 2.0f;
            for (const auto& [dx, dy] : kSides) {
                const TreePart part = shape.PartAt(x + dx, y + dy);
                if (part == TreePart::None) continue;
                crown = crown || IsLeaves(part);
                other = other || IsWood(part);
                // Only a mass of leaves or a trunk has a lit edge wide enough to show.
                thin = thin || (part != TreePart::Crown && part != TreePart::Trunk);
                // This pixel lies on the side of its neighbour that faces the light.
                lit = lit || -static_cast<float>(dx) * towardsX - static_cast<float>(dy) * towardsY > 0.3f;
                darkestBeside = std::min(darkestBeside, table.L(index[shape.At(x + dx, y + dy)]));
            }
            if (!crown && !other) continue;
            // Where the crown meets the trunk one line goes round both: the crown's.
            bool nearLeaves = crown;
            for (std::int32_t dy = -1; dy <= 1 && !nearLeaves; dy += 2)
                for (std::int32_t dx = -1; dx <= 1 && !nearLeaves; dx += 2) nearLeaves = IsLeaves(shape.PartAt(x + dx, y + dy));
            crown = nearLeaves;
            std::uint8_t line = crown ? table.crownOutline : table.trunkOutline;
            if (request.outline == OutlineKind::Selective && lit && !thin && shape.edge >= 24) {
                const std::uint8_t softer = crown ? table.crownFirst : table.trunkFirst;
                if (table.L(softer) < darkestBeside - 0.03f) line = softer;
            }
            outlined[at] = line;
        }
    }
    index = std::move(outlined);
}

// An empty pixel walled in on four sides is a hole: it takes the colour most
// of its walls have (the outline's, mostly).
void FillWalledPixels(const TreeShape& shape, std::vector<std::uint8_t>& index) {
    for (std::int32_t y = 1; y + 1 < shape.edge; ++y) {
        for (std::int32_t x = 1; x + 1 < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            if (index[at] != 0) continue;
            const std::uint8_t left = index[shape.At(x - 1, y)], right = index[shape.At(x + 1, y)];
            const std::uint8_t up = index[shape.At(x, y - 1)], down = index[shape.At(x, y + 1)];
            if (left == 0 || right == 0 || up == 0 || down == 0) continue;
            index[at] = left == right || left == up || left == down ? left : (right == up || right == down ? right : up);
        }
    }
}

// A lit stretch of the outline of one pixel would stand alone: it keeps the
// dark line; and a pixel of dark line left alone between lit stretches (where
// the pixel inside is as dark as the lit edge) takes its neighbours back to
// the dark line with it.
void KeepLitEdgesJoined(const TreeShape& shape, const ToneTable& table, std::vector<std::uint8_t>& index) {
    auto lone = [&](std::int32_t x, std::int32_t y) {
        const std::uint8_t own = index[shape.At(x, y)];
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            for (std::int32_t dx = -1; dx <= 1; ++dx)
                if ((dx != 0 || dy != 0) && shape.Inside(x + dx, y + dy) && index[shape.At(x + dx, y + dy)] == own) return false;
        return true;
    };
    auto softened = [&](std::int32_t x, std::int32_t y) {
        if (!shape.Inside(x, y)) return false;
        const std::size_t at = shape.At(x, y);
        return shape.parts[at] == TreePart::None && index[at] != 0 && table.families[index[at]] != Family::Outline;
    };
    auto darkLine = [&](std::int32_t x, std::int32_t y) {
        bool leaves = false;
        for (const auto& [dx, dy] : kSides) leaves = leaves || IsLeaves(shape.PartAt(x + dx, y + dy));
        return leaves ? table.crownOutline : table.trunkOutline;
    };
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            if (shape.parts[at] != TreePart::None || index[at] == 0) continue;
            if (softened(x, y)) {
                if (lone(x, y)) index[at] = darkLine(x, y);
            } else if (table.families[index[at]] == Family::Outline && lone(x, y)) {
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        if (softened(x + dx, y + dy)) index[shape.At(x + dx, y + dy)] = darkLine(x + dx, y + dy);
            }
        }
    }
}

// Every pixel of the silhouette's edge stays darker than the pixels just
// inside it: an edge pixel no darker than an inner neighbour takes the
// darker outline, and an inner pixel darker than even that (an outline
// walled in where the crown meets the trunk) takes the edge's colour.
void KeepEdgeDarkest(const TreeShape& shape, const ToneTable& table, std::vector<std::uint8_t>& index) {
    auto opaque = [&](std::int32_t x, std::int32_t y) { return shape.Inside(x, y) && index[shape.At(x, y)] != 0; };
    // Which pixels lie on the edge, worked out once: the pass changes
    // colours, never which pixels are opaque.
    std::vector<std::uint8_t> edgeMask(index.size(), 0);
    const auto edge = static_cast<std::size_t>(std::max(shape.edge, 0));
    // Away from the canvas's edge a pixel's four sides are on it: read
    // directly, row by row, in a loop without branches the compiler can
    // work many pixels at a time.
    for (std::size_t y = 1; y + 1 < edge; ++y) {
        const std::uint8_t* const row = index.data() + y * edge;
        const std::uint8_t* const above = row - edge;
        const std::uint8_t* const below = row + edge;
        std::uint8_t* const out = edgeMask.data() + y * edge;
        for (std::size_t x = 1; x + 1 < edge; ++x) {
            out[x] = static_cast<std::uint8_t>((row[x] != 0) & ((row[x - 1] == 0) | (row[x + 1] == 0) |
                                                                (above[x] == 0) | (below[x] == 0)));
        }
    }
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            if (x > 0 && y > 0 && x + 1 < shape.edge && y + 1 < shape.edge) {
                x = shape.edge - 2;  // on to the row's last pixel: the rest were worked out above
                continue;
            }
            const std::size_t at = shape.At(x, y);
            if (!opaque(x, y)) continue;
            for (const auto& [dx, dy] : kSides) {
                if (!opaque(x + dx, y + dy)) {
                    edgeMask[at] = 1;
                    break;
                }
            }
        }
    }
    auto onEdge = [&](std::int32_t x, std::int32_t y) { return shape.Inside(x, y) && edgeMask[shape.At(x, y)] != 0; };
    const std::uint8_t darkest =
        table.L(table.crownOutline) <= table.L(table.trunkOutline) ? table.crownOutline : table.trunkOutline;
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            if (edgeMask[shape.At(x, y)] == 0) continue;
            std::uint8_t& own = index[shape.At(x, y)];
            for (const auto& [dx, dy] : kSides) {
                if (!opaque(x + dx, y + dy) || onEdge(x + dx, y + dy)) continue;
                std::uint8_t& inner = index[shape.At(x + dx, y + dy)];
                if (inner == own || table.L(own) < table.L(inner)) continue;
                // A lit edge back to its part's outline first, which runs along the edge beside it.
                const Family family = table.families[own];
                const std::uint8_t line = family == Family::Crown ? table.crownOutline
                                                                  : (family == Family::Trunk ? table.trunkOutline : darkest);
                if (table.L(line) < table.L(inner)) {
                    own = line;
                } else if (table.L(darkest) < table.L(inner)) {
                    own = darkest;
                } else {
                    inner = own;
                }
            }
        }
    }
}

}  // namespace

Rgb TintedBark(const Rgb& colour, const BarkTint& tint) {
    Lab lab = LabOf(colour);
    const float chroma = ChromaOf(lab) * tint.chromaScale;
    const float hue = std::atan2(lab[2], lab[1]) + tint.hueTurn * kDegree;
    lab[0] = std::clamp(lab[0] + tint.lighter, 0.1f, 0.95f);
    lab[1] = chroma * std::cos(hue);
    lab[2] = chroma * std::sin(hue);
    return RgbOf(lab);
}

Rgb KeptColour(const Rgb& colour, const Rgb& lifted) {
    Lab lab = LabOf(colour);
    lab[0] += 0.5f * (LabOf(lifted)[0] - lab[0]);
    return RgbOf(lab);
}

bool IsColourless(const std::array<Rgb, 3>& bands) {
    float chroma = 0.0f;
    for (const Rgb& band : bands) chroma += ChromaOf(LabOf(band));
    return chroma / 3.0f < 0.045f;
}

std::array<Rgb, 3> LeafGreenUnder(const std::array<Rgb, 3>& bands) {
    const float dark = std::min(LabOf(bands[0])[0], 0.4f), middle = std::min(LabOf(bands[1])[0], 0.55f);
    const float lightness[3] = {dark, std::max(middle, dark + 0.1f), std::max(middle, dark + 0.1f) + 0.12f};
    const float chroma[3] = {0.08f, 0.105f, 0.12f};
    std::array<Rgb, 3> green;
    for (std::size_t i = 0; i < 3; ++i) {
        // A fresh spring green under blossom or frost, of the family the
        // green palettes' leaves are (a lighter, bluer green reads as mint
        // beside them), its lights turned towards yellow-green.
        const float hue = (136.0f - 9.0f * static_cast<float>(i)) * kDegree;
        green[i] = RgbOf({lightness[i], chroma[i] * std::cos(hue), chroma[i] * std::sin(hue)});
    }
    return green;
}

std::vector<std::uint32_t> ShiftedRamp(const std::array<Rgb, 3>& bands, std::int32_t count, float from, float to,
                                       float minSpread, float chromaCap, const LeafRamp& leaf) {
    const std::array<Lab, 3> labs{LabOf(bands[0]), LabOf(bands[1]), LabOf(bands[2])};
    std::vector<Lab> tones;
    for (std::int32_t i = 0; i < count; ++i) {
        const float p = count == 1 ? to : from + (to - from) * static_cast<float>(i) / static_cast<float>(count - 1);
        tones.push_back(AlongBands(labs, p));
    }
    if (count > 1) {
        const float low = tones.front()[0], high = tones.back()[0];
        if (high - low < minSpread) {
            const float middle = std::clamp(0.5f * (low + high), 0.05f + 0.5f * minSpread, 0.97f - 0.5f * minSpread);
            for (std::int32_t i = 0; i < count; ++i) {
                tones[static_cast<std::size_t>(i)][0] =
                    middle + minSpread * (static_cast<float>(i) / static_cast<float>(count - 1) - 0.5f);
            }
        }
        // Dark bands would shade near black: the ramp is moved up from the
        // floor, its lightest tone with it, so it keeps its spread.
        const float darkest = tones.front()[0], lightest = tones.back()[0];
        if (darkest < leaf.darkest) {
            const float top = std::max(lightest, std::min(leaf.darkest + minSpread, 0.92f));
            for (Lab& tone : tones) {
                tone[0] = leaf.darkest + (tone[0] - darkest) * (top - leaf.darkest) / std::max(lightest - darkest, 1e-3f);
            }
        }
    }
    // A palette of real colour keeps it in every tone (a muddy ramp of dull
    // browns or grey-mint lights reads as dirt or mould), more in the middle
    // and lights than in the shadows.
    float bandChroma = 0.0f, bandA = 0.0f, bandB = 0.0f;
    for (const Lab& band : labs) {
        bandChroma += ChromaOf(band) / 3.0f;
        bandA += band[1];
        bandB += band[2];
    }
    // Autumn leaves (a red to yellow hue) keep more colour still, from
    // red-brown shadows to orange and ochre lights: dull, they read as the
    // brown dirt they stand on.
    const float bandHue = std::atan2(bandB, bandA);
    const bool autumn = leaf.chroma > 0.0f && bandHue > 15.0f * kDegree && bandHue < 95.0f * kDegree;
    std::vector<std::uint32_t> colours;
    for (std::int32_t i = 0; i < count; ++i) {
        const float warmth = count == 1 ? 0.5f : 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f;
        // Autumn lights turn further, to ochre: a warm light only a little yellower reads as salmon.
        const float warmer = autumn ? 1.5f * leaf.warmer : leaf.warmer;
        Lab tone = Shifted(tones[static_cast<std::size_t>(i)], warmth > 0.0f ? warmth * warmer : warmth);
        const float chroma = ChromaOf(tone);
        // Only from the middle up: a dark tone pushed to more chroma leaves
        // the colours a screen shows and turns blue.
        const float least = autumn ? (warmth < -0.5f ? 0.09f : (warmth < -0.01f ? 0.12f : 0.14f))
                                   : leaf.chroma * (0.8f + 0.2f * std::clamp(warmth, 0.0f, 1.0f));
        if ((warmth >= -0.01f || autumn) && bandChroma >= 0.04f && chroma > 1e-4f && chroma < least) {
            tone[1] *= least / chroma;
            tone[2] *= least / chroma;
        }
        // An ochre light glares less than a green one: autumn's lights keep
        // more of their colour, or a lifted orange pales to salmon.
        colours.push_back(Capped(tone, chromaCap, autumn ? 0.2f : 0.55f));
    }
    return colours;
}

ToneBudget TonesFor(std::int32_t edge, bool hasAlternate) {
    ToneBudget budget;
    if (edge <= 32) {
        budget.crown = hasAlternate ? 3 : 4;
        budget.alternate = hasAlternate ? 1 : 0;
        budget.trunk = 2;
    } else {
        budget.crown = 5;
        budget.alternate = hasAlternate ? 2 : 0;
        budget.trunk = 3;
    }
    return budget;
}

void ShadeTree(const TreeShape& shape, const ShadeRequest& request, std::vector<std::uint32_t>& pixels,
               std::vector<SurfaceNormal>* normals) {
    pixels.assign(shape.parts.size(), 0u);
    if (normals != nullptr) normals->assign(shape.parts.size(), SurfaceNormal{});
    if (shape.edge <= 0) return;
    // Dead wood under snow keeps its darker tones, which the snow stands out of.
    const bool snowed = request.weathered && std::any_of(shape.parts.begin(), shape.parts.end(), IsLeaves);
    // Crowns of leaf masses (not tiers of needles or fronds) keep to one family of greens.
    const bool masses = std::any_of(shape.clumps.begin(), shape.clumps.end(), [](const Clump& c) { return c.mass; });
    const ToneTable table = ToneTableFor(shape.edge, request, !snowed && request.weathered, masses);
    std::vector<std::uint8_t> index = TonesByLight(shape, request, table);
    JoinLonePixels(shape, table.families, index);
    JoinGrain(shape, table.families, static_cast<std::uint8_t>(table.crownFirst + table.budget.crown - 1), index);
    JoinHighlightsSideOn(shape, table, index);
    if (request.outline != OutlineKind::None) AddOutline(shape, request, table, index);
    FillWalledPixels(shape, index);
    JoinLonePixels(shape, table.families, index);
    if (request.outline != OutlineKind::None) {
        KeepEdgeDarkest(shape, table, index);
        KeepLitEdgesJoined(shape, table, index);
        KeepEdgeDarkest(shape, table, index);
    }
    for (std::size_t i = 0; i < index.size(); ++i) pixels[i] = table.colours[index[i]];
    if (normals != nullptr) ToneNormals(shape, index, table.families, table.crownOutline, *normals);
}

}  // namespace treesheet
