// The helpers every species painter uses: draws mapped into the style's
// ranges, and the default look's turned ovals and bars.
#include "generator/species_painters.h"

#include <algorithm>
#include <cmath>

#include "generator/shape_tag.h"
#include "raster/degrees.h"

namespace treesheet {

double SpeciesTree::DrawnReal(std::size_t key, std::size_t slot) const {
    const RealRange& range = look->shapes.Range(style.species, key);
    return range.min + draws[slot] * (range.max - range.min);
}

std::int32_t SpeciesTree::DrawnWhole(std::size_t key, std::size_t slot) const {
    const RealRange& real = look->shapes.Range(style.species, key);
    const IntRange range{static_cast<std::int32_t>(real.min), static_cast<std::int32_t>(real.max)};
    const auto span = static_cast<double>(range.max - range.min + 1);
    return std::min(range.max, range.min + static_cast<std::int32_t>(draws[slot] * span));
}

double SpeciesTree::SizeShare() const { return 0.84 + 0.04 * std::clamp(style.sizeClass, 0, 4); }

void DefaultLookCanvas::Colour(const Rgb& base, std::int32_t lift) {
    surface.SetColour(std::clamp(base.red + lift, 0, 255), std::clamp(base.green + lift, 0, 255),
                      std::clamp(base.blue + lift, 0, 255));
    // Which of the canvas's sets base is one of: its place tells the band.
    auto bandIn = [&base](const std::array<Rgb, 3>& set) -> std::int32_t {
        for (std::size_t band = 0; band < set.size(); ++band) {
            if (&set[band] == &base) return static_cast<std::int32_t>(band);
        }
        return -1;
    };
    ShapeTag tag{ShapePart::kWood, std::max(bandIn(wood), 0), lift};
    if (const std::int32_t band = bandIn(leaves); band >= 0) tag = {ShapePart::kLeaf, band, shift + lift};
    if (const std::int32_t band = bandIn(alternate); band >= 0) tag = {ShapePart::kAlternate, band, shift + lift};
    surface.SetShapeTag(tag.Packed());
}

void DefaultLookCanvas::Oval(double cx, double cy, double rx, double ry, double degrees) {
    surface.SetRotation(static_cast<float>(degrees));
    // The oval's box turns about its top-left corner: put that corner where
    // the turned centre offset lands the centre on (cx, cy).
    const double c = CosDeg(degrees), s = SinDeg(degrees);
    const double x = cx - (rx * c - ry * s), y = cy - (rx * s + ry * c);
    surface.FillOval(static_cast<float>(x), static_cast<float>(y), static_cast<float>(2.0 * rx),
                     static_cast<float>(2.0 * ry));
}

void DefaultLookCanvas::Bar(double x0, double y0, double x1, double y1, double thickness) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0)) return;
    const double degrees = Atan2Deg(dy, dx);
    surface.SetRotation(static_cast<float>(degrees));
    // The rectangle's local y runs across the bar: start half its thickness
    // to the left of the axis.
    const double ux = dx / length, uy = dy / length;
    const double half = 0.5 * thickness;
    // Its width runs along the bar: the surface is a cylinder lying along it.
    surface.FillRect(static_cast<float>(x0 + uy * half), static_cast<float>(y0 - ux * half), static_cast<float>(length),
                     static_cast<float>(thickness), DrawingSurface::CylinderAxis::kAlongWidth);
}

void DefaultLookCanvas::SideOfBar(double x0, double y0, double x1, double y1, double thickness, double towardX,
                                  double towardY, double share) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0)) return;
    // Across the bar, the way that faces (towardX, towardY).
    double ax = -dy / length, ay = dx / length;
    if (ax * towardX + ay * towardY < 0.0) {
        ax = -ax;
        ay = -ay;
    }
    const double offset = 0.5 * (1.0 - share) * thickness;
    std::uint32_t* normals = surface.NormalLayer();
    surface.SetNormalLayer(nullptr);
    Bar(x0 + ax * offset, y0 + ay * offset, x1 + ax * offset, y1 + ay * offset, share * thickness);
    surface.SetNormalLayer(normals);
}

double FewestBareRows(bool outline) { return outline ? 4.4 : 3.2; }

TreeRoom RoomOf(const PixelCanvas& canvas, double axisX) {
    TreeRoom room;
    room.axisX = axisX;
    room.baseY = canvas.Ground() + 1;
    room.topY = canvas.TopRow();
    room.left = canvas.Left();
    room.right = canvas.Right();
    return room;
}

}  // namespace treesheet
