// Shading in OKLab: each part's tones are spread along its colours by
// lightness, shadows pulled towards blue and lights towards yellow; a pixel's
// tone is its Lambert light level cut into as many steps as the part has
// tones. Lone pixels then join their neighbours' tone, the outline goes
// around the silhouette (in the hue of the darkest tone of the part it
// borders, leaves before wood, cooler and darker than every part's darkest
// tone, so it never matches a tone inside), and holes close.
#include "generator/pixel_shade.h"

#include <algorithm>
#include <cmath>

#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

using Lab = std::array<float, 3>;

Lab LabOf(const Rgb& colour) {
    auto channel = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return OkLab(channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue));
}

Lab Mix(const Lab& a, const Lab& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Position p in 0..1 along the three bands.
Lab AlongBands(const std::array<Lab, 3>& bands, float p) {
    return p <= 0.5f ? Mix(bands[0], bands[1], 2.0f * p) : Mix(bands[1], bands[2], 2.0f * p - 1.0f);
}

// Shadows cooler, lights warmer: warmth -1 .. 1 moves b (blue-yellow) and a little a.
Lab Tinted(Lab lab, float warmth) {
    lab[1] += 0.008f * warmth;
    lab[2] += 0.03f * warmth;
    return lab;
}

std::uint32_t Opaque(const Lab& lab) { return 0xFF000000u | SrgbFromOkLab(lab); }

// count tones from dark to light along the bands, at least minSpread apart in
// lightness from first to last so that light and shadow always read.
std::vector<std::uint32_t> CrownRamp(const std::array<Rgb, 3>& bands, std::int32_t count, float from, float to,
                                     float minSpread = 0.3f) {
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
    }
    std::vector<std::uint32_t> colours;
    for (std::int32_t i = 0; i < count; ++i) {
        const float warmth = count == 1 ? 0.5f : 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f;
        colours.push_back(Opaque(Tinted(tones[static_cast<std::size_t>(i)], warmth)));
    }
    return colours;
}

// The trunk's tones from a trunk palette: from a little above its darkest
// band to its lightest, as the crown's are spread along its bands.
std::vector<std::uint32_t> TrunkBandRamp(const std::array<Rgb, 3>& bands, std::int32_t count) {
    return CrownRamp(bands, count, 0.25f, 1.0f, 0.16f);
}

// The crown's tones moved down in lightness until the lightest lies below ceiling.
void KeepBelow(std::vector<std::uint32_t>& ramp, float ceiling) {
    float lightest = 0.0f;
    for (std::uint32_t colour : ramp) lightest = std::max(lightest, OkLab(colour & 0xFFFFFFu)[0]);
    if (lightest <= ceiling) return;
    for (std::uint32_t& colour : ramp) {
        Lab lab = OkLab(colour & 0xFFFFFFu);
        lab[0] = std::max(0.08f, lab[0] - (lightest - ceiling));
        colour = Opaque(lab);
    }
}

// The trunk's tones: its colour a step darker and cooler, (itself,) a step lighter and warmer.
std::vector<std::uint32_t> TrunkRamp(const Rgb& trunk, std::int32_t count) {
    const Lab base = LabOf(trunk);
    std::vector<std::uint32_t> colours;
    for (std::int32_t i = 0; i < count; ++i) {
        const float t = count == 1 ? 0.0f : 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f;
        Lab lab = base;
        lab[0] = std::clamp(lab[0] + 0.08f * t, 0.12f, 0.95f);
        colours.push_back(Opaque(Tinted(lab, t)));
    }
    return colours;
}

// An outline in the hue of the part's darkest tone, a little cooler, and
// darker than every part's darkest tone (an outline pixel may border two parts).
std::uint32_t OutlineOf(std::uint32_t darkest, float darkestOfAll) {
    Lab lab = OkLab(darkest & 0xFFFFFFu);
    lab[0] = std::min(lab[0] * 0.55f, darkestOfAll * 0.8f);
    lab[1] *= 0.8f;
    lab[2] = lab[2] * 0.8f - 0.015f;
    return Opaque(lab);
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

// The normals ShadeTree gives with the colour indices it settled on: the
// mean of each (clump or part, tone) group for the shape's pixels, and for
// the others (outline, holes closed) the normal of a neighbour of the part
// they belong with: the crown's outline and crown tones with the crown, the
// trunk's with the trunk and roots. 4-neighbours first, then diagonals.
void ToneNormals(const TreeShape& shape, const std::vector<std::uint8_t>& index, const std::vector<Family>& families,
                 std::uint8_t crownOutline, std::vector<SurfaceNormal>& normals) {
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
    std::uint8_t crownFirst = 0, alternateFirst = 0, berryFirst = 0, trunkFirst = 0;
    std::uint8_t crownOutline = 0, trunkOutline = 0, markColour = 0;

    std::uint8_t Add(const std::vector<std::uint32_t>& ramp, Family family) {
        const auto first = static_cast<std::uint8_t>(colours.size());
        for (std::uint32_t colour : ramp) {
            colours.push_back(colour);
            families.push_back(family);
        }
        return first;
    }
};

ToneTable ToneTableFor(std::int32_t edge, const ShadeRequest& request) {
    ToneTable table;
    ToneBudget& budget = table.budget;
    budget = TonesFor(edge, request.hasAlternate);
    if (request.woodOnly) budget.trunk = budget.crown + budget.alternate;
    static_assert(kMostColours >= 1 + 5 + 2 + 7 + 2 + 1);
    // Bare wood, with the crown's share of tones, spreads them as far as a crown does.
    std::vector<std::uint32_t> trunkRamp =
        request.hasTrunkBands ? TrunkBandRamp(request.trunkBands, budget.trunk) : TrunkRamp(request.trunk, budget.trunk);
    if (request.woodOnly) {
        const Rgb& colour = request.trunk;
        trunkRamp = CrownRamp(request.hasTrunkBands ? request.trunkBands
                                                    : std::array<Rgb, 3>{colour, colour, colour},
                              budget.trunk, 0.0f, 1.0f);
    }
    std::vector<std::uint32_t> crownRamp = CrownRamp(request.bands, budget.crown, 0.0f, 1.0f);
    if (request.crownBelowTrunk > 0.0f) {
        KeepBelow(crownRamp, OkLab(trunkRamp.back() & 0xFFFFFFu)[0] - request.crownBelowTrunk);
    }
    table.crownFirst = table.Add(crownRamp, Family::Crown);
    if (budget.alternate > 0) {
        // The alternate set shows in the lights only: blossom, snow or pale
        // leaves; berries and flowers take the same tones.
        const std::vector<std::uint32_t> alternateRamp =
            CrownRamp(request.alternateBands, budget.alternate, budget.alternate == 1 ? 1.0f : 0.6f, 1.0f);
        table.alternateFirst = table.Add(alternateRamp, Family::Crown);
        table.berryFirst = table.alternateFirst;
        // A tree with berries has no clumps in the alternate colours: the
        // berries are their own family, so that none joins the leaves.
        if (request.alternateChance <= 0.0) {
            for (std::size_t i = 0; i < alternateRamp.size(); ++i) table.families[table.berryFirst + i] = Family::Berry;
        }
    }
    table.trunkFirst = table.Add(trunkRamp, Family::Trunk);
    if (request.outline) {
        const float darkest = std::min(OkLab(crownRamp.front() & 0xFFFFFFu)[0], OkLab(trunkRamp.front() & 0xFFFFFFu)[0]);
        const std::uint32_t crownLine = OutlineOf(crownRamp.front(), darkest);
        // Under the crown beside the trunk the crown's outline lies inside
        // the trunk's: the trunk's is the darker of the two.
        table.crownOutline = table.Add({crownLine}, Family::Outline);
        table.trunkOutline =
            table.Add({OutlineOf(trunkRamp.front(), 0.9f * OkLab(crownLine & 0xFFFFFFu)[0] / 0.8f)}, Family::Outline);
    }
    // Marks on the bark take the trunk's outline colour, or without an
    // outline a colour of their own as dark.
    table.markColour = table.trunkOutline;
    if (!request.outline) {
        table.markColour =
            table.Add({OutlineOf(trunkRamp.front(), OkLab(trunkRamp.front() & 0xFFFFFFu)[0])}, Family::Outline);
    }
    return table;
}

// Tones by light level. The crown's levels run from its shadowed underside
// (about -0.2) to a face turned to the light (about 1).
std::vector<std::uint8_t> TonesByLight(const TreeShape& shape, const ShadeRequest& request, const ToneTable& table) {
    const ToneBudget& budget = table.budget;
    const LightVector& light = request.light.towards;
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
                const std::int32_t tone = ToneOf(level, -0.1f, 1.0f, budget.crown);
                const Clump& clump = shape.clumps[shape.clumpIds[at]];
                const std::int32_t alternateFrom = budget.crown - budget.alternate;
                if (budget.alternate > 0 && clump.alternateDraw < request.alternateChance && tone >= alternateFrom) {
                    index[at] = static_cast<std::uint8_t>(table.alternateFirst + tone - alternateFrom);
                } else {
                    index[at] = static_cast<std::uint8_t>(table.crownFirst + tone);
                }
            } else {
                // Bare wood is lit over the whole range a crown is.
                std::int32_t tone = ToneOf(level, request.woodOnly ? -0.2f : 0.2f, 0.95f, budget.trunk);
                // The crown casts its shadow on the trunk's first row below it.
                if (part == TreePart::Trunk && IsLeaves(shape.PartAt(x, y - 1))) tone = 0;
                index[at] = static_cast<std::uint8_t>(table.trunkFirst + tone);
            }
        }
    }
    return index;
}

// A pixel with no 8-neighbour of its colour takes the colour most of its
// neighbours of the same family have.
void JoinLonePixels(const TreeShape& shape, const std::vector<Family>& families, std::vector<std::uint8_t>& index) {
    const std::int32_t edge = shape.edge;
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            const std::uint8_t own = index[shape.At(x, y)];
            if (own == 0) continue;
            bool alone = true;
            for (std::int32_t dy = -1; dy <= 1 && alone; ++dy) {
                for (std::int32_t dx = -1; dx <= 1 && alone; ++dx) {
                    alone = (dx == 0 && dy == 0) || !shape.Inside(x + dx, y + dy) || index[shape.At(x + dx, y + dy)] != own;
                }
            }
            if (!alone) continue;
            std::array<std::int32_t, kMostColours> votes{};
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    if (!shape.Inside(x + dx, y + dy)) continue;
                    const std::uint8_t other = index[shape.At(x + dx, y + dy)];
                    if (other != 0 && families[other] == families[own]) ++votes[other];
                }
            }
            const auto best = std::max_element(votes.begin(), votes.end());
            if (*best > 0) index[shape.At(x, y)] = static_cast<std::uint8_t>(best - votes.begin());
        }
    }
}

// The outline: every empty pixel beside the silhouette (4-neighbours), in
// the crown's outline where it borders leaves, else the trunk's.
void AddOutline(const TreeShape& shape, const ToneTable& table, std::vector<std::uint8_t>& index) {
    std::vector<std::uint8_t> outlined = index;
    for (std::int32_t y = 0; y < shape.edge; ++y) {
        for (std::int32_t x = 0; x < shape.edge; ++x) {
            const std::size_t at = shape.At(x, y);
            if (shape.parts[at] != TreePart::None) continue;
            bool crown = false, other = false;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const TreePart part = shape.PartAt(x + dx, y + dy);
                crown = crown || IsLeaves(part);
                other = other || IsWood(part);
            }
            if (crown) {
                outlined[at] = table.crownOutline;
            } else if (other) {
                outlined[at] = table.trunkOutline;
            }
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

}  // namespace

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
    const ToneTable table = ToneTableFor(shape.edge, request);
    std::vector<std::uint8_t> index = TonesByLight(shape, request, table);
    JoinLonePixels(shape, table.families, index);
    if (request.outline) AddOutline(shape, table, index);
    FillWalledPixels(shape, index);
    JoinLonePixels(shape, table.families, index);
    for (std::size_t i = 0; i < index.size(); ++i) pixels[i] = table.colours[index[i]];
    if (normals != nullptr) ToneNormals(shape, index, table.families, table.crownOutline, *normals);
}

}  // namespace treesheet
