// The solids are filled by pixel centres: a pixel belongs to a solid when its
// centre lies inside, a thin limb keeping at least the pixels within half a
// pixel of its axis, so a line of one pixel stays joined corner to corner.
#include "generator/pixel_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "generator/pixel_shape.h"

namespace treesheet {

// Fills a square TreeShape with solids, pixel by pixel, and can then relight what was filled. Dome
// and Limb work out which pixels a solid covers and the normal at each, and both hand them to Put,
// the one place that enforces the margins and the front-to-back mask. ShadeAsOne reads the parts
// already in the shape and bends their normals through Blended, so it has to run after the solids
// it measures and shades.
SurfaceNormal Blended(const SurfaceNormal& a, const SurfaceNormal& b, float share) {
    return UnitNormal(a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share, a.z + (b.z - a.z) * share);
}

PixelCanvas::PixelCanvas(std::int32_t edge, double baseDepth, bool outline)
    : shape_(edge), baseDepth_(baseDepth) {
    const std::int32_t line = outline ? 1 : 0;
    margin_ = 1 + line;
    room_ = SwayRoom(edge);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires, even in a tiny cell. With an outline, an edge of 48 and a baseDepth of 40.2, the
    // limits are 5 and 46 and the ground is row 41.
    ground_ = std::clamp(static_cast<std::int32_t>(std::ceil(baseDepth)), margin_ + 3, std::max(edge - 1 - line, margin_ + 3));
    shape_.anchorY = baseDepth;
}

std::int32_t PixelCanvas::SwayAt(double swayAtTop, double y, double bend, double reach) const {
    if (swayAtTop == 0.0) return 0;
    const double base = baseDepth_ > 0.0 ? baseDepth_ : 1.0;
    // Points at or below the base get 0 and stay put; points above the top are held at 1. With a
    // base of 40, y 20 and swayAtTop 3, the share is 0.5: bend 1 gives 1.5, rounded to 2 pixels,
    // and bend 2 gives 0.75, rounded to 1.
    const double share = std::clamp((base - y) / base, 0.0, 1.0);
    const long shift = std::lround(swayAtTop * reach * std::pow(share, bend));
    return static_cast<std::int32_t>(std::clamp<long>(shift, -room_, room_));
}

void PixelCanvas::Put(std::int32_t x, std::int32_t y, TreePart part, std::uint8_t clump, const SurfaceNormal& normal,
                      std::uint8_t mark) {
    const std::int32_t edge = shape_.edge;
    const std::int32_t line = margin_ - 1;
    // The bottom gives up only the outline's row, while the other three sides also keep a free
    // one: at edge 48 with an outline, columns 2 to 45 and rows 2 to 46 can be set. This test must
    // precede the mask's, which is indexed by the same position.
    if (x < margin_ || x >= edge - margin_ || y < margin_ || y >= edge - line) return;
    const std::size_t at = shape_.At(x, y);
    if (covered_ != nullptr) {
        if ((*covered_)[at] != 0) return;
        (*covered_)[at] = 1;
    }
    shape_.parts[at] = part;
    shape_.clumpIds[at] = clump;
    shape_.normals[at] = normal;
    shape_.marks[at] = mark;
}

void PixelCanvas::Dome(float cx, float cy, float rx, float ry, TreePart part, std::uint8_t clump) {
    // The least radius also keeps ForEachDomePixel from dividing by zero.
    ForEachDomePixel(cx, cy, std::max(rx, 0.5f), std::max(ry, 0.5f),
                     [&](std::int32_t x, std::int32_t y, const SurfaceNormal& normal) { Put(x, y, part, clump, normal); });
}

void PixelCanvas::Limb(float x0, float y0, float x1, float y1, float halfWidth0, float halfWidth1, TreePart part,
                       std::uint8_t clump) {
    const float dx = x1 - x0, dy = y1 - y0;
    if (std::max(halfWidth0, halfWidth1) <= 0.5f) {
        // A pixel's line: one pixel a step along its longer axis, joined corner to corner.
        const auto steps = static_cast<std::int32_t>(std::ceil(std::max(std::abs(dx), std::abs(dy))));
        // Both ends are included. From (0.5, 0.5) to (3.5, 1.5) there are 3 steps, setting (0, 0),
        // (1, 0), (2, 1) and (3, 1); a limb of no length has 0 steps and sets one pixel.
        for (std::int32_t i = 0; i <= steps; ++i) {
            const float t = steps > 0 ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
            Put(static_cast<std::int32_t>(std::floor(x0 + dx * t)), static_cast<std::int32_t>(std::floor(y0 + dy * t)), part,
                clump, {});
        }
        return;
    }
    const float length2 = dx * dx + dy * dy;
    const float reach = std::max({halfWidth0, halfWidth1, 0.5f}) + 1.0f;
    const auto left = static_cast<std::int32_t>(std::floor(std::min(x0, x1) - reach));
    const auto right = static_cast<std::int32_t>(std::ceil(std::max(x0, x1) + reach));
    const auto top = static_cast<std::int32_t>(std::floor(std::min(y0, y1) - reach));
    const auto bottom = static_cast<std::int32_t>(std::ceil(std::max(y0, y1) + reach));
    // Across the axis: the unit vector to its right-hand side as seen going
    // from the start (for a limb growing upwards, towards the picture's right).
    const float length = std::sqrt(length2);
    const float acrossX = length > 0.0f ? -dy / length : 1.0f, acrossY = length > 0.0f ? dx / length : 0.0f;
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            // Put would refuse this pixel anyway; asking first saves the arithmetic.
            if (Covered(x, y)) continue;
            const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
            // Clamping t measures pixels beyond an end from that end point, which rounds the
            // limb's ends. A limb of no length becomes a disc about its start.
            const float t = length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
            const float ox = px - t * dx, oy = py - t * dy;
            const float half = std::max(halfWidth0 + (halfWidth1 - halfWidth0) * t, 0.5f);
            const float distance = std::sqrt(ox * ox + oy * oy);
            if (distance > half) continue;
            // Only the offset across the axis counts, so the rounded ends are shaded as part of
            // the cylinder too. At side 0.6 the normal's depth is 0.8 before scaling; the floor of
            // 0.1 keeps the rim turned slightly towards the viewer.
            const float side = std::clamp((ox * acrossX + oy * acrossY) / half, -1.0f, 1.0f);
            Put(x, y, part, clump,
                UnitNormal(side * acrossX, side * acrossY, std::sqrt(std::max(0.1f, 1.0f - side * side))));
        }
    }
}

void PixelCanvas::ShadeAsOne(std::initializer_list<TreePart> boxParts, std::initializer_list<TreePart> shadedParts,
                             float across, float down, float share) {
    const std::int32_t edge = shape_.edge;
    // Which parts count, as tables by part: asked of every pixel.
    std::array<bool, 256> inBox{}, inShade{};
    for (TreePart part : boxParts) inBox[static_cast<std::uint8_t>(part)] = true;
    for (TreePart part : shadedParts) inShade[static_cast<std::uint8_t>(part)] = true;
    auto chosen = [&](TreePart part) { return inBox[static_cast<std::uint8_t>(part)]; };
    auto shaded = [&](TreePart part) { return inShade[static_cast<std::uint8_t>(part)]; };
    std::int32_t left = edge, right = -1, top = edge, bottom = -1;
    // Row by row: the first chosen pixel from the left and the last from the right.
    for (std::int32_t y = 0; y < edge; ++y) {
        const TreePart* const row = shape_.parts.data() + shape_.At(0, y);
        std::int32_t first = 0;
        while (first < edge && !chosen(row[first])) ++first;
        if (first == edge) continue;
        // This scan needs no bound of its own, since it stops at first at the latest.
        std::int32_t last = edge - 1;
        while (!chosen(row[last])) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // With no chosen pixel, right is still -1 and there is no box to shade over.
    if (right < left) return;
    // The added 1 takes in the last pixel's far side: columns 10 to 19 have their middle at 15 and
    // a half width of 5, so column 10 gets gx -0.9.
    const float middleX = 0.5f * static_cast<float>(left + right + 1), middleY = 0.5f * static_cast<float>(top + bottom + 1);
    const float halfWidth = std::max(0.5f * static_cast<float>(right + 1 - left), 1.0f);
    const float halfHeight = std::max(0.5f * static_cast<float>(bottom + 1 - top), 1.0f);
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            const std::size_t at = shape_.At(x, y);
            // Only the box is visited, so pixels of shadedParts lying outside it keep their
            // normals.
            if (!shaded(shape_.parts[at])) continue;
            const float gx = std::clamp((static_cast<float>(x) + 0.5f - middleX) / halfWidth, -1.0f, 1.0f);
            const float gy = std::clamp((static_cast<float>(y) + 0.5f - middleY) / halfHeight, -1.0f, 1.0f);
            const SurfaceNormal whole =
                UnitNormal(across * gx, down * gy, std::sqrt(std::max(0.1f, 1.0f - 0.8f * (gx * gx + gy * gy))));
            // The result replaces the stored normal, so a second call blends on top of the first.
            shape_.normals[at] = Blended(shape_.normals[at], whole, share);
        }
    }
}

}  // namespace treesheet
