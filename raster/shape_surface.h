// How the default look's shapes get their normals, all in one place: the
// surface each filled shape shows (a dome over an oval, a cylinder over a
// rectangle), turned as the drawing surface turns the shape, leaning towards
// the body it lies on (a crown as a whole, a trunk's root), and encoded as
// the normal layer holds it (surface_normal.h). The fills of drawing_surface
// make one per shape; each pixel's normal is worked out once the cell's
// shapes are down, from the last shape that painted it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/surface_normal.h"

namespace treesheet {

// A body the next shapes lie on: an unturned dome over the ellipse of radii
// (radiusX, radiusY) about (centreX, centreY) (sheet pixels), a crown as a
// whole, say. While set, each pixel's normal leans towards the body's there
// by share (0: the shape's own, 1: the body's; beyond the ellipse the body's
// rim, facing outwards), so a mass of small shapes is lit as one mass as
// well as shape by shape.
struct NormalBody {
    double centreX = 0.0, centreY = 0.0, radiusX = 1.0, radiusY = 1.0;
    double share = 0.0;
};

// The surface a filled shape shows, in the shape's own frame: centred on
// (centreX, centreY) in sheet pixels and turned by (cosTurn, sinTurn) as the
// surface turns shapes (clockwise on the picture, y down).
//
// A dome over an ellipse of radii (rx, ry) is the half ellipsoid of radii
// (rx, ry, sqrt(rx ry)); at u = dx / rx, v = dy / ry its gradient, scaled by
// the third radius, is (u sqrt(ry / rx), v sqrt(rx / ry), sqrt(1 - u^2 - v^2)):
// the centre faces the viewer, the rim outwards. A cylinder lies along one
// side of its rectangle: along the height (a trunk), at a = dx / (w / 2)
// across it the normal is (a, 0, sqrt(1 - a^2)); along the width (a limb
// drawn from one end to the other), at a = dy / (h / 2), (0, a, sqrt(1 - a^2)).
struct ShapeSurface {
    enum class Solid : std::uint8_t { kDome, kCylinderAlongHeight, kCylinderAlongWidth };
    Solid solid = Solid::kDome;
    float centreX = 0, centreY = 0;
    float cosTurn = 1, sinTurn = 0;
    float inverseRx = 1, inverseRy = 1;  // a cylinder's, across it: its half width's or its half height's
    float slopeX = 1, slopeY = 1;        // the dome's sqrt(ry / rx) and sqrt(rx / ry)
    // The body the shape lies on (an unturned dome, as above), and how far
    // the normal leans to it; no body when bodyShare is 0.
    float bodyShare = 0;
    float bodyX = 0, bodyY = 0, bodyInverseRx = 1, bodyInverseRy = 1, bodySlopeX = 1, bodySlopeY = 1;

    // The dome over an oval of radii rx, ry (either sign) whose centre,
    // turned with the oval, lies at (centreX, centreY).
    static ShapeSurface Dome(double centreX, double centreY, double rx, double ry) {
        ShapeSurface dome;
        dome.centreX = static_cast<float>(centreX);
        dome.centreY = static_cast<float>(centreY);
        dome.inverseRx = static_cast<float>(1.0 / std::abs(rx));
        dome.inverseRy = static_cast<float>(1.0 / std::abs(ry));
        dome.slopeX = static_cast<float>(std::sqrt(std::abs(ry / rx)));
        dome.slopeY = static_cast<float>(std::sqrt(std::abs(rx / ry)));
        return dome;
    }

    // The cylinder over a w x h rectangle whose centre lies at (centreX, centreY).
    static ShapeSurface Cylinder(double centreX, double centreY, float w, float h, Solid along) {
        ShapeSurface cylinder;
        cylinder.solid = along;
        cylinder.centreX = static_cast<float>(centreX);
        cylinder.centreY = static_cast<float>(centreY);
        if (along == Solid::kCylinderAlongWidth) {
            cylinder.inverseRy = static_cast<float>(2.0 / std::abs(static_cast<double>(h)));
        } else {
            cylinder.inverseRx = static_cast<float>(2.0 / std::abs(static_cast<double>(w)));
        }
        return cylinder;
    }

    // The shape turned as the drawing surface turns it, on the body, if any.
    ShapeSurface Placed(double rotationCos, double rotationSin, const NormalBody& body) const {
        ShapeSurface placed = *this;
        placed.cosTurn = static_cast<float>(rotationCos);
        placed.sinTurn = static_cast<float>(rotationSin);
        if (body.share > 0.0) {
            const double rx = std::abs(body.radiusX), ry = std::abs(body.radiusY);
            placed.bodyShare = static_cast<float>(std::min(body.share, 1.0));
            placed.bodyX = static_cast<float>(body.centreX);
            placed.bodyY = static_cast<float>(body.centreY);
            placed.bodyInverseRx = static_cast<float>(1.0 / std::max(rx, 0.5));
            placed.bodyInverseRy = static_cast<float>(1.0 / std::max(ry, 0.5));
            placed.bodySlopeX = static_cast<float>(std::sqrt(std::max(ry, 0.5) / std::max(rx, 0.5)));
            placed.bodySlopeY = static_cast<float>(std::sqrt(std::max(rx, 0.5) / std::max(ry, 0.5)));
        }
        return placed;
    }

    // The normal at the pixel centre (px, py), encoded as the normal layer
    // holds it (EncodeNormal).
    std::uint32_t EncodedNormalAt(float px, float py) const {
        const float dx = px - centreX, dy = py - centreY;
        // Into the shape's frame, the surface's turn undone.
        const float du = dx * cosTurn + dy * sinTurn;
        const float dv = dy * cosTurn - dx * sinTurn;
        float nu, nv, nz;
        if (solid == Solid::kDome) {
            const float u = du * inverseRx, v = dv * inverseRy;
            nu = u * slopeX;
            nv = v * slopeY;
            nz = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
        } else if (solid == Solid::kCylinderAlongHeight) {
            const float a = std::clamp(du * inverseRx, -1.0f, 1.0f);
            nu = a;
            nv = 0.0f;
            nz = std::sqrt(1.0f - a * a);
        } else {
            const float a = std::clamp(dv * inverseRy, -1.0f, 1.0f);
            nu = 0.0f;
            nv = a;
            nz = std::sqrt(1.0f - a * a);
        }
        // And back into the picture's frame, unit length.
        float nx = nu * cosTurn - nv * sinTurn, ny = nu * sinTurn + nv * cosTurn;
        if (bodyShare == 0.0f) return EncodeNormal(nx, ny, nz);
        const float scale = (1.0f - bodyShare) / std::sqrt(nx * nx + ny * ny + nz * nz);
        float u = (px - bodyX) * bodyInverseRx, v = (py - bodyY) * bodyInverseRy;
        const float reach = u * u + v * v;
        if (reach > 1.0f) {
            // Past the body's rim: the rim's normal, facing outwards.
            const float toRim = 1.0f / std::sqrt(reach);
            u *= toRim;
            v *= toRim;
        }
        const float bx = u * bodySlopeX, by = v * bodySlopeY, bz = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
        const float bodyScale = bodyShare / std::sqrt(bx * bx + by * by + bz * bz);
        return EncodeNormal(nx * scale + bx * bodyScale, ny * scale + by * bodyScale, nz * scale + bz * bodyScale);
    }
};

}  // namespace treesheet
