// A broad-leaved tree in whole pixels. The cell is cut into bands from the
// bottom up: the root flare on the ground row, a few rows of bare trunk, and
// the crown's room above them, kept a free column plus the outline plus the
// sway's room away from the sides and a free row plus the outline from the
// top. The crown's form sets its box in that room (a tall column, a wide
// umbrella, ...) and where its leaf masses lie; the box sits a pixel or
// three off the trunk's axis and the trunk leans towards it. Each mass is a
// dome with a bumped rim, lit on its own; those at the back are darker, and
// from 32 px some crowns leave gaps where their dark inside and their limbs show.
#include "generator/pixel_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "generator/random_source.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Draw slots: the trunk's width, the roots, and the alternate colours come
// from their own draws; everything else from a FormRandom over all of them.
constexpr std::size_t kTrunkWidthDraw = 0;
constexpr std::size_t kRootDraw = 1;
constexpr std::size_t kAlternateDraw = 14;
static_assert(kAlternateDraw < kPixelLookDraws);

// What a cell's size holds: each of 16, 24, 32, 48 and 64 px has its own
// level of detail, not one drawing scaled.
struct Detail {
    std::int32_t fewest = 2, most = 3;  // leaf masses
    float bump = 0;                     // how far a mass's rim bumps, a share of its radius
    float lobePixels = 5;               // pixels from one bump to the next
    std::int32_t tufts = 0;             // the most tufts on a mass
    float markSpacing = 0;              // pixels between leaf marks; 0: none
    bool gaps = false;                  // crowns may show their dark inside and limbs
    float limbHalf = 0.5f;              // a main limb's half width where it leaves the trunk
    float taper = 0;                    // how much wider (half width) the trunk is at its foot
    float flare = 1, flareRows = 1;     // the root flare: its widening each side, over its rows
    float offset = 1;                   // the most the crown sits off the trunk's axis
};

Detail DetailFor(std::int32_t edge) {
    Detail d;
    if (edge < 20) return d;
    if (edge < 28) {
        d = {3, 5, 0.07f, 5.0f, 0, 4.5f, false, 0.5f, 0.0f, 1.0f, 1.0f, 1.5f};
    } else if (edge < 40) {
        d = {4, 5, 0.22f, 4.5f, 2, 5.0f, true, 0.75f, 0.5f, 2.0f, 2.0f, 2.0f};
    } else if (edge < 56) {
        d = {5, 8, 0.2f, 5.5f, 2, 5.5f, true, 1.0f, 0.5f, 3.0f, 3.0f, 3.0f};
    } else {
        d = {6, 8, 0.18f, 6.5f, 2, 6.0f, true, 1.3f, 0.5f, 3.5f, 3.0f, 3.0f};
    }
    return d;
}

// The crown's box: its centre and half sizes, in canvas pixels.
struct CrownBox {
    float cx = 0, cy = 0, a = 1, b = 1;
    float Top() const { return cy - b; }
    float Bottom() const { return cy + b; }
};

// A leaf mass before it becomes one: centre, radius across, height over
// width, and depth (0 at the back of the crown, 1 at the front).
struct MassPlace {
    float x = 0, y = 0, r = 1, aspect = 1, depth = 1;
};

// Whether the point (u, v) of the crown's box (each -1 .. 1, v down) lies
// inside the form's outline.
bool InsideOutline(CrownForm form, float u, float v) {
    switch (form) {
        case CrownForm::Umbrella:
            // A rounded slab, flat above and below.
            return std::pow(std::abs(u), 2.4f) + std::pow(std::abs(v), 3.0f) <= 1.0f;
        case CrownForm::Weeping:
            // A dome, its sides hanging straight down, open beneath its middle.
            if (v < 0.0f) return u * u + v * v <= 1.0f;
            return std::abs(u) <= 1.0f - 0.1f * v && (v < 0.25f || std::abs(u) >= 0.42f);
        case CrownForm::Ovate: {
            // An egg, widest below its middle.
            const float w = 0.78f + 0.22f * v;
            return (u / w) * (u / w) + v * v <= 1.0f;
        }
        case CrownForm::Oak: return v <= 0.75f && u * u + (v < 0.0f ? v * v : v * v / 0.7f) <= 1.0f;
        // A column keeps its width down to its foot, rounded at both ends.
        case CrownForm::Column: return u * u + std::pow(std::abs(v), 3.5f) <= 1.0f;
        case CrownForm::Round: break;
    }
    return u * u + v * v <= 1.0f;
}

// How far the outline lies from the box's centre towards theta (y down), in box units.
float OutlineReach(CrownForm form, float theta) {
    float low = 0.0f, high = 1.6f;
    for (int k = 0; k < 16; ++k) {
        const float middle = 0.5f * (low + high);
        (InsideOutline(form, middle * std::cos(theta), middle * std::sin(theta)) ? low : high) = middle;
    }
    return low;
}

// count masses round the outline from angle `from` through `span` (radians,
// y down: -pi/2 is the top), each touching the outline, as large as the
// room between its neighbours allows times size (with a little play),
// aspect high for wide. Lower masses lie in front.
void AddRing(std::vector<MassPlace>& places, CrownForm form, const CrownBox& box, std::int32_t count, float from,
             float span, float size, float aspect, float largest, FormRandom& random) {
    for (std::int32_t i = 0; i < count; ++i) {
        const float jitter = static_cast<float>(random.Between(-0.25, 0.25));
        const float theta = from + span * (static_cast<float>(i) + 0.5f + jitter) / static_cast<float>(count);
        const float reach = OutlineReach(form, theta);
        const float px = reach * box.a * std::cos(theta), py = reach * box.b * std::sin(theta);
        // The room between neighbours along the outline.
        const float step = span / static_cast<float>(count);
        const float arc = step * std::hypot(reach * box.a * std::sin(theta), reach * box.b * std::cos(theta));
        MassPlace place;
        place.aspect = aspect;
        place.r = std::clamp(size * arc * static_cast<float>(random.Between(0.9, 1.12)), 1.2f,
                            std::max(2.5f, largest * std::min(box.a, box.b / aspect)));
        // Each mass stands out of the outline by its own share, so the
        // crown's edge lumps unevenly rather than following one curve.
        const float distance = std::hypot(px, py);
        const float sink = form == CrownForm::Column ? 0.95f : static_cast<float>(random.Between(0.72, 0.98));
        const float inward = distance > 0.0f ? std::min(place.r * sink, distance) / distance : 0.0f;
        place.x = box.cx + px * (1.0f - inward);
        place.y = box.cy + py * (1.0f - inward * (aspect > 0.0f ? aspect : 1.0f));
        places.push_back(place);
    }
}

// The core: a mass filling the middle of the outline behind the ring, the
// darkest of the leaves.
MassPlace CoreOf(CrownForm form, const CrownBox& box, bool small) {
    MassPlace core;
    core.x = box.cx;
    // A weeping crown's core fills its dome, leaving its curtains apart, but
    // in a small cell; any other core reaches the crown's foot.
    const bool dome = form == CrownForm::Weeping && !small;
    const float width = form == CrownForm::Ovate ? 0.62f : (form == CrownForm::Umbrella ? 0.8f : (form == CrownForm::Column ? 0.85f : 0.7f));
    core.r = width * box.a;
    const float height = dome ? 0.55f : 0.8f;
    core.aspect = height * box.b / core.r;
    core.y = dome ? box.cy - 0.3f * box.b : box.Bottom() - 1.02f * height * box.b;
    core.depth = 0.3f;
    return core;
}

constexpr float kTop = -0.5f * kPi;

// The ring masses of each form, with the count the cell's detail draws.
// With gaps the masses are larger, so the dark inside shows between them, not instead of them.
void AddFormRing(std::vector<MassPlace>& places, CrownForm form, const CrownBox& box, std::int32_t ring, bool gap,
                 FormRandom& random) {
    const float largest = gap ? 0.6f : 0.5f;
    switch (form) {
        case CrownForm::Round: AddRing(places, form, box, ring, kTop - 0.72f * kPi, 1.44f * kPi, 0.62f, 1.0f, largest, random); break;
        case CrownForm::Oak: AddRing(places, form, box, ring, kTop - 0.9f * kPi, 1.8f * kPi, 0.66f, 0.9f, largest, random); break;
        case CrownForm::Column: AddRing(places, form, box, ring, kTop - 0.8f * kPi, 1.6f * kPi, 0.7f, 1.1f, largest, random); break;
        case CrownForm::Ovate: AddRing(places, form, box, ring, kTop - 0.75f * kPi, 1.5f * kPi, 0.6f, 1.0f, largest, random); break;
        case CrownForm::Umbrella: {
            const std::int32_t under = ring >= 4 ? 1 : 0;
            AddRing(places, form, box, ring - under, kTop - 0.55f * kPi, 1.1f * kPi, 0.62f, 0.72f, largest, random);
            if (under > 0) places.push_back({box.cx, box.Bottom() - 0.35f * box.b, 0.45f * box.a, 0.55f * box.b / box.a, 0.1f});
            break;
        }
        case CrownForm::Weeping: {
            // A dome over the top, then a curtain down each side, longer ones outside.
            const std::int32_t curtains = std::max<std::int32_t>(2, ring / 2 * 2 - (ring >= 6 ? 2 : 0));
            AddRing(places, form, box, std::max(1, ring - curtains), kTop - 0.4f * kPi, 0.8f * kPi, 0.6f, 0.85f, largest, random);
            for (std::int32_t i = 0; i < curtains; ++i) {
                const float side = i % 2 == 0 ? -1.0f : 1.0f;
                const auto inner = static_cast<float>(i / 2);
                MassPlace place;
                place.r = box.a * static_cast<float>(random.Between(0.24, 0.3)) * (1.0f - 0.15f * inner);
                place.aspect = std::min(2.2f, 0.62f * box.b / place.r);
                place.x = box.cx + side * (box.a * (1.0f - 0.05f) - place.r * (1.0f + 1.6f * inner));
                place.y = box.Bottom() - place.r * place.aspect * (1.0f + 0.35f * inner);
                place.depth = 0.75f + 0.1f * inner;
                places.push_back(place);
            }
            break;
        }
    }
}

// The cell cut into bands from the bottom up, in canvas pixels.
struct Bands {
    std::int32_t margin = 0, room = 0, ground = 0, crownBottom = 0;
    std::int32_t trunkWidth = 2;
    float trunkAxis = 0;
    float heightRoom = 0, sideRoom = 0;  // the crown's room above the bare trunk and each side of the axis
};

Bands BandsOf(const ShapeRequest& request, std::int32_t bareTrunk) {
    const std::int32_t edge = request.edge;
    Bands bands;
    const std::int32_t outline = request.outline ? 1 : 0;
    bands.margin = 1 + outline;
    bands.room = SwayRoom(edge);
    bands.ground = std::clamp(static_cast<std::int32_t>(std::ceil(request.baseDepth)), bands.margin + 3, edge - 1 - outline);
    const std::int32_t rootRows = edge >= 24 ? 2 : 1;
    bands.crownBottom = std::max(bands.ground - rootRows - bareTrunk, bands.margin + 1);
    const double width = request.draws[kTrunkWidthDraw];
    if (edge >= 20 && edge <= 32) bands.trunkWidth = width < 0.5 ? 2 : 3;
    if (edge > 32) bands.trunkWidth = static_cast<std::int32_t>(edge * 0.075 + width);
    const std::int32_t trunkLeft = request.centreX - bands.trunkWidth / 2;
    bands.trunkAxis = static_cast<float>(trunkLeft) + 0.5f * static_cast<float>(bands.trunkWidth);
    bands.heightRoom = static_cast<float>(bands.crownBottom - bands.margin + 1);
    bands.sideRoom = std::min(bands.trunkAxis - static_cast<float>(bands.margin + bands.room),
                              static_cast<float>(edge - bands.margin - bands.room) - bands.trunkAxis);
    return bands;
}

// The rows an umbrella's limbs fork over under its crown.
float UmbrellaForkRows(std::int32_t edge) { return static_cast<float>(std::max(2, edge / 12)); }

// The bare trunk's rows: a few, more under an umbrella, which stands on a
// tall trunk; from 24 px a row or two more or one less, tree by tree, so
// neighbours differ in height.
std::int32_t BareTrunkRows(std::int32_t edge, CrownForm form, FormRandom& random) {
    std::int32_t rows = edge < 16 ? 2 : std::max<std::int32_t>(3, static_cast<std::int32_t>(std::lround(edge * 0.12)));
    // (From 44 px only more: three rows of root flare need bare trunk above them.)
    if (edge >= 24) rows += static_cast<std::int32_t>(std::floor(random.Unit() * 3.0)) - (edge >= 44 ? 0 : 1);
    return form == CrownForm::Umbrella ? rows + std::max(1, edge / 24) : rows;
}

// The crown's box in the room: the form sets its width and height shares,
// the size class and the drawn spread scale it, and it sits off the axis.
CrownBox BoxOf(const ShapeRequest& request, const Bands& bands, CrownForm form, const Detail& detail,
               FormRandom& random) {
    const CrownStyle& style = request.style;
    // Small cells keep their crowns large: a few pixels less would leave a twig.
    const float smallest = request.edge < 20 ? 0.92f : 0.8f;
    const float sizeShare = smallest + (1.0f - smallest) * 0.25f * static_cast<float>(std::clamp(style.sizeClass, 0, 4));
    const std::int32_t spreadLow = TruncToInt(request.cellSize / 4.0);
    const std::int32_t spreadHigh = TruncToInt(request.cellSize / 2.0 - style.radiusMax);
    const float spreadShare =
        spreadHigh == spreadLow ? 0.5f
                                : std::clamp(static_cast<float>(style.spread - std::min(spreadLow, spreadHigh)) /
                                                 static_cast<float>(std::abs(spreadHigh - spreadLow)),
                                             0.0f, 1.0f);
    float widthShare = 0.92f + 0.08f * spreadShare, heightShare = 1.0f;
    switch (form) {
        case CrownForm::Round: widthShare *= 0.92f; heightShare = 0.95f; break;
        case CrownForm::Oak: heightShare = 0.86f; break;
        case CrownForm::Column:
            // Narrower as the cell grows: at 24 px a column needs the width for two lit masses side by side.
            widthShare *= static_cast<float>(request.edge < 20   ? random.Between(0.68, 0.76)
                                             : request.edge < 28 ? random.Between(0.58, 0.64)
                                                                 : random.Between(0.5, 0.58));
            break;
        // Flatter from 24 px, where its fork shows under it.
        case CrownForm::Umbrella: heightShare = request.edge < 20 ? 0.75f : 0.48f; break;
        case CrownForm::Weeping: widthShare *= 0.96f; break;
        case CrownForm::Ovate: widthShare *= 0.82f; break;
    }
    // Off the axis by a pixel to a few, towards either side, as far as the room beside the crown lets it.
    CrownBox box;
    box.a = std::max(1.5f, std::round(bands.sideRoom * widthShare * sizeShare * 2.0f) * 0.5f);
    // Below 20 px a crown narrower than seven pixels (a column's five) reads
    // as a post or a sausage on a stick.
    if (request.edge < 20) box.a = std::min(std::max(box.a, form == CrownForm::Column ? 2.5f : 3.5f), std::floor(bands.sideRoom));
    // A small crown narrower than a few pixels stays on its trunk: off it, the trunk would show beside it.
    const float most = request.edge < 20 && box.a < 4.0f ? 0.0f : std::min(detail.offset, std::floor(bands.sideRoom - box.a));
    // A pixel or more to one side wherever there is room.
    const float side = random.Unit() < 0.5 ? -1.0f : 1.0f;
    float offset = most >= 1.0f ? side * std::round(static_cast<float>(random.Between(1.0, most))) : 0.0f;
    // A crown open beneath (a weeping one's curtains, an umbrella's fork) leans
    // towards the light, as trees do, so the trunk it shows lies on its shadowed side.
    if ((form == CrownForm::Weeping || form == CrownForm::Umbrella) && offset * request.lightX < 0.0f) offset = -offset;
    // A column keeps the whole height whatever its size class: it is its height.
    const float heightScale = form == CrownForm::Column ? 1.0f : 0.88f + 0.12f * sizeShare;
    const float height = std::clamp(std::round(bands.heightRoom * heightShare * heightScale),
                                     std::min(3.0f, bands.heightRoom), bands.heightRoom);
    box.b = 0.5f * height;
    box.cx = bands.trunkAxis + offset;
    box.cy = static_cast<float>(bands.crownBottom + 1) - box.b;
    return box;
}

// The depth at which a core or a mass under the crown lies: behind every mass of the ring.
constexpr float kBehindRing = 0.35f;

// The form's masses: a core (or, with gaps, none: the dark inside shows
// through), and the ring round the outline. The masses towards the light lie
// in front, lit, those away from it behind and darker, so a front mass
// casts its shadow on the masses behind it.
std::vector<MassPlace> MassesOf(CrownForm form, const CrownBox& box, std::int32_t count, bool gap, bool small,
                               float lightX, float lightY, FormRandom& random) {
    std::vector<MassPlace> places;
    if (!gap) places.push_back(CoreOf(form, box, small));
    AddFormRing(places, form, box, std::max(1, count - (gap ? 0 : 1)), gap, random);
    const float length = std::max(std::hypot(lightX, lightY), 1e-3f);
    for (MassPlace& place : places) {
        if (place.depth < kBehindRing) continue;
        const float towards = ((place.x - box.cx) / box.a * lightX + (place.y - box.cy) / box.b * lightY) / length;
        place.depth = std::clamp(0.6f + 0.55f * towards, 0.15f, 1.0f);
    }
    return places;
}

// The trunk from the foot up into the crown's middle, tapering, leaning to
// the crown's centre, its root flare on the lowest rows.
FormTrunk TrunkOf(const ShapeRequest& request, const Bands& bands, const CrownBox& box, const Detail& detail,
                  CrownForm form) {
    FormTrunk trunk;
    trunk.footX = bands.trunkAxis;
    trunk.footY = static_cast<float>(request.baseDepth);
    trunk.ground = bands.ground;
    // An umbrella's trunk forks a few rows under its crown, so the limbs that
    // hold it up show (a flat crown on a straight stalk reads as a mushroom);
    // any other reaches into the crown's middle.
    trunk.topY = form == CrownForm::Umbrella ? static_cast<float>(bands.crownBottom) + 1.0f + UmbrellaForkRows(request.edge)
                                             : box.cy;
    trunk.halfTop = 0.5f * static_cast<float>(bands.trunkWidth);
    trunk.halfFoot = trunk.halfTop + detail.taper;
    // The trunk leans to the crown; in a small cell only where the crown hides
    // it, so the bare trunk shows no jog.
    // Under an umbrella the limbs reach out to the crown instead: a lean
    // over the few rows below the fork would jog the trunk.
    trunk.lean = form == CrownForm::Umbrella ? 0.0f : box.cx - bands.trunkAxis;
    trunk.curve = request.edge >= 28 ? 1.6f : 3.0f;
    trunk.flare = detail.flare;
    trunk.flareRows = detail.flareRows;
    const double root = request.draws[kRootDraw];
    trunk.flareBias = request.edge < 20 ? 0.0f : (root < 0.35 ? -1.0f : (root > 0.65 ? 1.0f : 0.0f));
    trunk.sway = {1.0f, 1.0f};
    return trunk;
}

// Below 20 px a crown is a dozen rows: a top wider than the rows under it
// reads as a goblet, a notch in its top as a heart, a lone pixel on top as a
// stray. Row by row down its top half, each row keeps within the row below
// it and closes its gaps over leaves (a filled pixel takes the clump and
// surface of the pixel below it), the top two rows a pixel in each side, and
// a top row of one pixel goes.
void SettleSmallCrown(TreeShape& shape) {
    const std::int32_t edge = shape.edge;
    std::vector<std::int32_t> first(static_cast<std::size_t>(edge), edge), last(static_cast<std::size_t>(edge), -1);
    auto span = [&](std::int32_t y) {
        first[static_cast<std::size_t>(y)] = edge;
        last[static_cast<std::size_t>(y)] = -1;
        for (std::int32_t x = 0; x < edge; ++x) {
            if (shape.parts[shape.At(x, y)] != TreePart::Crown) continue;
            first[static_cast<std::size_t>(y)] = std::min(first[static_cast<std::size_t>(y)], x);
            last[static_cast<std::size_t>(y)] = x;
        }
    };
    std::int32_t top = edge, bottom = -1;
    for (std::int32_t y = 0; y < edge; ++y) {
        span(y);
        if (last[static_cast<std::size_t>(y)] < 0) continue;
        top = std::min(top, y);
        bottom = y;
    }
    if (bottom - top < 5) return;
    auto clear = [&](std::int32_t x, std::int32_t y) {
        const std::size_t at = shape.At(x, y);
        shape.parts[at] = TreePart::None;
        shape.marks[at] = 0;
    };
    if (last[static_cast<std::size_t>(top)] == first[static_cast<std::size_t>(top)]) {
        clear(first[static_cast<std::size_t>(top)], top);
        span(top);
        ++top;
    }
    const std::int32_t half = top + (bottom - top + 1) / 2;
    for (std::int32_t y = half - 1; y >= top; --y) {
        const auto row = static_cast<std::size_t>(y), under = row + 1;
        if (last[row] < 0 || last[under] < 0) continue;
        // The top two rows round its shoulders: each a pixel in from the row below it each side.
        const std::int32_t inset = y - top < 2 && last[under] - first[under] >= 5 ? 1 : 0;
        for (std::int32_t x = first[row]; x <= last[row]; ++x) {
            const std::size_t at = shape.At(x, y);
            if (x < first[under] + inset || x > last[under] - inset) {
                if (shape.parts[at] == TreePart::Crown) clear(x, y);
                continue;
            }
            // A gap in the row over leaves: filled from below.
            const std::size_t from = shape.At(x, y + 1);
            if (shape.parts[at] != TreePart::None || shape.parts[from] != TreePart::Crown) continue;
            shape.parts[at] = TreePart::Crown;
            shape.clumpIds[at] = shape.clumpIds[from];
            shape.normals[at] = shape.normals[from];
            shape.marks[at] = 0;
        }
        span(y);
    }
}

}  // namespace

std::int32_t SwayRoom(std::int32_t edge) { return std::max(1, (edge + 8) / 16); }

CrownForm ChooseCrownForm(const ShapeRequest& request) {
    std::vector<CrownForm> suited, all;
    const auto layout = static_cast<std::size_t>(request.style.layout);
    for (const CrownFormEntry& entry : CrownFormTable()) {
        const bool listed = request.forms.empty() ||
                            std::find(request.forms.begin(), request.forms.end(), entry.form) != request.forms.end();
        if (!listed) continue;
        all.push_back(entry.form);
        if (layout < entry.suits.size() && entry.suits[layout]) suited.push_back(entry.form);
    }
    // Below 28 px an umbrella's forks have no room to show: a flat crown on
    // a stalk reads as a mushroom, so it takes another form where the style
    // leaves one.
    if (request.edge < 28) {
        auto drop = [](std::vector<CrownForm>& forms) {
            std::vector<CrownForm> kept;
            for (CrownForm form : forms) {
                if (form != CrownForm::Umbrella) kept.push_back(form);
            }
            if (!kept.empty()) forms = std::move(kept);
        };
        drop(all);
        drop(suited);
    }
    const std::vector<CrownForm>& from = suited.empty() ? all : suited;
    if (from.empty()) return CrownForm::Round;
    FormRandom random(request.draws, 0xF0F1u);
    return from[std::min(from.size() - 1, static_cast<std::size_t>(random.Unit() * static_cast<double>(from.size())))];
}

TreeForm BroadleafForm(const ShapeRequest& request) {
    TreeForm form;
    const std::int32_t edge = request.edge;
    const CrownForm crownForm = ChooseCrownForm(request);
    const Detail detail = DetailFor(edge);
    FormRandom random(request.draws, 0xB0AD1EAFu);
    FormRandom trunkRandom(request.draws, 0x7A11u);
    const Bands bands = BandsOf(request, BareTrunkRows(edge, crownForm, trunkRandom));
    const CrownBox box = BoxOf(request, bands, crownForm, detail, random);
    const std::int32_t count =
        detail.fewest + static_cast<std::int32_t>(random.Unit() * static_cast<double>(detail.most - detail.fewest + 1));
    const bool gap = detail.gaps && (crownForm == CrownForm::Oak || crownForm == CrownForm::Umbrella);
    std::vector<MassPlace> places = MassesOf(crownForm, box, count, gap, edge < 32, request.lightX, request.lightY, random);
    if (edge < 20 && !gap && !places.empty()) {
        // Below 20 px the core fills the crown's box across, so the crown is
        // as wide as its box (seven pixels or more) rather than a post.
        MassPlace& core = places.front();
        const float height = core.r * core.aspect;
        core.r = std::max(core.r, 0.92f * box.a);
        core.aspect = height / core.r;
    }
    std::stable_sort(places.begin(), places.end(), [](const MassPlace& a, const MassPlace& b) { return a.depth < b.depth; });
    form.anchorX = bands.trunkAxis;
    form.anchorY = static_cast<float>(request.baseDepth);

    // The dark inside, seen through the gaps between the masses.
    if (gap) {
        Clump inside;
        inside.centreX = box.cx;
        inside.centreY = box.cy;
        inside.interior = true;
        inside.depth = 0.0f;
        FormMass mass;
        // Under an umbrella only a band of it, so the limbs below show against the sky.
        const bool umbrella = crownForm == CrownForm::Umbrella;
        mass.cx = box.cx;
        mass.cy = box.cy + (umbrella ? -0.1f : 0.1f) * box.b;
        mass.rx = (umbrella ? 0.6f : 0.66f) * box.a;
        mass.ry = (umbrella ? 0.4f : 0.6f) * box.b;
        mass.clump = form.AddClump(inside);
        mass.sway = {1.0f, 1.0f, box.cy};
        form.pieces.emplace_back(mass);
    }
    const FormTrunk trunk = TrunkOf(request, bands, box, detail, crownForm);
    form.pieces.emplace_back(trunk);

    // A limb from the trunk to every mass: the crown hides most of them; the
    // gaps show some, and an umbrella's fork under its crown.
    const BlobShape shape = request.style.blobShape;
    const float turnDegrees = 12.0f + 18.0f * static_cast<float>(request.draws[13]);
    // Under an umbrella two limbs fork out to its outermost masses (and, from
    // 40 px, one up the middle), thin enough that sky shows between them;
    // the other limbs branch inside the crown, where it hides them.
    std::size_t leftmost = 0, rightmost = 0, middle = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].x < places[leftmost].x) leftmost = i;
        if (places[i].x > places[rightmost].x) rightmost = i;
        if (std::abs(places[i].x - box.cx) < std::abs(places[middle].x - box.cx)) middle = i;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const MassPlace& place = places[i];
        const bool fork = crownForm == CrownForm::Umbrella &&
                          (i == leftmost || i == rightmost || (edge >= 40 && i == middle));
        const float startY = fork ? trunk.topY + 1.0f
                                  : std::min(place.y + 0.55f * (static_cast<float>(bands.crownBottom) - place.y),
                                             static_cast<float>(bands.crownBottom));
        FormStick limb;
        limb.x0 = trunk.CentreAt(startY);
        limb.y0 = startY;
        limb.x1 = place.x;
        limb.y1 = place.y;
        limb.half0 = fork ? std::max(detail.limbHalf, 0.35f * trunk.halfTop + 0.25f) : detail.limbHalf;
        limb.half1 = 0.5f;
        limb.hidden = crownForm != CrownForm::Umbrella;
        limb.sway = {1.0f, 1.0f};
        if (edge >= 28 || crownForm == CrownForm::Umbrella) form.pieces.emplace_back(limb);
    }
    // The masses, back to front.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const MassPlace& place = places[i];
        Clump clump;
        clump.centreX = place.x;
        clump.centreY = place.y;
        clump.depth = place.depth;
        clump.mass = true;
        clump.alternateDraw = static_cast<float>(GoldenWalk(request.draws[kAlternateDraw], static_cast<double>(i)));
        FormMass mass;
        mass.cx = place.x;
        mass.cy = place.y;
        mass.rx = std::max(place.r, 1.0f);
        mass.ry = std::max(place.r * place.aspect, 1.0f);
        if (shape == BlobShape::Ellipse || shape == BlobShape::Tilted) {
            mass.rx *= 1.1f;
            mass.ry *= 0.88f;
        }
        if (shape == BlobShape::Tilted) mass.turn = DegreesToRadians(i % 2 == 0 ? turnDegrees : -turnDegrees);
        const float radius = std::sqrt(mass.rx * mass.ry);
        mass.bump = detail.bump;
        mass.bumpLobes = std::max<std::int32_t>(3, static_cast<std::int32_t>(std::lround(2.0f * kPi * radius / detail.lobePixels)));
        mass.tufts = place.depth < kBehindRing ? 0 : static_cast<std::int32_t>(random.Unit() * static_cast<double>(detail.tufts + 1));
        mass.seed = random.Word();
        mass.markSpacing = radius >= 3.0f ? detail.markSpacing : 0.0f;
        mass.clipBelow = static_cast<float>(bands.crownBottom + 1);
        PlaceGlint(mass, edge, request.lightX, request.lightY);
        mass.clump = form.AddClump(clump);
        // Below 24 px the crown is too few pixels to part: it moves as one.
        mass.sway = {1.0f, 1.0f, edge < 24 ? box.cy : place.y};
        form.pieces.emplace_back(mass);
    }
    return form;
}

TreeShape ShapeBroadleaf(const ShapeRequest& request) {
    // Below 8 pixels there is no room for a crown, a trunk and the margins: nothing is painted.
    if (request.edge < 8) return TreeShape(request.edge);
    PixelCanvas canvas(request.edge, request.baseDepth, request.outline);
    canvas.SetChange(request.change);
    RasteriseForm(BroadleafForm(request), canvas, request.swayAtTop);
    if (request.edge < 20) SettleSmallCrown(canvas.Shape());
    // The crown as a whole is a dome too, so its lit side reads as well as each mass's.
    const float whole = request.edge < 20 ? 0.6f : (request.edge < 28 ? 0.35f : 0.2f);
    canvas.ShadeAsOne({TreePart::Crown}, 1.6f, 1.0f, whole);
    canvas.Shape().CloseHoles();
    return canvas.Shape();
}

}  // namespace treesheet
