// A broad-leaved tree in whole pixels. The cell is cut into bands from the
// bottom up: the root flare on the ground row, a few rows of bare trunk, and
// the crown's box above them, kept a free column plus the outline plus the
// sway's room away from the sides and a free row plus the outline from the
// top. The crown is a handful of clumps placed in that box by the layout and
// the draws; each crown pixel takes the normal of the frontmost clump it lies
// in, blended with the normal of the crown as a whole, so shading reads both
// as separate clumps and as one lit mass.
#include "generator/pixel_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "generator/random_source.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

// Draw slots: which of the pixel look's draws shapes what.
constexpr std::size_t kTrunkWidthDraw = 0;
constexpr std::size_t kRootDraw = 1;
constexpr std::size_t kCountDraw = 2;
constexpr std::size_t kAngleDraws = 3;   // 5 of them, one per clump
constexpr std::size_t kRadiusDraws = 8;  // 5 of them, one per clump
constexpr std::size_t kTurnDraw = 13;
constexpr std::size_t kAlternateDraw = 14;
constexpr std::size_t kLeanDraw = 15;
constexpr std::size_t kMaxRingClumps = 5;
static_assert(kLeanDraw < kPixelLookDraws && kRadiusDraws + kMaxRingClumps <= kTurnDraw);

// A dome clump: an ellipse turned by an angle; a tier clump: one tier of a
// cone, a trapezoid widening downwards.
struct ClumpGeometry {
    bool tier = false;
    float centreX = 0, centreY = 0, radiusX = 1, radiusY = 1, cosTurn = 1, sinTurn = 0;
    float top = 0, bottom = 0, halfTop = 0, halfBottom = 0;
    float shadowBelow = -1e9f;  // a tier's rows above this lie under the tier above it
};

// Whether the pixel centre (px, py) lies in the clump, and its surface normal there.
bool ClumpAt(const ClumpGeometry& clump, float px, float py, SurfaceNormal& normal) {
    if (clump.tier) {
        if (py < clump.top || py > clump.bottom) return false;
        const float v = (py - clump.top) / std::max(clump.bottom - clump.top, 1.0f);
        const float half = clump.halfTop + (clump.halfBottom - clump.halfTop) * v;
        const float dx = px - clump.centreX;
        if (std::abs(dx) > half) return false;
        // A cone's surface faces outwards and up; just under the tier above it faces down, into shadow.
        const float across = std::clamp(dx / std::max(clump.halfBottom, 1.0f), -1.0f, 1.0f);
        const float up = py < clump.shadowBelow ? 0.8f : -0.35f;
        normal = CylinderNormal(across, up, 0.15f);
        return true;
    }
    const float dx = px - clump.centreX, dy = py - clump.centreY;
    const float u = (dx * clump.cosTurn + dy * clump.sinTurn) / clump.radiusX;
    const float v = (-dx * clump.sinTurn + dy * clump.cosTurn) / clump.radiusY;
    const float d2 = u * u + v * v;
    if (d2 > 1.0f) return false;
    normal = UnitNormal(u * clump.cosTurn - v * clump.sinTurn, u * clump.sinTurn + v * clump.cosTurn,
                        std::sqrt(1.0f - d2));
    return true;
}

// The crown's box in canvas pixels.
struct Box {
    float left = 0, top = 0, width = 0, height = 0;
    float X(float across) const { return left + across * width; }
    float Y(float down) const { return top + down * height; }
};

// A dome in box units (centre and radii as fractions of the box), shaped by
// the blob shape: the ellipse flattens every clump, the tilted blob also turns it.
ClumpGeometry Dome(const Box& box, float x, float y, float rx, float ry, BlobShape shape, float turnDegrees) {
    ClumpGeometry clump;
    if (shape == BlobShape::Ellipse || shape == BlobShape::Tilted) {
        rx *= 1.12f;
        ry *= 0.84f;
    }
    clump.centreX = box.X(x);
    clump.centreY = box.Y(y);
    clump.radiusX = std::max(rx * box.width, 0.75f);
    clump.radiusY = std::max(ry * box.height, 0.75f);
    if (shape == BlobShape::Tilted) {
        const float radians = DegreesToRadians(turnDegrees);
        clump.cosTurn = std::cos(radians);
        clump.sinTurn = std::sin(radians);
    }
    return clump;
}

// How a ring of clumps is spread: each clump's radius (a share of the box)
// from radius to radius + radiusSpan by its draw, the ring turned from the
// top by lean times its draw, each clump moved along the ring by up to
// jitter of its place.
struct RingSpread {
    float radius, radiusSpan, lean, jitter;
};

// Adds ring clumps evenly round the box's centre, each reaching the box's
// edge, turned alternately one way and the other.
void AddClumpRing(std::vector<ClumpGeometry>& clumps, const Box& box, const ShapeRequest& request, std::size_t ring,
                  const RingSpread& spread, float turn) {
    const PixelDraws& d = request.draws;
    const BlobShape shape = request.style.blobShape;
    const float start = -0.5f * std::numbers::pi_v<float> + spread.lean * static_cast<float>(d[kLeanDraw] - 0.5);
    for (std::size_t i = 0; i < ring; ++i) {
        const float radius = spread.radius + spread.radiusSpan * static_cast<float>(d[kRadiusDraws + i]);
        const float angle =
            start + (static_cast<float>(i) + spread.jitter * static_cast<float>(d[kAngleDraws + i] - 0.5)) * 2.0f *
                        std::numbers::pi_v<float> / static_cast<float>(ring);
        const float reach = 0.5f - radius;
        clumps.push_back(Dome(box, 0.5f + reach * std::cos(angle), 0.5f + reach * std::sin(angle), radius, radius,
                              shape, i % 2 == 0 ? turn : -turn));
    }
}

// An irregular cluster: a large clump at the core reaching the box's bottom
// (it hides the trunk's top), and a ring of 3 to 5 smaller clumps around it,
// each touching the box's edge at its own angle.
std::vector<ClumpGeometry> ScatterClumps(const Box& box, const ShapeRequest& request) {
    const PixelDraws& d = request.draws;
    const BlobShape shape = request.style.blobShape;
    std::size_t ring = 3 + static_cast<std::size_t>(d[kCountDraw] * 3.0);
    if (request.edge < 20) ring = std::min<std::size_t>(ring, 4);
    ring = std::min(ring, kMaxRingClumps);
    const float turn = 12.0f + 18.0f * static_cast<float>(d[kTurnDraw]);
    std::vector<ClumpGeometry> clumps;
    clumps.push_back(Dome(box, 0.5f, 0.58f, 0.38f, 0.42f, shape, turn));
    AddClumpRing(clumps, box, request, ring, {0.25f, 0.13f, 1.0f, 0.6f}, turn);
    // Back to front: higher clumps lie behind lower ones; the core stays at the back.
    std::stable_sort(clumps.begin() + 1, clumps.end(),
                     [](const ClumpGeometry& a, const ClumpGeometry& b) { return a.centreY < b.centreY; });
    return clumps;
}

// A round crown: one dome filling most of the box, with 3 to 5 clusters on
// a ring inside it that reach the box's edge and make its rim a little lumpy.
std::vector<ClumpGeometry> DiscClumps(const Box& box, const ShapeRequest& request) {
    const PixelDraws& d = request.draws;
    std::size_t ring = request.edge < 24 ? 3 : 4 + static_cast<std::size_t>(d[kCountDraw] * 2.0);
    ring = std::min(ring, kMaxRingClumps);
    const float turn = 12.0f + 18.0f * static_cast<float>(d[kTurnDraw]);
    std::vector<ClumpGeometry> clumps;
    clumps.push_back(Dome(box, 0.5f, 0.5f, 0.46f, 0.46f, BlobShape::Circle, 0.0f));
    AddClumpRing(clumps, box, request, ring, {0.28f, 0.08f, 0.8f, 0.4f}, turn);
    std::stable_sort(clumps.begin() + 1, clumps.end(),
                     [](const ClumpGeometry& a, const ClumpGeometry& b) { return a.centreY < b.centreY; });
    return clumps;
}

// A pointed, tiered crown: 2 to 5 tiers, each wider than the one above and
// overlapped by it; painted from the bottom tier up, so each tier's lower
// fringe lies over the top of the next.
std::vector<ClumpGeometry> ConeClumps(const Box& box, const ShapeRequest& request) {
    const PixelDraws& d = request.draws;
    std::int32_t tiers = request.edge < 20 ? 2 : (request.edge < 36 ? 3 : 4);
    if (request.edge >= 28 && d[kCountDraw] > 0.6) ++tiers;
    const float overlap = 0.62f;
    const float tierHeight = box.height / (1.0f + static_cast<float>(tiers - 1) * overlap);
    const float axis = box.X(0.5f);
    std::vector<ClumpGeometry> clumps;
    for (std::int32_t i = tiers - 1; i >= 0; --i) {
        ClumpGeometry tier;
        tier.tier = true;
        tier.centreX = axis;
        tier.top = box.top + static_cast<float>(i) * overlap * tierHeight;
        tier.bottom = tier.top + tierHeight;
        tier.centreY = 0.5f * (tier.top + tier.bottom);
        const float widen = 0.5f + 0.5f * static_cast<float>(i + 1) / static_cast<float>(tiers);
        const float jitter = 1.0f - 0.08f * static_cast<float>(d[kRadiusDraws + static_cast<std::size_t>(i) % kMaxRingClumps]);
        tier.halfBottom = 0.5f * box.width * widen * jitter;
        tier.halfTop = i == 0 ? 0.5f : 0.3f * tier.halfBottom;
        if (i > 0) tier.shadowBelow = box.top + static_cast<float>(i - 1) * overlap * tierHeight + tierHeight + 1.0f;
        clumps.push_back(tier);
    }
    return clumps;
}

// The cell cut into bands from the bottom up, in canvas pixels: the ground
// row holds the root flare just below the trunk's base, above the outline's
// row; a few rows of bare trunk; the crown's box above them.
struct Bands {
    std::int32_t margin = 0;  // the free row or column, then the outline
    std::int32_t room = 0;    // the sway's, each side
    std::int32_t ground = 0, rootRows = 0, crownBottom = 0;
    std::int32_t trunkWidth = 0, trunkLeft = 0;
    float trunkAxis = 0.0f;
    Box box;
};

Bands BandsOf(const ShapeRequest& request) {
    const std::int32_t edge = request.edge;
    const PixelDraws& d = request.draws;
    Bands bands;
    const std::int32_t outline = request.outline ? 1 : 0;
    bands.margin = 1 + outline;
    const std::int32_t margin = bands.margin;
    bands.room = SwayRoom(edge);
    bands.ground = std::clamp(static_cast<std::int32_t>(std::ceil(request.baseDepth)), margin + 3, edge - 1 - outline);
    bands.rootRows = edge >= 24 ? 2 : 1;
    const std::int32_t bareTrunk = edge < 16 ? 2 : std::max<std::int32_t>(3, static_cast<std::int32_t>(std::lround(edge * 0.12)));
    bands.crownBottom = std::max(bands.ground - bands.rootRows - bareTrunk, margin + 1);

    std::int32_t trunkWidth = 2;
    if (edge >= 20 && edge <= 32) trunkWidth = d[kTrunkWidthDraw] < 0.5 ? 2 : 3;
    if (edge > 32) trunkWidth = static_cast<std::int32_t>(edge * 0.075 + d[kTrunkWidthDraw]);
    bands.trunkWidth = trunkWidth;
    bands.trunkLeft = request.centreX - trunkWidth / 2;
    bands.trunkAxis = static_cast<float>(bands.trunkLeft) + 0.5f * static_cast<float>(trunkWidth);

    // The crown's box: the size class sets its share of the room, the spread
    // drawn for the cell widens it a little.
    const CrownStyle& style = request.style;
    const float sizeShare = 0.8f + 0.05f * static_cast<float>(std::clamp(style.sizeClass, 0, 4));
    const std::int32_t spreadLow = TruncToInt(request.cellSize / 4.0);
    const std::int32_t spreadHigh = TruncToInt(request.cellSize / 2.0 - style.radiusMax);
    const float spreadShare =
        spreadHigh == spreadLow ? 0.5f
                                : std::clamp(static_cast<float>(style.spread - std::min(spreadLow, spreadHigh)) /
                                                 static_cast<float>(std::abs(spreadHigh - spreadLow)),
                                             0.0f, 1.0f);
    const float heightRoom = static_cast<float>(bands.crownBottom - margin + 1);
    const float sideRoom = std::min(bands.trunkAxis - static_cast<float>(margin + bands.room),
                                    static_cast<float>(edge - margin - bands.room) - bands.trunkAxis);
    Box& box = bands.box;
    box.height = std::clamp(std::round(heightRoom * sizeShare), std::min(3.0f, heightRoom), heightRoom);
    box.width = std::clamp(std::round(2.0f * sideRoom * sizeShare * (0.88f + 0.12f * spreadShare)),
                           std::min(static_cast<float>(trunkWidth + 4), 2.0f * sideRoom), 2.0f * sideRoom);
    box.left = bands.trunkAxis - 0.5f * box.width;
    box.top = static_cast<float>(bands.crownBottom + 1) - box.height;
    return bands;
}

// The trunk, from the crown's middle down to the roots, then the flare
// widening by a pixel each side per root row, one side a pixel further.
void PutTrunk(TreeShape& shape, const Bands& bands, const ShapeRequest& request) {
    const std::int32_t edge = request.edge;
    const std::int32_t ground = bands.ground, rootRows = bands.rootRows;
    const std::int32_t trunkTop = static_cast<std::int32_t>(bands.box.top + 0.5f * bands.box.height);
    const float trunkHalf = 0.5f * static_cast<float>(bands.trunkWidth);
    for (std::int32_t y = trunkTop; y <= ground; ++y) {
        const std::int32_t flare = y > ground - rootRows ? y - (ground - rootRows) : 0;
        std::int32_t left = bands.trunkLeft - flare, right = bands.trunkLeft + bands.trunkWidth + flare;
        if (y == ground && edge >= 20) {
            if (request.draws[kRootDraw] < 0.35) --left;
            if (request.draws[kRootDraw] > 0.65) ++right;
        }
        left = std::max(left, bands.margin);
        right = std::min(right, edge - bands.margin);
        for (std::int32_t x = left; x < right; ++x) {
            const float across = std::clamp((static_cast<float>(x) + 0.5f - bands.trunkAxis) / trunkHalf, -1.0f, 1.0f);
            const std::size_t at = shape.At(x, y);
            if (flare > 0) {
                shape.parts[at] = TreePart::Root;
                shape.normals[at] = UnitNormal(0.8f * across, -0.45f, std::sqrt(std::max(0.2f, 1.0f - across * across)));
            } else {
                shape.parts[at] = TreePart::Trunk;
                shape.normals[at] = CylinderNormal(across, 0.0f);
            }
        }
    }
}

// The layout's clumps, each recorded in the shape with its alternate draw:
// a golden walk from one draw gives every clump its own evenly spread value.
std::vector<ClumpGeometry> PlaceClumps(TreeShape& shape, const Box& box, const ShapeRequest& request) {
    std::vector<ClumpGeometry> clumps;
    switch (request.style.layout) {
        case CrownLayout::Disc: clumps = DiscClumps(box, request); break;
        case CrownLayout::Cone: clumps = ConeClumps(box, request); break;
        case CrownLayout::Scatter: clumps = ScatterClumps(box, request); break;
    }
    for (std::size_t i = 0; i < clumps.size(); ++i) {
        Clump record;
        record.centreX = clumps[i].centreX;
        record.centreY = clumps[i].centreY;
        record.alternateDraw = static_cast<float>(GoldenWalk(request.draws[kAlternateDraw], static_cast<double>(i)));
        shape.clumps.push_back(record);
    }
    return clumps;
}

// Crown pixels: the last clump that holds a pixel owns it. The crown as a
// whole is a dome over the box. The sway shears the crown row by row: each
// row moves by the share of the move at its height above the trunk's base,
// in whole pixels, cut to the room kept beside the crown; a row keeps its
// shading, so the light stays where it was. Below 24 px a crown is too few
// pixels to bend: it moves as one, by its centre's share.
void PutCrown(TreeShape& shape, const std::vector<ClumpGeometry>& clumps, const Bands& bands,
              const ShapeRequest& request) {
    const std::int32_t edge = request.edge;
    const std::int32_t margin = bands.margin, room = bands.room;
    const Box& box = bands.box;
    constexpr std::int32_t kBendsFrom = 24;
    const double base = request.baseDepth > 0.0 ? request.baseDepth : 1.0;
    const float crownCentreY = box.top + 0.5f * box.height;
    const std::int32_t rowBegin = std::max(margin, static_cast<std::int32_t>(std::floor(box.top)));
    const std::int32_t rowEnd = std::min(bands.crownBottom + 1, edge);
    const std::int32_t columnBegin = std::max(margin + room, static_cast<std::int32_t>(std::floor(box.left)));
    const std::int32_t columnEnd = std::min(edge - margin - room, static_cast<std::int32_t>(std::ceil(box.left + box.width)));
    for (std::int32_t y = rowBegin; y < rowEnd; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const double share = std::clamp((base - (edge < kBendsFrom ? crownCentreY : py)) / base, 0.0, 1.0);
        const auto sway = static_cast<std::int32_t>(std::clamp<long>(std::lround(request.swayAtTop * share), -room, room));
        for (std::int32_t x = columnBegin; x < columnEnd; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            // Every clump keeps to the box; the frontmost (last) clump that
            // holds the pixel owns it.
            if (px < box.left || px > box.left + box.width || py < box.top) continue;
            SurfaceNormal found;
            std::int32_t owner = static_cast<std::int32_t>(clumps.size()) - 1;
            while (owner >= 0 && !ClumpAt(clumps[static_cast<std::size_t>(owner)], px, py, found)) --owner;
            if (owner < 0) continue;
            const float gx = std::clamp((px - bands.trunkAxis) / (0.5f * box.width), -1.0f, 1.0f);
            const float gy = std::clamp((py - crownCentreY) / (0.5f * box.height), -1.0f, 1.0f);
            // The whole crown's dome turns sideways faster than it turns up
            // or down, so its sides part clearly into lit and shadowed; it
            // leads the shading in small cells, where clumps are a few pixels.
            const float gz = std::sqrt(std::max(0.1f, 1.0f - 0.8f * (gx * gx + gy * gy)));
            const SurfaceNormal whole = UnitNormal(1.6f * gx, gy, gz);
            const float wholeShare = edge >= 32 ? 0.5f : 0.6f;
            const std::size_t at = shape.At(x + sway, y);
            shape.parts[at] = TreePart::Crown;
            shape.clumpIds[at] = static_cast<std::uint8_t>(owner);
            shape.normals[at] = UnitNormal((1 - wholeShare) * found.x + wholeShare * whole.x, (1 - wholeShare) * found.y + wholeShare * whole.y,
                                           (1 - wholeShare) * found.z + wholeShare * whole.z);
        }
    }
}

}  // namespace

std::int32_t SwayRoom(std::int32_t edge) { return std::max(1, (edge + 8) / 16); }

TreeShape ShapeBroadleaf(const ShapeRequest& request) {
    TreeShape shape(request.edge);
    // Below 8 pixels there is no room for a crown, a trunk and the margins: nothing is painted.
    if (request.edge < 8) return shape;
    const Bands bands = BandsOf(request);
    PutTrunk(shape, bands, request);
    shape.anchorX = bands.trunkAxis;
    shape.anchorY = request.baseDepth;
    const std::vector<ClumpGeometry> clumps = PlaceClumps(shape, bands.box, request);
    PutCrown(shape, clumps, bands, request);
    shape.CloseHoles();
    return shape;
}

}  // namespace treesheet
