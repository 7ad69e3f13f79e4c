// Each state is the still tree's form changed as a whole: the seasons keep
// its geometry (winter drops a shedding tree's leaves and shows the limbs
// they hid, snow along their tops) and take the season's colours in the
// shade stage; growing up scales the form about its foot with fewer
// clumps; the stump keeps the trunk's lowest rows; the felled log is the
// trunk laid on the ground beside its stump; the fall turns the tree above
// the stump about the cut, away from the light; the hit shakes the crown
// by the still tree's own sway.
#include "generator/pixel_variants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "generator/default_variants.h"
#include "generator/pixel_painter.h"
#include "generator/pixel_tree_change.h"
#include "generator/species_tree.h"

namespace treesheet {
namespace pixel_variants {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsLeafMass(const FormPiece& piece, const TreeForm& form) {
    const auto* mass = std::get_if<FormMass>(&piece);
    return mass != nullptr && IsLeaves(mass->part) && !form.clumps[mass->clump].interior;
}
bool IsInteriorMass(const FormPiece& piece, const TreeForm& form) {
    const auto* mass = std::get_if<FormMass>(&piece);
    return mass != nullptr && form.clumps[mass->clump].interior;
}
bool IsLeafy(const FormPiece& piece, const TreeForm& form) {
    if (const auto* dot = std::get_if<FormDot>(&piece)) return IsLeaves(dot->onto) || IsLeaves(dot->part);
    return IsLeafMass(piece, form) || IsInteriorMass(piece, form) || std::holds_alternative<FormTier>(piece) ||
           std::holds_alternative<FormFrond>(piece);
}

// Drops the pieces keep says no to, keeping each tier's link to the tier above.
template <typename Keep>
void KeepPieces(TreeForm& form, const Keep& keep) {
    std::vector<std::int32_t> moved(form.pieces.size(), -1);
    std::vector<FormPiece> kept;
    for (std::size_t i = 0; i < form.pieces.size(); ++i) {
        if (!keep(form.pieces[i], i)) continue;
        moved[i] = static_cast<std::int32_t>(kept.size());
        kept.push_back(form.pieces[i]);
    }
    for (FormPiece& piece : kept) {
        if (auto* tier = std::get_if<FormTier>(&piece); tier != nullptr && tier->above >= 0) {
            tier->above = moved[static_cast<std::size_t>(tier->above)];
        }
    }
    form.pieces = std::move(kept);
}

FormTrunk* TrunkOf(TreeForm& form) {
    for (FormPiece& piece : form.pieces) {
        if (auto* trunk = std::get_if<FormTrunk>(&piece)) return trunk;
    }
    return nullptr;
}

// A point moved by a placement: scaled by scale and turned clockwise (on
// the picture, y down) by radians about (px, py), then raised by lift.
struct Turn {
    float px = 0, py = 0, scale = 1, radians = 0;
    float lift = 0;
    void Move(float& x, float& y) const {
        const float c = std::cos(radians), s = std::sin(radians);
        const float dx = (x - px) * scale, dy = (y - py) * scale;
        x = px + dx * c - dy * s;
        y = py + dx * s + dy * c - lift;
    }
    float Scaled(float length, float least) const { return std::max(length * scale, least); }
};

// The trunk as a chain of sticks from its row fromY up to its top, so it can turn.
std::vector<FormStick> TrunkSticks(const FormTrunk& trunk, float fromY) {
    std::vector<FormStick> sticks;
    const float length = fromY - trunk.topY;
    if (!(length > 0.5f)) return sticks;
    const auto links = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(length / 4.0f)));
    for (std::int32_t i = 0; i < links; ++i) {
        const float y0 = fromY - length * static_cast<float>(i) / static_cast<float>(links);
        const float y1 = fromY - length * static_cast<float>(i + 1) / static_cast<float>(links);
        FormStick stick;
        stick.x0 = trunk.CentreAt(y0);
        stick.y0 = y0;
        stick.x1 = trunk.CentreAt(y1);
        stick.y1 = y1;
        stick.half0 = std::max(trunk.HalfAt(y0), 0.5f);
        stick.half1 = std::max(trunk.HalfAt(y1), 0.5f);
        stick.part = TreePart::Trunk;
        sticks.push_back(stick);
    }
    return sticks;
}

// A conifer's tier turned with its tree: its pixels are those whose centres,
// turned back, fall in the upright tier (PaintTurnedTiers).
struct TurnedTier {
    FormTier tier;
    std::int32_t above = -1;  // into the turned tiers
};

// Moves every piece by the turn. The trunk, which cannot turn as it is,
// becomes a chain of sticks; marks on the bark go; the tiers are put into
// tiers, to be painted turned once the rest is down.
void TurnPieces(TreeForm& form, const Turn& turn, float trunkFrom, std::vector<TurnedTier>& tiers) {
    std::vector<FormPiece> moved;
    std::vector<std::int32_t> tierAt(form.pieces.size(), -1);
    for (std::size_t i = 0; i < form.pieces.size(); ++i) {
        const FormPiece& piece = form.pieces[i];
        if (const auto* trunk = std::get_if<FormTrunk>(&piece)) {
            for (const FormStick& stick : TrunkSticks(*trunk, trunkFrom)) moved.emplace_back(stick);
        } else if (const auto* tier = std::get_if<FormTier>(&piece)) {
            tierAt[i] = static_cast<std::int32_t>(tiers.size());
            const std::int32_t above = tier->above >= 0 ? tierAt[static_cast<std::size_t>(tier->above)] : -1;
            tiers.push_back({*tier, above});
        } else if (!std::holds_alternative<FormBarkMark>(piece)) {
            moved.push_back(piece);
        }
    }
    for (FormPiece& piece : moved) {
        if (auto* mass = std::get_if<FormMass>(&piece)) {
            if (std::isfinite(mass->clipBelow) && mass->clipBelow < mass->cy + mass->ry) {
                // A mass cut off flat below (a bush on the ground, a crown's
                // underside) turns as the dome of what shows of it.
                const float top = mass->cy - mass->ry, bottom = std::max(mass->clipBelow, top + 1.0f);
                mass->cy = 0.5f * (top + bottom);
                mass->ry = std::max(0.5f * (bottom - top), 1.0f);
            }
            turn.Move(mass->cx, mass->cy);
            mass->rx = turn.Scaled(mass->rx, 1.0f);
            mass->ry = turn.Scaled(mass->ry, 1.0f);
            mass->turn += turn.radians;
            mass->clipBelow = kInfinity;
            mass->glintRadius = std::min(mass->glintRadius, 0.45f * std::sqrt(mass->rx * mass->ry));
            if (std::sqrt(mass->rx * mass->ry) < 3.0f) mass->markSpacing = 0.0f;
            mass->sway = {};
        } else if (auto* stick = std::get_if<FormStick>(&piece)) {
            turn.Move(stick->x0, stick->y0);
            turn.Move(stick->x1, stick->y1);
            stick->half0 = turn.Scaled(stick->half0, 0.5f);
            stick->half1 = turn.Scaled(stick->half1, 0.5f);
            stick->sway = {};
        } else if (auto* frond = std::get_if<FormFrond>(&piece)) {
            turn.Move(frond->x, frond->y);
            frond->angle -= turn.radians;
            frond->length = turn.Scaled(frond->length, 2.0f);
            frond->half = turn.Scaled(frond->half, 0.5f);
            frond->leafletStep = frond->leafletStep > 0.0f ? std::max(turn.Scaled(frond->leafletStep, 2.0f), 2.0f) : 0.0f;
            frond->sway = {};
        } else if (auto* dot = std::get_if<FormDot>(&piece)) {
            turn.Move(dot->x, dot->y);
            dot->sway = {};
        }
    }
    form.pieces = std::move(moved);
}

// How far the pieces reach, in canvas pixels.
struct Reach {
    float left = kInfinity, right = -kInfinity, top = kInfinity, bottom = -kInfinity;
    void Add(float x, float y, float pad) {
        left = std::min(left, x - pad);
        right = std::max(right, x + pad);
        top = std::min(top, y - pad);
        bottom = std::max(bottom, y + pad);
    }
};

Reach ReachOf(const TreeForm& form) {
    Reach reach;
    for (const FormPiece& piece : form.pieces) {
        if (const auto* mass = std::get_if<FormMass>(&piece)) {
            reach.Add(mass->cx, mass->cy, std::max(mass->rx, mass->ry) * (1.0f + 1.1f * mass->bump) + 1.0f);
        } else if (const auto* stick = std::get_if<FormStick>(&piece)) {
            reach.Add(stick->x0, stick->y0, stick->half0 + 0.5f);
            reach.Add(stick->x1, stick->y1, stick->half1 + 0.5f);
        } else if (const auto* frond = std::get_if<FormFrond>(&piece)) {
            for (float s = 0.0f; s <= 1.0f; s += 0.125f) reach.Add(frond->X(s), frond->Y(s), frond->half + 2.5f);
        } else if (const auto* dot = std::get_if<FormDot>(&piece)) {
            reach.Add(dot->x, dot->y, static_cast<float>(std::max(dot->w, dot->h)) + 0.5f);
        }
    }
    return reach;
}

// Where the tree is cut: the trunk's rows from its foot up to cutY stay as the stump.
struct Cut {
    FormTrunk stump;
    float y = 0, half = 1, centre = 0;
};

Cut CutOf(const TreeForm& form, const PixelCanvas& canvas) {
    const std::int32_t edge = canvas.Edge();
    const float rows = static_cast<float>(std::max(2, static_cast<std::int32_t>(std::lround(0.13 * edge))));
    Cut cut;
    FormTrunk trunk;
    const auto own = std::find_if(form.pieces.begin(), form.pieces.end(),
                                  [](const FormPiece& p) { return std::holds_alternative<FormTrunk>(p); });
    if (own != form.pieces.end()) {
        trunk = std::get<FormTrunk>(*own);
    } else {
        // A tree without a trunk (a bush) is cut at its stems: a short trunk of their width.
        trunk.footX = form.anchorX;
        trunk.footY = form.anchorY;
        trunk.halfFoot = trunk.halfTop = std::max(1.0f, static_cast<float>(edge) / 16.0f);
        trunk.ground = canvas.Ground();
        trunk.flare = edge >= 24 ? 1.0f : 0.0f;
        trunk.flareRows = 1.0f;
        // Its stems are cut lower than a trunk: a bush is low already.
        trunk.topY = trunk.footY - std::max(1.0f, std::round(0.6f * rows));
    }
    cut.y = std::max(trunk.footY - rows, trunk.topY);
    cut.centre = trunk.CentreAt(cut.y);
    cut.half = std::max(trunk.HalfAt(cut.y), 0.5f);
    cut.stump = trunk;
    cut.stump.lean = cut.centre - trunk.footX;
    cut.stump.curve = 1.0f;
    cut.stump.halfTop = cut.half;
    cut.stump.topY = cut.y;
    cut.stump.ringEvery = 0;
    cut.stump.sway = {};
    return cut;
}

// The stump: the trunk's lowest rows with its root flare, and on its top
// the cut face, lit from above, with a dark ring from 32 px.
void AddStump(std::vector<FormPiece>& pieces, const Cut& cut, std::int32_t edge) {
    pieces.emplace_back(cut.stump);
    // The face is the upper half of a flat dome over the stump's top rows:
    // they face the sky.
    const float faceRows = cut.half >= 2.0f ? 2.0f : 1.0f;
    FormMass face;
    face.cx = cut.centre;
    face.cy = cut.y + faceRows;
    face.rx = cut.half + 0.25f;
    face.ry = faceRows + 0.4f;
    face.clipBelow = cut.y + faceRows;
    face.part = TreePart::Trunk;
    pieces.emplace_back(face);
    if (edge >= 48 && cut.half >= 2.0f) {
        // A ring in the face's lower row, its upper row lit above it.
        FormDot ring;
        ring.w = cut.half >= 3.0f ? 2 : 1;
        ring.h = 1;
        ring.x = cut.centre - 0.5f * static_cast<float>(ring.w);
        ring.y = cut.y + 1.0f;
        ring.part = TreePart::Mark;
        ring.onto = TreePart::Trunk;
        pieces.emplace_back(ring);
    }
}

// The felled log: the trunk lying on the ground beside its stump, its butt
// towards the stump, running to the cell's side, a stub of a limb or two
// on it from 24 px.
void AddLog(std::vector<FormPiece>& pieces, const Cut& cut, const TreeForm& form, const PixelCanvas& canvas, float side) {
    const std::int32_t edge = canvas.Edge();
    const FormTrunk& trunk = cut.stump;
    float treeTop = trunk.footY;
    for (const FormPiece& piece : form.pieces) {
        if (const auto* own = std::get_if<FormTrunk>(&piece)) treeTop = std::min(treeTop, own->topY);
    }
    const float half = std::max(0.75f, cut.half);
    const float gap = edge >= 32 ? 1.5f : 0.5f;
    const float butt = cut.centre + side * (cut.half + trunk.flare + gap);
    const float end = side > 0.0f ? static_cast<float>(edge - canvas.Margin()) - 0.5f : static_cast<float>(canvas.Margin()) + 0.5f;
    const float length = std::min(std::abs(end - butt), std::max(trunk.footY - treeTop, 3.0f));
    const float tip = butt + side * length;
    const float y = static_cast<float>(canvas.Ground()) + 1.0f - half;
    FormStick log;
    log.x0 = butt;
    log.y0 = log.y1 = y;
    log.x1 = tip;
    log.half0 = half;
    log.half1 = std::max(0.5f, std::min(half, 0.8f * half + 0.2f));
    log.part = TreePart::Trunk;
    pieces.emplace_back(log);
    if (edge >= 32) {
        // The butt's cut face, towards the stump and the light.
        FormMass face;
        face.cx = butt;
        face.cy = y;
        face.rx = std::max(0.6f, 0.4f * half);
        face.ry = half;
        face.part = TreePart::Trunk;
        pieces.emplace_back(face);
    }
    if (edge >= 24 && length >= 6.0f) {
        for (const float along : {0.55f, 0.85f}) {
            if (along > 0.6f && edge < 40) continue;
            FormStick stub;
            stub.x0 = butt + side * along * length;
            stub.y0 = y - 0.5f * half;
            const float reach = std::max(2.0f, 0.08f * static_cast<float>(edge));
            stub.x1 = stub.x0 + side * 0.6f * reach;
            stub.y1 = stub.y0 - half - reach;
            stub.half0 = std::max(0.5f, 0.45f * half);
            stub.half1 = 0.5f;
            stub.part = TreePart::Limb;
            pieces.emplace_back(stub);
        }
    }
}

// The turn of the tree above the stump by degrees about the cut's corner
// on the side it falls to, unscaled, and how far its pieces then reach.
struct Turned {
    Turn turn;
    Reach reach;
};

Turned TurnedBy(const TreeForm& rest, const Cut& cut, float side, double degrees) {
    Turned out;
    // A tree turns about the hinge on the side it falls to; a bush, which
    // has no trunk, tips over about the middle of its cut stems.
    out.turn.px = TrunkOf(const_cast<TreeForm&>(rest)) != nullptr ? cut.centre + side * cut.half : cut.centre;
    out.turn.py = cut.y;
    out.turn.radians = static_cast<float>(side * degrees * std::numbers::pi / 180.0);
    TreeForm turned = rest;
    std::vector<TurnedTier> uprightTiers;
    TurnPieces(turned, out.turn, cut.y, uprightTiers);
    out.reach = ReachOf(turned);
    for (const TurnedTier& t : uprightTiers) {
        for (const float dx : {-1.0f, 1.0f}) {
            float x = t.tier.axis + dx * t.tier.halfTop, y = t.tier.top;
            out.turn.Move(x, y);
            out.reach.Add(x, y, 1.0f);
            x = t.tier.axis + dx * (t.tier.halfBottom + 0.5f);
            y = t.tier.bottom + t.tier.jag;
            out.turn.Move(x, y);
            out.reach.Add(x, y, 1.0f);
        }
    }
    return out;
}

// The tree's frame of its fall: above the stump it turns by degrees about
// the cut's corner on the side it falls to, scaled down as far as the
// turning frame that needs it most must be to stay in the cell (one scale
// for every turning frame, so the tree keeps its size as it falls; a
// conifer's tiers only as far as their own frame needs), and
// lifted where it would reach below the ground (a bush rolls over its cut
// stems).
void Topple(TreeForm& form, const PixelCanvas& canvas, const Cut& cut, float side, const TreeVariant& fall,
            std::vector<TurnedTier>& tiers, Turn& tierTurn) {
    const std::int32_t edge = canvas.Edge();
    const TreeForm rest = form;
    const float left = static_cast<float>(canvas.Margin()), right = static_cast<float>(edge - canvas.Margin());
    const float top = static_cast<float>(canvas.TopRow()), bottom = static_cast<float>(canvas.Ground()) + 1.0f;
    float scale = 1.0f;
    auto fit = [&scale](float room, float need) {
        if (need > 1e-3f) scale = std::min(scale, std::max(room, 0.0f) / need);
    };
    // A conifer's tiers, painted turned pixel by pixel, break up into
    // specks when scaled below what their own frame needs: they keep to it.
    const bool tiered = std::any_of(rest.pieces.begin(), rest.pieces.end(),
                                    [](const FormPiece& p) { return std::holds_alternative<FormTier>(p); });
    for (int frame = 1; frame + 1 < fall.frames; ++frame) {
        if (tiered && frame != fall.frame) continue;
        const Turned at = TurnedBy(rest, cut, side, FallDegrees({fall.state, frame, fall.frames}));
        fit(right - at.turn.px, at.reach.right - at.turn.px);
        fit(at.turn.px - left, at.turn.px - at.reach.left);
        fit(at.turn.py - top, at.turn.py - at.reach.top);
    }
    const Turned own = TurnedBy(rest, cut, side, FallDegrees(fall));
    Turn turn = own.turn;
    const Reach& reach = own.reach;
    // What would reach below the ground (a crown's far side, a bush's
    // foot) rests on it: the tree is lifted, and scaled further only if
    // lifting it takes its top out of the cell.
    // A bush, tipping over, sinks its far side into the ground instead:
    // lifted, it would read as rising.
    const bool bush = TrunkOf(const_cast<TreeForm&>(rest)) == nullptr;
    float lift = bush ? 0.0f : std::max(0.0f, turn.py + (reach.bottom - turn.py) * scale - bottom);
    if (!bush && turn.py - lift - (turn.py - reach.top) * scale < top) {
        fit(bottom - turn.py, reach.bottom - turn.py);
        lift = 0.0f;
    }
    turn.scale = std::max(scale, 0.2f);
    turn.lift = lift;
    TreeForm turned = rest;
    tiers.clear();
    TurnPieces(turned, turn, cut.y, tiers);
    tierTurn = turn;
    form.pieces.clear();
    AddStump(form.pieces, cut, edge);
    for (FormPiece& piece : turned.pieces) form.pieces.push_back(std::move(piece));
}

// Paints the turned tiers over the shape, inside the canvas's usable square
// (margin pixels free at its top and sides, line under its last row).
void PaintTurnedTiers(TreeShape& shape, const std::vector<TurnedTier>& tiers, const Turn& turn, std::int32_t margin) {
    const std::int32_t edge = shape.edge, line = margin - 1;
    const float c = std::cos(turn.radians), s = std::sin(turn.radians);
    for (const TurnedTier& turned : tiers) {
        const FormTier& tier = turned.tier;
        const FormTier* above = turned.above >= 0 ? &tiers[static_cast<std::size_t>(turned.above)].tier : nullptr;
        for (std::int32_t y = margin; y < edge - line; ++y) {
            for (std::int32_t x = margin; x < edge - margin; ++x) {
                // The pixel's centre turned back into the upright tree.
                const float dx = (static_cast<float>(x) + 0.5f - turn.px) / turn.scale;
                const float dy = (static_cast<float>(y) + 0.5f + turn.lift - turn.py) / turn.scale;
                const float ux = turn.px + dx * c + dy * s, uy = turn.py - dx * s + dy * c;
                if (uy < tier.top) continue;
                const float across = ux - tier.axis;
                if (std::abs(across) > std::max(tier.HalfAt(uy), 0.49f) || uy > tier.LowerEdge(across)) continue;
                const bool shaded = above != nullptr && std::abs(ux - above->axis) <= above->halfBottom + 0.5f &&
                                    uy < above->LowerEdge(ux - above->axis) + tier.shadowDepth;
                const SurfaceNormal upright =
                    CylinderNormal(std::clamp(across / std::max(tier.halfBottom, 1.0f), -1.0f, 1.0f), shaded ? 1.6f : -0.35f, 0.15f);
                const std::size_t at = shape.At(x, y);
                shape.parts[at] = TreePart::Crown;
                shape.clumpIds[at] = tier.clump;
                shape.normals[at] = UnitNormal(upright.x * c - upright.y * s, upright.x * s + upright.y * c, upright.z);
                shape.marks[at] = 0;
            }
        }
    }
}

// Scales the form about its foot by scale (the trunk's foot and ground row
// stay where they are).
void ScaleAboutFoot(TreeForm& form, float scale, float leastRadius) {
    Turn turn;
    turn.px = form.anchorX;
    turn.py = form.anchorY;
    turn.scale = scale;
    auto y = [&](float v) { return turn.py + (v - turn.py) * scale; };
    for (FormPiece& piece : form.pieces) {
        if (auto* mass = std::get_if<FormMass>(&piece)) {
            turn.Move(mass->cx, mass->cy);
            mass->rx = turn.Scaled(mass->rx, leastRadius);
            mass->ry = turn.Scaled(mass->ry, leastRadius);
            if (std::isfinite(mass->clipBelow)) mass->clipBelow = y(mass->clipBelow) + 0.5f;
            mass->glintRadius = std::min(mass->glintRadius, 0.45f * std::sqrt(mass->rx * mass->ry));
            if (std::sqrt(mass->rx * mass->ry) < 3.0f) mass->markSpacing = 0.0f;
            if (mass->sway.AsOne()) mass->sway.pivotY = y(mass->sway.pivotY);
        } else if (auto* stick = std::get_if<FormStick>(&piece)) {
            turn.Move(stick->x0, stick->y0);
            turn.Move(stick->x1, stick->y1);
            stick->half0 = turn.Scaled(stick->half0, 0.5f);
            stick->half1 = turn.Scaled(stick->half1, 0.5f);
        } else if (auto* trunk = std::get_if<FormTrunk>(&piece)) {
            trunk->topY = y(trunk->topY);
            trunk->halfFoot = turn.Scaled(trunk->halfFoot, 0.5f);
            trunk->halfTop = turn.Scaled(trunk->halfTop, 0.5f);
            trunk->lean *= scale;
            trunk->flare = std::floor(trunk->flare * scale + 0.25f);
            trunk->flareRows = trunk->flare > 0.0f ? std::max(1.0f, std::round(trunk->flareRows * scale)) : 0.0f;
            if (trunk->ringEvery > 0) trunk->ringEvery = std::max(2, static_cast<std::int32_t>(std::lround(static_cast<float>(trunk->ringEvery) * scale)));
        } else if (auto* tier = std::get_if<FormTier>(&piece)) {
            tier->axis = turn.px + (tier->axis - turn.px) * scale;
            tier->top = y(tier->top);
            tier->bottom = y(tier->bottom);
            tier->halfTop = tier->halfTop * scale;
            tier->halfBottom = turn.Scaled(tier->halfBottom, 1.0f);
            tier->droop *= scale;
            tier->jag *= scale;
            tier->jagStep = std::max(2.0f, tier->jagStep * scale);
            tier->shadowDepth = std::max(1.0f, tier->shadowDepth * scale);
            if (tier->sway.AsOne()) tier->sway.pivotY = y(tier->sway.pivotY);
        } else if (auto* frond = std::get_if<FormFrond>(&piece)) {
            turn.Move(frond->x, frond->y);
            frond->length = turn.Scaled(frond->length, 2.0f);
            frond->half = turn.Scaled(frond->half, 0.5f);
            frond->leafletStep = frond->leafletStep > 0.0f && frond->length >= 8.0f ? std::max(2.0f, frond->leafletStep * scale) : 0.0f;
            if (frond->sway.AsOne()) frond->sway.pivotY = y(frond->sway.pivotY);
        } else if (auto* dot = std::get_if<FormDot>(&piece)) {
            turn.Move(dot->x, dot->y);
        } else if (auto* mark = std::get_if<FormBarkMark>(&piece)) {
            mark->y = static_cast<std::int32_t>(std::lround(y(static_cast<float>(mark->y) + 0.5f) - 0.5f));
            mark->length = std::max(1, static_cast<std::int32_t>(std::lround(static_cast<float>(mark->length) * scale)));
        }
    }
    for (Clump& clump : form.clumps) {
        turn.Move(clump.centreX, clump.centreY);
    }
}

// The leafy pieces' indices, back to front.
std::vector<std::size_t> LeafPieces(const TreeForm& form) {
    std::vector<std::size_t> leaves;
    for (std::size_t i = 0; i < form.pieces.size(); ++i) {
        const FormPiece& piece = form.pieces[i];
        if (IsLeafMass(piece, form) || std::holds_alternative<FormTier>(piece) || std::holds_alternative<FormFrond>(piece)) {
            leaves.push_back(i);
        }
    }
    return leaves;
}

// Whether a stick ends in the mass (it leads to it).
bool LeadsTo(const FormStick& stick, const FormMass& mass) {
    return std::hypot(stick.x1 - mass.cx, stick.y1 - mass.cy) <= std::max(1.5f, 0.6f * std::min(mass.rx, mass.ry));
}

// A young tree: about half the size on the same foot, every third clump
// (from the back) gone with the limb that led to it.
void Young(TreeForm& form, std::int32_t edge) {
    const std::vector<std::size_t> leaves = LeafPieces(form);
    std::vector<bool> dropped(form.pieces.size(), false);
    std::vector<FormMass> gone;
    if (leaves.size() >= 3) {
        for (std::size_t k = 0; k < leaves.size(); k += 3) {
            const FormPiece& piece = form.pieces[leaves[k]];
            // Tiers hang on each other: a young conifer keeps them all.
            if (std::holds_alternative<FormTier>(piece)) continue;
            dropped[leaves[k]] = true;
            if (const auto* mass = std::get_if<FormMass>(&piece)) gone.push_back(*mass);
        }
    }
    KeepPieces(form, [&](const FormPiece& piece, std::size_t i) {
        if (dropped[i]) return false;
        if (const auto* stick = std::get_if<FormStick>(&piece)) {
            for (const FormMass& mass : gone) {
                if (stick->hidden && LeadsTo(*stick, mass)) return false;
            }
        }
        return true;
    });
    const FormTrunk* trunk = TrunkOf(form);
    const float half = trunk != nullptr ? std::min(trunk->halfTop, 1.0f) : 0.0f;
    std::vector<float> tierHalves;
    for (const FormPiece& piece : form.pieces) {
        if (const auto* tier = std::get_if<FormTier>(&piece)) tierHalves.push_back(tier->halfBottom);
    }
    ScaleAboutFoot(form, 0.58f, 1.0f);
    std::size_t k = 0;
    for (FormPiece& piece : form.pieces) {
        // A young conifer is a squat cone: its tiers keep three quarters of
        // their width, enough to show their light and the shadow under the one above.
        if (auto* tier = std::get_if<FormTier>(&piece)) {
            tier->halfBottom = std::max({tier->halfBottom, 0.75f * tierHalves[k++], edge >= 24 ? 2.0f : 1.5f});
            tier->shadowDepth = 0.6f;
        }
        // Fronds a pixel and more across, so their tones join.
        if (auto* frond = std::get_if<FormFrond>(&piece)) frond->half = std::max(frond->half, 0.8f);
    }
    // A trunk of two pixels stays two pixels: one would be a line of lone
    // tones. Among tiers it ends under the lowest, so no pixel of it shows
    // alone between them.
    float lowestTier = -kInfinity;
    for (const FormPiece& piece : form.pieces) {
        if (const auto* tier = std::get_if<FormTier>(&piece)) lowestTier = std::max(lowestTier, tier->bottom);
    }
    if (FormTrunk* young = TrunkOf(form)) {
        young->halfTop = std::max(young->halfTop, half);
        young->halfFoot = std::max(young->halfFoot, half);
        if (std::isfinite(lowestTier)) young->topY = std::clamp(lowestTier - 1.5f, young->topY, young->footY - 1.0f);
    }
}

// A sapling: a stem of a pixel or so, a third of the tree's height, with
// the tree's three frontmost clumps (tiers, fronds) small about its top.
void Sapling(TreeForm& form, std::int32_t edge) {
    const std::vector<std::size_t> leaves = LeafPieces(form);
    std::vector<bool> kept(form.pieces.size(), true);
    const bool leafy = !leaves.empty();
    for (std::size_t k = 0; k + 3 < leaves.size(); ++k) {
        // A conifer keeps its top tiers; other trees their front clumps.
        const std::size_t i = std::holds_alternative<FormTier>(form.pieces[leaves.front()]) ? leaves[leaves.size() - 1 - k] : leaves[k];
        kept[i] = false;
    }
    KeepPieces(form, [&](const FormPiece& piece, std::size_t i) {
        if (!kept[i] || std::holds_alternative<FormBarkMark>(piece) || std::holds_alternative<FormDot>(piece)) return false;
        // A leafy sapling has no limbs to show; bare wood keeps its own.
        return !(leafy && std::holds_alternative<FormStick>(piece)) && !IsInteriorMass(piece, form);
    });
    const float scale = 0.38f;
    ScaleAboutFoot(form, scale, edge >= 32 ? 1.6f : 1.2f);
    for (FormPiece& piece : form.pieces) {
        // A little cone of a pixel or two each side at least, each tier a
        // few rows tall (more from 32 px), so it reads as a small fir.
        if (auto* tier = std::get_if<FormTier>(&piece)) {
            tier->halfBottom = std::max(tier->halfBottom, edge >= 32 ? 2.5f : 1.5f);
            tier->top = std::min(tier->top, tier->bottom - (edge >= 32 ? 0.12f * static_cast<float>(edge) : 2.5f));
            tier->shadowDepth = 0.6f;
        }
    }
    if (FormTrunk* trunk = TrunkOf(form)) {
        // The stem reaches into its clumps: without limbs, nothing else joins them to it.
        for (const FormPiece& piece : form.pieces) {
            if (IsLeafMass(piece, form)) trunk->topY = std::min(trunk->topY, std::get<FormMass>(piece).cy);
        }
        trunk->halfFoot = trunk->halfTop = edge >= 48 ? 1.0f : 0.5f;
        trunk->flare = trunk->flareRows = 0.0f;
        trunk->ringEvery = 0;
    }
}

// The hit's loose leaves: from 24 px, two small leaves of the crown's
// clumps (picked by the cell's own randomness), drifting down from under
// the crown and sideways as the frames go.
void LooseLeaves(TreeForm& form, const PixelCanvas& canvas, const TreeVariant& hit, std::uint64_t seed) {
    const std::int32_t edge = canvas.Edge();
    std::vector<FormMass> clumps;
    for (const FormPiece& piece : form.pieces) {
        if (IsLeafMass(piece, form)) clumps.push_back(std::get<FormMass>(piece));
    }
    if (edge < 24 || clumps.empty() || hit.frames < 2) return;
    float below = -kInfinity;
    for (const FormMass& clump : clumps) below = std::max(below, std::min(clump.cy + clump.ry, clump.clipBelow));
    VariantRandom random(seed, 505);
    const float t = static_cast<float>(hit.frame) / static_cast<float>(hit.frames - 1);
    const float size = edge >= 48 ? 1.6f : 1.2f;
    for (int k = 0; k < 2; ++k) {
        const FormMass& from = clumps[static_cast<std::size_t>(random.Unit() * static_cast<double>(clumps.size()))];
        const float phase = static_cast<float>(random.Unit() * 2.0 * std::numbers::pi);
        FormMass leaf;
        leaf.cx = from.cx + 0.5f * from.rx * std::cos(phase) + 0.06f * static_cast<float>(edge) * std::sin(phase + 5.0f * t);
        leaf.cy = std::min(below + 1.0f + (0.1f + 0.3f * t) * static_cast<float>(edge) * (k == 0 ? 1.0f : 0.7f),
                           static_cast<float>(canvas.Ground()) - 2.0f);
        leaf.rx = size;
        leaf.ry = 0.7f * size;
        leaf.turn = 0.6f * std::sin(phase + 3.0f * t);
        leaf.part = from.part;
        leaf.clump = from.clump;
        form.pieces.emplace_back(leaf);
    }
}

// The hit's rock: the form sheared sideways by top pixels at its top, in
// its height's share above where it holds still: a tree's trunk stands as
// it is (its limbs stay on it, bending more the further out they reach), a
// bush, which its sway hardly moves, shakes over the two rows at its foot.
void Shear(TreeForm& form, float top) {
    const Reach reach = ReachOf(form);
    const FormTrunk* trunk = TrunkOf(form);
    const float foot = trunk != nullptr ? trunk->topY : form.anchorY - 2.0f;
    const float height = std::max(foot - reach.top, 1.0f);
    auto dx = [&](float y) { return top * std::clamp((foot - y) / height, 0.0f, 1.0f); };
    for (FormPiece& piece : form.pieces) {
        if (auto* mass = std::get_if<FormMass>(&piece)) {
            // A mass that stands on the ground holds the foot where it is.
            if (std::min(mass->cy + mass->ry, mass->clipBelow) < form.anchorY - 2.0f) mass->cx += dx(mass->cy - 0.5f * mass->ry);
        } else if (auto* stick = std::get_if<FormStick>(&piece)) {
            stick->x0 += dx(stick->y0);
            stick->x1 += dx(stick->y1);
        } else if (auto* tier = std::get_if<FormTier>(&piece)) {
            tier->axis += dx(0.5f * (tier->top + tier->bottom));
        } else if (auto* frond = std::get_if<FormFrond>(&piece)) {
            frond->x += dx(frond->y);
        } else if (auto* dot = std::get_if<FormDot>(&piece)) {
            dot->x += dx(dot->y);
        }
    }
}

// A clump of snow for the form's snow: not a mass, never the alternate colour.
std::uint8_t SnowClump(TreeForm& form) {
    Clump snow;
    snow.centreX = form.anchorX;
    snow.centreY = form.anchorY;
    snow.alternateDraw = 1.0f;
    snow.depth = 1.0f;
    return form.AddClump(snow);
}

// A twig forking from the share along of a limb to (x, y).
void AddTwig(std::vector<FormStick>& sticks, const FormStick& limb, float along, float x, float y) {
    FormStick twig;
    twig.x0 = limb.x0 + along * (limb.x1 - limb.x0);
    twig.y0 = limb.y0 + along * (limb.y1 - limb.y0);
    twig.x1 = x;
    twig.y1 = y;
    twig.half0 = twig.half1 = 0.5f;
    twig.sway = limb.sway;
    if (std::hypot(twig.x1 - twig.x0, twig.y1 - twig.y0) >= 2.0f) sticks.push_back(twig);
}

// A line of snow along the top of each limb that lies flat enough to hold
// it, where the still tree's clumps were (or anywhere on a tree that had none).
void SnowOnLimbs(TreeForm& form, const std::vector<FormStick>& sticks, const std::vector<FormMass>& masses) {
    const std::uint8_t snow = SnowClump(form);
    for (const FormStick& stick : sticks) {
        const float dx = stick.x1 - stick.x0, dy = stick.y1 - stick.y0;
        const float length = std::hypot(dx, dy);
        // Snow lies on limbs less steep than about 55 degrees, long enough to show it.
        if (length < 5.0f || std::abs(dy) > 1.45f * std::abs(dx)) continue;
        // The side of the limb facing up.
        float nx = -dy / length, ny = dx / length;
        if (ny > 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        FormStick cap = stick;
        const float from = 0.3f, to = 0.9f;
        cap.x0 = stick.x0 + dx * from + nx * (stick.half0 + 0.6f);
        cap.y0 = stick.y0 + dy * from + ny * (stick.half0 + 0.6f);
        cap.x1 = stick.x0 + dx * to + nx * (stick.half1 + 0.6f);
        cap.y1 = stick.y0 + dy * to + ny * (stick.half1 + 0.6f);
        cap.half0 = cap.half1 = 0.5f;
        cap.part = TreePart::Crown;
        cap.clump = snow;
        // Where the still tree had clumps, snow lies only within them: on a
        // limb it shows in the open (the forks under an umbrella crown) the
        // snow would stand out of the summer tree's outline.
        auto inClumps = [&masses](float x, float y) {
            return std::any_of(masses.begin(), masses.end(), [x, y](const FormMass& mass) {
                const float u = (x - mass.cx) / mass.rx, v = (y - mass.cy) / mass.ry;
                return u * u + v * v <= 1.0f;
            });
        };
        if (!masses.empty() && !(inClumps(cap.x0, cap.y0) && inClumps(cap.x1, cap.y1))) continue;
        form.pieces.emplace_back(cap);
    }
}

// A bare winter tree: its leaves gone and the limbs they hid showing, each
// spreading out through where its clump was towards the clump's outer rim
// (a limb from the trunk where the still tree has none to a clump), forking
// into twigs from 24 px, a line of snow along the top of each limb that lies
// flat enough to hold it. All of it stays inside the clumps the still tree had.
void Bare(TreeForm& form, std::int32_t edge) {
    std::vector<FormMass> masses;
    for (const FormPiece& piece : form.pieces) {
        if (IsLeafMass(piece, form)) masses.push_back(std::get<FormMass>(piece));
    }
    KeepPieces(form, [&](const FormPiece& piece, std::size_t) { return !IsLeafy(piece, form); });
    const FormTrunk* trunk = TrunkOf(form);
    const FormTrunk bareTrunk = trunk != nullptr ? *trunk : FormTrunk{};
    float lowest = -kInfinity, bottom = -kInfinity;
    for (const FormMass& mass : masses) {
        lowest = std::max(lowest, mass.cy + 0.5f * mass.ry);
        bottom = std::max(bottom, std::min(mass.cy + mass.ry, mass.clipBelow));
    }
    std::vector<FormStick> added;
    for (std::size_t k = 0; k < masses.size(); ++k) {
        const FormMass& mass = masses[k];
        float side = mass.cx - form.anchorX;
        side = std::abs(side) < 1.0f ? (k % 2 == 0 ? -1.0f : 1.0f) : (side > 0.0f ? 1.0f : -1.0f);
        // Where the limb ends: out through the clump, short of its rim.
        const float endX = mass.cx + side * 0.5f * mass.rx, endY = mass.cy - 0.3f * mass.ry;
        FormStick* led = nullptr;
        for (FormPiece& piece : form.pieces) {
            if (auto* stick = std::get_if<FormStick>(&piece); stick != nullptr && stick->hidden && LeadsTo(*stick, mass)) led = stick;
        }
        FormStick limb;
        if (led != nullptr) {
            led->x1 = endX;
            led->y1 = endY;
            limb = *led;
        } else {
            // A limb the still tree shows (the forks under an umbrella
            // crown) carries on into the clump nearest its end, so the bare
            // tree keeps the still tree's gaps instead of filling them.
            const FormStick* shown = nullptr;
            float nearest = kInfinity;
            for (const FormPiece& piece : form.pieces) {
                const auto* stick = std::get_if<FormStick>(&piece);
                if (stick == nullptr || stick->hidden || trunk == nullptr || stick->y1 >= bareTrunk.topY) continue;
                const float away = std::hypot(stick->x1 - mass.cx, stick->y1 - mass.cy);
                if (away < nearest) {
                    nearest = away;
                    shown = stick;
                }
            }
            if (shown != nullptr) {
                limb.x0 = shown->x1;
                limb.y0 = shown->y1;
                limb.half0 = std::max(0.5f, shown->half1);
                limb.sway = shown->sway;
            } else if (trunk != nullptr) {
                limb.y0 = std::clamp(mass.cy + 0.55f * (lowest - mass.cy), bareTrunk.topY, bareTrunk.footY - 2.0f);
                limb.x0 = bareTrunk.CentreAt(limb.y0);
                limb.half0 = std::clamp(0.6f * bareTrunk.halfTop, 0.5f, 1.2f);
                limb.sway = bareTrunk.sway;
            } else {
                // A bush's stems rise from about its foot, no lower than its leaves came.
                limb.x0 = form.anchorX + 0.35f * (mass.cx - form.anchorX);
                // Two pixels and more across, so each shows its lit side.
                limb.half0 = edge >= 24 ? 1.25f : 0.75f;
                limb.y0 = std::min(form.anchorY, bottom) - 1.0f - limb.half0;
                limb.sway = {1.0f, 1.0f};
            }
            limb.x1 = endX;
            limb.y1 = trunk != nullptr ? endY : mass.cy - 0.8f * mass.ry;
            limb.half1 = trunk != nullptr || edge < 32 ? 0.5f : 0.8f;
            added.push_back(limb);
        }
        if (edge >= 24 && mass.ry >= 2.5f) {
            AddTwig(added, limb, 0.6f, mass.cx - side * 0.15f * mass.rx, mass.cy - 0.75f * mass.ry);
            if (edge >= 40) {
                AddTwig(added, limb, 0.8f, mass.cx + side * 0.8f * mass.rx,
                        std::min(mass.cy + 0.15f * mass.ry, mass.clipBelow - 1.5f));
            }
        }
    }
    for (const FormStick& limb : added) form.pieces.emplace_back(limb);
    std::vector<FormStick> sticks;
    for (FormPiece& piece : form.pieces) {
        if (auto* stick = std::get_if<FormStick>(&piece)) {
            stick->hidden = false;
            sticks.push_back(*stick);
        }
    }
    // A bush's stems are too short and too many for snow to lie on them.
    if (trunk != nullptr) SnowOnLimbs(form, sticks, masses);
}

std::array<Rgb, 3> Lifted(const std::array<Rgb, 3>& bands, std::int32_t shift) {
    std::array<Rgb, 3> out = bands;
    for (Rgb& band : out) band = KeptColour(band, {band.red + shift, band.green + shift, band.blue + shift});
    return out;
}

// Snow's three bands, darkest first: the style's snow in the light, bluer in the shade.
std::array<Rgb, 3> SnowBands(const Rgb& snow) {
    auto toned = [&snow](double factor, std::int32_t blue) {
        return Rgb{static_cast<std::int32_t>(snow.red * factor), static_cast<std::int32_t>(snow.green * factor),
                   std::min(255, static_cast<std::int32_t>(snow.blue * factor) + blue)};
    };
    return {toned(0.66, 14), toned(0.84, 8), snow};
}

bool ShedsLeaves(const SpeciesEntry& species) { return !species.evergreen; }

class VariantChange final : public PixelTreeChange {
public:
    explicit VariantChange(const VariantCell& cell) : cell_(cell) {}

    void Reshape(TreeForm& form, const PixelCanvas& canvas) const override {
        const TreeVariant& variant = cell_.variant;
        const std::int32_t edge = canvas.Edge();
        const float side = static_cast<float>(FallSideOf(cell_.settings.Style()));
        switch (variant.state) {
            case TreeState::Winter:
                if (ShedsLeaves(cell_.species)) Bare(form, edge);
                break;
            case TreeState::Young: Young(form, edge); break;
            case TreeState::Sapling: Sapling(form, edge); break;
            case TreeState::Hit:
                Shear(form, static_cast<float>(0.5 * HitSway(variant, edge, side)));
                if (variant.frame > 0) LooseLeaves(form, canvas, variant, cell_.seed);
                break;
            case TreeState::Stump: {
                const Cut cut = CutOf(form, canvas);
                form.pieces.clear();
                AddStump(form.pieces, cut, edge);
                break;
            }
            case TreeState::Felled: Fell(form, canvas, side); break;
            case TreeState::Fall: {
                const double degrees = FallDegrees(variant);
                if (degrees >= 90.0) {
                    Fell(form, canvas, side);
                } else if (degrees > 0.0) {
                    Topple(form, canvas, CutOf(form, canvas), side, variant, tiers_, tierTurn_);
                    margin_ = canvas.Margin();
                }
                break;
            }
            default: break;
        }
    }

    void Finish(TreeShape& shape, ShadeRequest& shade, const CrownStyle& style) const override {
        const TreeState state = cell_.variant.state;
        const TreeStyle& look = cell_.settings.Style();
        const Season season = SeasonOf(state);
        if (season != Season::None) {
            if (const Palette* palette = SeasonPalette(look, season, cell_.species, cell_.seed)) {
                const bool berries = shade.alternateChance <= 0.0 && shade.hasAlternate;
                shade.bands = Lifted(palette->bands, style.brightnessShift);
                shade.alternateFlecks = false;
                if (palette->hasAlternate) {
                    shade.hasAlternate = true;
                    shade.alternateBands = Lifted(palette->alternateBands, style.brightnessShift);
                    shade.alternateChance = berries ? 0.0 : palette->alternateChance;
                    // Spring's blossom as flecks in the lights of most clumps.
                    if (season == Season::Spring && !berries) {
                        shade.alternateFlecks = true;
                        shade.alternateChance = std::max(shade.alternateChance, kBlossomChance);
                    }
                } else if (!berries) {
                    shade.hasAlternate = false;
                }
            } else if (season == Season::Spring) {
                // Fresh growth: an evergreen's own colours, lighter.
                for (Rgb& band : shade.bands) band = KeptColour(band, {band.red + 18, band.green + 22, band.blue + 10});
            }
        }
        if (state == TreeState::Winter) {
            if (ShedsLeaves(cell_.species)) {
                // The crown's tones are the snow's now.
                shade.bands = SnowBands(look.snow);
                shade.hasAlternate = false;
                shade.crownBelowTrunk = 0.0f;
            } else if (std::any_of(shape.parts.begin(), shape.parts.end(), [](TreePart p) { return p == TreePart::Crown; })) {
                // An evergreen's lit tiers or clumps under snow.
                shade.hasAlternate = true;
                shade.alternateBands = SnowBands(look.snow);
                shade.alternateChance = 1.0;
                shade.alternateFlecks = false;
            }
        }
        if (state == TreeState::Winter && ShedsLeaves(cell_.species)) {
            // Bare wood takes the crown's share of tones too, unless snow
            // takes them: then in a small cell the wood keeps its own two, so
            // the tree keeps to its colours.
            const bool snow = std::any_of(shape.parts.begin(), shape.parts.end(), [](TreePart p) { return p == TreePart::Crown; });
            shade.woodOnly = !snow || (shade.woodOnly && shape.edge > 32);
        }
        const bool felled = state == TreeState::Felled || (state == TreeState::Fall && FallDegrees(cell_.variant) >= 90.0);
        if (state == TreeState::Stump || felled) {
            shade.woodOnly = true;
            shade.hasAlternate = false;
        }
        PaintTurnedTiers(shape, tiers_, tierTurn_, margin_);
        shape.CloseHoles();
    }

private:
    void Fell(TreeForm& form, const PixelCanvas& canvas, float side) const {
        const Cut cut = CutOf(form, canvas);
        std::vector<FormPiece> pieces;
        AddLog(pieces, cut, form, canvas, side);
        AddStump(pieces, cut, canvas.Edge());
        form.pieces = std::move(pieces);
    }

    const VariantCell& cell_;
    // A falling conifer's tiers, painted turned once its form is rasterised.
    mutable std::vector<TurnedTier> tiers_;
    mutable Turn tierTurn_;
    mutable std::int32_t margin_ = 0;
};

}  // namespace
}  // namespace pixel_variants

using pixel_variants::VariantChange;

double FallSideOf(const TreeStyle& look) { return LightFrom(look.light).x > 0.0 ? -1.0 : 1.0; }

double FallDegrees(const TreeVariant& variant) {
    if (variant.frame + 1 >= variant.frames) return 90.0;
    if (variant.frame <= 0) return 0.0;
    // Slow at first, faster as it goes.
    const double t = static_cast<double>(variant.frame) / (variant.frames - 1);
    return 90.0 * std::pow(t, 1.5);
}

CrownStyle PaintPixelVariant(const VariantCell& cell) {
    const TreeState state = cell.variant.state;
    double sway = cell.swayAtTop;
    const VariantChange change(cell);
    const PixelTreeChange* used = &change;
    if (state == TreeState::Hit) {
        // A shake of the crown by the still tree's own sway: its last frame is the still tree.
        // Three times the default look's shake, which the sway's room cuts: a
        // pixel tree moves by whole pixels, a small one by one at most.
        sway = 3.0 * HitSway(cell.variant, cell.settings.cellSize, FallSideOf(cell.settings.Style()));
        // Until its last frame the form rocks too, and after its first a few leaves come loose.
        if (cell.variant.frame + 1 >= cell.variant.frames) used = nullptr;
    }
    if (cell.species.form != nullptr) {
        return PaintSpeciesTree(cell.surface, cell.random, cell.frame, cell.settings, cell.species, sway, used);
    }
    return PaintPixelTree(cell.surface, cell.random, cell.frame, cell.settings, sway, used);
}

}  // namespace treesheet
