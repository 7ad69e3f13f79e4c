// Each piece of a form is filled by pixel centres, as the canvas's solids
// are: a mass by its bumped ellipse, a tier by its drooping, jagged slice, the
// trunk row by row, sticks and fronds as tapering limbs. A piece that sways
// as one moves by whole pixels, so its shading and its leaf marks move with it.
#include "generator/tree_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "generator/pixel_tree_change.h"

namespace treesheet {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The sideways move of a piece's row y (its pivot's, when it sways as one).
std::int32_t ShiftOf(const PixelCanvas& canvas, const SwayFollow& sway, double swayAtTop, float y) {
    return canvas.SwayAt(swayAtTop, sway.AsOne() ? sway.pivotY : y, sway.bend, sway.reach);
}

// atan2 to within about 1e-5 radians, by a polynomial on the octant: the
// angle of every pixel of every mass, where the library's exact one costs
// more than the rest of the pixel.
float QuickAtan2(float y, float x) {
    const float ax = std::abs(x), ay = std::abs(y);
    const float most = std::max(ax, ay);
    if (most == 0.0f) return 0.0f;
    const float a = std::min(ax, ay) / most, s = a * a;
    float angle = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) angle = 0.5f * kPi - angle;
    if (x < 0.0f) angle = kPi - angle;
    return y < 0.0f ? -angle : angle;
}

// The rim of a bumped mass at angle theta, as a share of its radius: round
// lobes with notches between them, some lobes larger, and a few narrow
// tufts that stand out of the silhouette.
struct Rim {
    float bump = 0;
    float lobes = 0, phase = 0, swell = 0;
    std::array<float, 4> tuftAngle{};
    std::int32_t tufts = 0;
    float tuftLength = 0, tuftWidth = 0;  // as shares of the radius and radians

    float At(float theta) const {
        float r = 1.0f;
        if (bump > 0.0f && lobes > 0.0f) {
            const float lobe = std::abs(std::sin(0.5f * lobes * theta + phase));
            r += bump * ((0.75f + 0.25f * std::sin(theta * 2.0f + swell)) * 2.0f * std::sqrt(lobe) - 1.3f);
        }
        for (std::int32_t k = 0; k < tufts; ++k) {
            float d = std::abs(theta - tuftAngle[static_cast<std::size_t>(k)]);
            d = std::min(d, 2.0f * kPi - d);
            if (d < tuftWidth) r += tuftLength * (1.0f - d / tuftWidth);
        }
        return r;
    }
    float Most() const { return 1.0f + 1.1f * bump + tuftLength; }
    // No angle's rim reaches beyond this (the lobes' most, every tuft at once):
    // a point farther out is outside without working out its angle.
    float Bound() const {
        return 1.0f + (lobes > 0.0f ? 0.7f * std::max(bump, 0.0f) : 0.0f) + static_cast<float>(tufts) * tuftLength + 1e-4f;
    }
};

Rim RimOf(const FormMass& mass) {
    Rim rim;
    rim.bump = mass.bump;
    rim.lobes = static_cast<float>(mass.bumpLobes);
    std::uint32_t bits = mass.seed;
    auto unit = [&bits] {
        bits = bits * 1664525u + 1013904223u;
        return static_cast<float>(bits >> 8) / static_cast<float>(1u << 24);
    };
    rim.phase = unit() * kPi;
    rim.swell = unit() * 2.0f * kPi;
    const float radius = std::sqrt(mass.rx * mass.ry);
    rim.tufts = std::clamp<std::int32_t>(mass.tufts, 0, 4);
    rim.tuftLength = rim.tufts > 0 ? std::min(0.45f, 1.6f / std::max(radius, 1.0f)) : 0.0f;
    rim.tuftWidth = 1.3f / std::max(radius, 1.0f);
    for (std::int32_t k = 0; k < rim.tufts; ++k) {
        // Tufts stand out of the upper and side edges, never from under the mass.
        rim.tuftAngle[static_cast<std::size_t>(k)] = -kPi * (0.08f + 0.84f * unit());
    }
    return rim;
}

// The leaf marks of a mass: short arcs on one or two rings about its
// centre, a few pixels apart along the ring, each ring's arcs between the
// other's. What the rings share is worked out once a mass.
struct LeafMarks {
    float radius = 0.0f;
    std::int32_t rings = 0;
    float ring[2] = {};
    float count[2] = {};
    float start[2] = {};

    explicit LeafMarks(const FormMass& mass) {
        if (!(mass.markSpacing > 0.0f)) return;
        radius = std::sqrt(mass.rx * mass.ry);
        const bool twoRings = radius >= 6.5f;
        const float shares[2] = {twoRings ? 0.38f : 0.58f, 0.74f};
        rings = twoRings ? 2 : 1;
        for (std::int32_t k = 0; k < rings; ++k) {
            ring[k] = shares[k] * radius;
            count[k] = std::max(2.0f, std::floor(2.0f * kPi * ring[k] / mass.markSpacing));
            start[k] = static_cast<float>(mass.seed % 97u) * 0.37f + (k == 1 ? kPi / count[k] : 0.0f);
        }
    }

    // Whether the point at angle theta and d (a share of the radius) from the
    // centre lies on a mark.
    bool On(float theta, float d) const {
        for (std::int32_t k = 0; k < rings; ++k) {
            if (std::abs(d * radius - ring[k]) > 0.62f) continue;
            const float a = (theta - start[k]) * count[k] / (2.0f * kPi);
            const float along = std::abs(a - std::round(a)) * 2.0f * kPi / count[k] * ring[k];
            if (along <= 1.45f) return true;
        }
        return false;
    }
};

// taken marks the canvas pixels a piece painted after this one has set: they
// are skipped (the canvas, painting front to back into taken, marks the
// pixels this one sets in turn).
void PutMass(const FormMass& piece, PixelCanvas& canvas, double swayAtTop, std::vector<std::uint8_t>& taken) {
    // A copy of its own: the canvas's stores cannot alias it, so what the
    // pixels share is kept out of the loop.
    const FormMass mass = piece;
    const Rim rim = RimOf(mass);
    const LeafMarks marks(mass);
    const float most = rim.Most();
    const float bound = rim.Bound();
    const float reach = std::max(mass.rx, mass.ry) * most + 1.0f;
    const float c = std::cos(mass.turn), s = std::sin(mass.turn);
    const auto y0 = static_cast<std::int32_t>(std::floor(mass.cy - reach));
    const auto y1 = static_cast<std::int32_t>(std::ceil(mass.cy + reach));
    const auto x0 = static_cast<std::int32_t>(std::floor(mass.cx - reach));
    const auto x1 = static_cast<std::int32_t>(std::ceil(mass.cx + reach));
    // The rim sampled round the mass once, looked up between samples pixel
    // by pixel: a mass covers hundreds of pixels, its rim changes slowly.
    constexpr std::int32_t kSamples = 256;
    std::array<float, kSamples + 1> rimAt{};
    for (std::int32_t k = 0; k <= kSamples; ++k) {
        rimAt[static_cast<std::size_t>(k)] = rim.At(-kPi + 2.0f * kPi * static_cast<float>(k) / kSamples);
    }
    // Each row visits only the pixels that may lie within the bound, on the
    // canvas's usable square (Put leaves the rest): the span where
    // u^2 + v^2 <= bound^2, solved in doubles for a bound widened by a
    // pixel's share, then a pixel more each side, so the pixels' own float
    // test below still decides every pixel it could accept.
    const double invRx2 = 1.0 / (static_cast<double>(mass.rx) * mass.rx), invRy2 = 1.0 / (static_cast<double>(mass.ry) * mass.ry);
    const double spanA = c * c * invRx2 + s * s * invRy2, spanB = c * s * (invRx2 - invRy2);
    const double spanC = s * s * invRx2 + c * c * invRy2;
    const double widened = bound + 1.0 / std::min(mass.rx, mass.ry);
    const std::int32_t usedLeft = canvas.Margin(), usedRight = canvas.Edge() - canvas.Margin() - 1;
    const std::int32_t usedTop = canvas.Margin(), usedBottom = canvas.Edge() - canvas.Margin();
    for (std::int32_t y = std::max(y0, usedTop); y <= std::min(y1, usedBottom); ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        if (py > mass.clipBelow) break;
        const double rowY = static_cast<double>(py) - mass.cy;
        const double half = spanB * rowY, disc = half * half - spanA * (spanC * rowY * rowY - widened * widened);
        if (disc < 0.0) continue;
        const std::int32_t shift = ShiftOf(canvas, mass.sway, swayAtTop, py);
        const double root = std::sqrt(disc);
        const double from = mass.cx - 0.5 + (-half - root) / spanA, to = mass.cx - 0.5 + (-half + root) / spanA;
        // fmax and fmin keep the box's ends where the span is not a number (a radius of 0).
        const auto xFrom = std::max(static_cast<std::int32_t>(std::fmax(std::floor(from) - 1.0, x0)), usedLeft - shift);
        const auto xTo = std::min(static_cast<std::int32_t>(std::fmin(std::ceil(to) + 1.0, x1)), usedRight - shift);
        std::uint8_t* const takenRow = taken.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.Edge());
        for (std::int32_t x = xFrom; x <= xTo; ++x) {
            if (takenRow[x + shift] != 0) continue;
            const float dx = static_cast<float>(x) + 0.5f - mass.cx, dy = py - mass.cy;
            const float u = (dx * c + dy * s) / mass.rx, v = (-dx * s + dy * c) / mass.ry;
            const float d = std::sqrt(u * u + v * v);
            if (d > bound) continue;
            const float theta = QuickAtan2(v, u);
            const float at = std::clamp((theta + kPi) * (kSamples / (2.0f * kPi)), 0.0f, static_cast<float>(kSamples));
            const auto k = std::min(static_cast<std::int32_t>(at), kSamples - 1);
            const float share = at - static_cast<float>(k);
            const float r = rimAt[static_cast<std::size_t>(k)] + share * (rimAt[static_cast<std::size_t>(k) + 1] - rimAt[static_cast<std::size_t>(k)]);
            if (d > r) continue;
            // The dome of the rim: a bump's pixels face out as the rim does.
            const float nu = u / r, nv = v / r;
            const SurfaceNormal normal =
                UnitNormal(nu * c - nv * s, nu * s + nv * c, std::sqrt(std::max(0.05f, 1.0f - nu * nu - nv * nv)));
            const bool mark = marks.On(theta, d);
            const float gx = dx - mass.glintX * mass.rx, gy = dy - mass.glintY * mass.ry;
            const bool glint = mass.glintRadius > 0.0f && gx * gx + gy * gy <= mass.glintRadius * mass.glintRadius;
            canvas.Put(x + shift, y, mass.part, mass.clump, normal,
                       glint ? TreeShape::kGlint : (mark ? TreeShape::kLeafMark : 0));
        }
    }
}

void PutStick(const FormStick& stick, PixelCanvas& canvas, double swayAtTop) {
    const std::int32_t from = ShiftOf(canvas, stick.sway, swayAtTop, stick.y0);
    const std::int32_t to = ShiftOf(canvas, stick.sway, swayAtTop, stick.y1);
    canvas.Limb(stick.x0 + static_cast<float>(from), stick.y0, stick.x1 + static_cast<float>(to), stick.y1, stick.half0,
                stick.half1, stick.part, stick.clump);
}

void PutTrunk(const FormTrunk& trunk, PixelCanvas& canvas, double swayAtTop) {
    const auto top = static_cast<std::int32_t>(std::floor(trunk.topY));
    const float flareFrom = static_cast<float>(trunk.ground + 1) - trunk.flareRows;
    for (std::int32_t y = top; y <= trunk.ground; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float centre = trunk.CentreAt(py) + static_cast<float>(ShiftOf(canvas, trunk.sway, swayAtTop, py));
        const float half = trunk.HalfAt(py);
        // The flare widens the lowest rows, most on the ground row.
        const float flare = py > flareFrom && trunk.flareRows > 0.0f
                                ? trunk.flare * std::min(1.0f, (py - flareFrom) / trunk.flareRows)
                                : 0.0f;
        const bool root = flare > 0.0f;
        const float bias = y == trunk.ground ? trunk.flareBias : 0.0f;
        // The trunk's own span, then the flare each side of it in whole pixels, so it spreads evenly.
        const auto width = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(2.0f * half)));
        const auto spread = static_cast<std::int32_t>(std::lround(flare));
        const auto left = static_cast<std::int32_t>(std::lround(centre - 0.5f * static_cast<float>(width))) - spread -
                          (bias < 0.0f ? 1 : 0);
        const std::int32_t right = left + (bias < 0.0f ? 1 : 0) + width + spread + spread + (bias > 0.0f ? 1 : 0);
        const bool ring = trunk.ringEvery > 0 && !root && y < trunk.ground - 1 &&
                          (trunk.ground - y + trunk.ringPhase) % trunk.ringEvery == 0;
        const float span = std::max(0.5f * static_cast<float>(right - left), 0.5f);
        const float middle = 0.5f * static_cast<float>(left + right);
        for (std::int32_t x = left; x < right; ++x) {
            const float across = std::clamp((static_cast<float>(x) + 0.5f - middle) / span, -1.0f, 1.0f);
            if (root) {
                canvas.Put(x, y, TreePart::Root, 0,
                           UnitNormal(0.8f * across, -0.2f, std::sqrt(std::max(0.2f, 1.0f - across * across))));
            } else {
                canvas.Put(x, y, TreePart::Trunk, 0, CylinderNormal(across, ring ? 0.75f : 0.0f));
            }
        }
    }
}

void PutTier(const FormTier& tier, PixelCanvas& canvas, double swayAtTop, const TreeForm& form) {
    const FormTier* above = tier.above >= 0 ? std::get_if<FormTier>(&form.pieces[static_cast<std::size_t>(tier.above)])
                                            : nullptr;
    const std::int32_t shift = ShiftOf(canvas, tier.sway, swayAtTop, 0.5f * (tier.top + tier.bottom));
    const auto rowBegin = static_cast<std::int32_t>(std::floor(tier.top));
    const auto rowEnd = static_cast<std::int32_t>(std::ceil(tier.bottom + tier.jag));
    const auto half = static_cast<std::int32_t>(std::ceil(tier.halfBottom)) + 1;
    const auto axis = static_cast<std::int32_t>(tier.axis);
    for (std::int32_t y = rowBegin; y <= rowEnd; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        if (py < tier.top) continue;
        const float reach = std::max(tier.HalfAt(py), 0.49f);
        for (std::int32_t x = axis - half; x <= axis + half; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - tier.axis;
            if (std::abs(dx) > reach || py > tier.LowerEdge(dx)) continue;
            const float across = std::clamp(dx / std::max(tier.halfBottom, 1.0f), -1.0f, 1.0f);
            const bool shaded = above != nullptr && std::abs(static_cast<float>(x) + 0.5f - above->axis) <= above->halfBottom + 0.5f &&
                                py < above->LowerEdge(static_cast<float>(x) + 0.5f - above->axis) + tier.shadowDepth;
            // Under the tier above it faces down, into shadow (less deep in a small cell, where a row is much).
            const float under = 1.6f;
            canvas.Put(x + shift, y, TreePart::Crown, tier.clump, CylinderNormal(across, shaded ? under : -0.35f, 0.15f));
        }
    }
}

void PutFrond(const FormFrond& frond, PixelCanvas& canvas, double swayAtTop) {
    const std::int32_t base = ShiftOf(canvas, frond.sway, swayAtTop, frond.y);
    // The tip swings further than the base, cut to the room.
    auto swing = [&](float s) {
        const long extra = std::lround(swayAtTop * frond.tipSwing * s);
        return static_cast<float>(std::clamp<long>(base + extra, -canvas.Room(), canvas.Room()));
    };
    auto halfAt = [&](float s) { return frond.half * std::sin(kPi * (0.12f + 0.88f * s)) * (1.0f - 0.45f * s); };
    const auto links = std::max<std::int32_t>(4, static_cast<std::int32_t>(frond.length / 1.5f));
    for (std::int32_t i = 0; i < links; ++i) {
        const float s0 = static_cast<float>(i) / static_cast<float>(links), s1 = static_cast<float>(i + 1) / static_cast<float>(links);
        canvas.Limb(frond.X(s0) + swing(s0), frond.Y(s0), frond.X(s1) + swing(s1), frond.Y(s1), halfAt(s0), halfAt(s1),
                    TreePart::Frond, frond.clump);
    }
    if (!(frond.leafletStep > 0.0f)) return;
    // Leaflets hang from the frond's outer part, leaning back towards its base.
    const float direction = std::cos(frond.angle) >= 0.0f ? 1.0f : -1.0f;
    for (float along = 0.3f * frond.length; along < 0.92f * frond.length; along += frond.leafletStep) {
        const float s = along / frond.length;
        const float x = frond.X(s) + swing(s), y = frond.Y(s);
        const float length = 1.2f + 1.4f * frond.half * (1.0f - s);
        canvas.Limb(x, y, x - direction * 0.5f * length, y + length, 0.5f, 0.5f, TreePart::Frond, frond.clump);
    }
}

void PutDot(const FormDot& dot, PixelCanvas& canvas, double swayAtTop) {
    TreeShape& shape = canvas.Shape();
    const auto bx = static_cast<std::int32_t>(std::floor(dot.x)), by = static_cast<std::int32_t>(std::floor(dot.y));
    const std::int32_t shift = ShiftOf(canvas, dot.sway, swayAtTop, static_cast<float>(by) + 0.5f);
    // Only where it lies wholly on what it dots, a pixel of it each side too.
    for (std::int32_t dy = 0; dy < dot.h; ++dy)
        for (std::int32_t dx = -1; dx <= dot.w; ++dx)
            if (shape.PartAt(bx + shift + dx, by + dy) != dot.onto) return;
    for (std::int32_t dy = 0; dy < dot.h; ++dy) {
        for (std::int32_t dx = 0; dx < dot.w; ++dx) {
            const float nx = dx == 0 ? -0.5f : 0.5f, ny = dy == 0 && dot.h == 2 ? -0.5f : 0.2f;
            canvas.Put(bx + shift + dx, by + dy, dot.part, 0, UnitNormal(nx, ny, 0.75f));
        }
    }
}

void PutBarkMark(const FormBarkMark& mark, PixelCanvas& canvas) {
    TreeShape& shape = canvas.Shape();
    if (mark.y < 0 || mark.y >= shape.edge) return;
    std::int32_t left = shape.edge, right = -1;
    for (std::int32_t x = 0; x < shape.edge; ++x) {
        if (shape.PartAt(x, mark.y) != TreePart::Trunk) continue;
        left = std::min(left, x);
        right = std::max(right, x);
    }
    if (right < left) return;
    for (std::int32_t i = 0; i < std::min(mark.length, right - left + 1); ++i) {
        canvas.Put(mark.fromLeft ? left + i : right - i, mark.y, TreePart::Mark, 0, {});
    }
}

// One piece that reads nothing of the canvas and sets a pixel once (or alike again), painted.
void PutPiece(const FormPiece& piece, PixelCanvas& canvas, double swayAtTop, const TreeForm& form,
              std::vector<std::uint8_t>& taken) {
    if (const auto* mass = std::get_if<FormMass>(&piece)) {
        PutMass(*mass, canvas, swayAtTop, taken);
    } else if (const auto* stick = std::get_if<FormStick>(&piece)) {
        PutStick(*stick, canvas, swayAtTop);
    } else if (const auto* trunk = std::get_if<FormTrunk>(&piece)) {
        PutTrunk(*trunk, canvas, swayAtTop);
    } else if (const auto* tier = std::get_if<FormTier>(&piece)) {
        PutTier(*tier, canvas, swayAtTop, form);
    }
}

}  // namespace

float FormTrunk::CentreAt(float y) const {
    const float t = std::clamp((footY - y) / std::max(footY - topY, 1e-3f), 0.0f, 1.0f);
    return footX + lean * std::pow(t, curve);
}

float FormTrunk::HalfAt(float y) const {
    const float t = std::clamp((footY - y) / std::max(footY - topY, 1e-3f), 0.0f, 1.0f);
    return halfFoot + (halfTop - halfFoot) * t;
}

float FormTier::HalfAt(float y) const {
    const float v = std::clamp((y - top) / std::max(bottom - top, 1e-3f), 0.0f, 1.0f);
    return halfTop + (halfBottom - halfTop) * std::pow(v, profile);
}

float FormTier::LowerEdge(float dx) const {
    float edge = bottom - droop * (1.0f - std::min(1.0f, std::abs(dx) / std::max(halfBottom, 1e-3f)));
    if (jag > 0.0f && jagStep > 0.0f) {
        // Points hanging down every jagStep pixels, their phase the tier's own.
        const float t = dx / jagStep + static_cast<float>(seed % 16u) / 16.0f;
        edge += jag * (1.0f - 2.0f * std::abs(t - std::floor(t) - 0.5f));
    }
    return edge;
}

void PlaceGlint(FormMass& mass, std::int32_t edge, float lightX, float lightY) {
    const float length = std::max(std::hypot(lightX, lightY), 1e-3f);
    mass.glintX = 0.42f * lightX / length;
    mass.glintY = 0.42f * lightY / length;
    const float size = edge < 20 ? 0.9f : (edge < 28 ? 1.2f : (edge < 40 ? 1.5f : (edge < 56 ? 2.0f : 2.6f)));
    mass.glintRadius = std::min(size, 0.45f * std::sqrt(mass.rx * mass.ry));
}

std::uint8_t TreeForm::AddClump(const Clump& clump) {
    clumps.push_back(clump);
    return static_cast<std::uint8_t>(std::min<std::size_t>(clumps.size() - 1, 255));
}

void RasteriseForm(const TreeForm& form, PixelCanvas& canvas, double swayAtTop) {
    if (const PixelTreeChange* change = canvas.Change()) {
        TreeForm changed = form;
        change->Reshape(changed, canvas);
        canvas.SetChange(nullptr);
        RasteriseForm(changed, canvas, swayAtTop);
        canvas.SetChange(change);
        return;
    }
    TreeShape& shape = canvas.Shape();
    shape.anchorX = form.anchorX;
    shape.anchorY = form.anchorY;
    shape.clumps = form.clumps;
    // A run of pieces that read nothing of the canvas and set a pixel once
    // (or alike again) is painted front to back, each skipping the pixels a
    // later one of the run has set: the same pixels as back to front,
    // without working out the pixels the pieces in front hide. Dots and bark
    // marks read the canvas, and a frond's links overlap one another: they
    // are painted back to front between the runs.
    auto backToFront = [](const FormPiece& piece) {
        return std::holds_alternative<FormDot>(piece) || std::holds_alternative<FormBarkMark>(piece) ||
               std::holds_alternative<FormFrond>(piece);
    };
    std::vector<std::uint8_t> taken;
    for (std::size_t i = 0; i < form.pieces.size(); ++i) {
        if (!backToFront(form.pieces[i])) {
            std::size_t end = i + 1;
            while (end < form.pieces.size() && !backToFront(form.pieces[end])) ++end;
            taken.assign(shape.parts.size(), 0);
            canvas.PaintFrontToBack(&taken);
            for (std::size_t k = end; k > i; --k) PutPiece(form.pieces[k - 1], canvas, swayAtTop, form, taken);
            canvas.PaintFrontToBack(nullptr);
            i = end - 1;
            continue;
        }
        const FormPiece& piece = form.pieces[i];
        if (const auto* frond = std::get_if<FormFrond>(&piece)) {
            PutFrond(*frond, canvas, swayAtTop);
        } else if (const auto* dot = std::get_if<FormDot>(&piece)) {
            PutDot(*dot, canvas, swayAtTop);
        } else if (const auto* mark = std::get_if<FormBarkMark>(&piece)) {
            PutBarkMark(*mark, canvas);
        }
    }
}

FormRandom::FormRandom(std::span<const double> draws, std::uint64_t salt) : state_(0x9E3779B97F4A7C15ull ^ salt) {
    for (double draw : draws) {
        // The draw's first 32 bits after the point: the same for every
        // platform's doubles, and all a unit draw holds of its source.
        state_ ^= static_cast<std::uint64_t>(draw * 4294967296.0);
        Word();
    }
}

std::uint32_t FormRandom::Word() {
    // SplitMix64.
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

double FormRandom::Unit() { return static_cast<double>(Word()) / 4294967296.0; }

}  // namespace treesheet
