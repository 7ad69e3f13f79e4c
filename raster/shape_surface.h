// The surface a filled shape shows, for the normal layer: a dome over an
// oval, a cylinder along a rectangle, each leaning towards a body it lies on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/surface_normal.h"

namespace treesheet {

// The surface a filled shape shows, in the shape's own frame: centred on
// (centreX, centreY) in sheet pixels and turned by (cosTurn, sinTurn) as the
// surface turns shapes (clockwise on the picture, y down).
//
// A dome over an ellipse of radii (rx, ry) is the half ellipsoid of radii
// (rx, ry, sqrt(rx ry)); at u = dx / rx, v = dy / ry its gradient, scaled by
// the third radius, is (u sqrt(ry / rx), v sqrt(rx / ry), sqrt(1 - u^2 - v^2)):
// the centre faces the viewer, the rim outwards. A cylinder lies along the
// rectangle's height: at a = dx / (w / 2) across it, the normal is
// (a, 0, sqrt(1 - a^2)).
struct ShapeSurface {
    bool dome = true;
    float centreX = 0, centreY = 0;
    float cosTurn = 1, sinTurn = 0;
    float inverseRx = 1, inverseRy = 1;  // the cylinder's is its half width's
    float slopeX = 1, slopeY = 1;        // the dome's sqrt(ry / rx) and sqrt(rx / ry)
    // The body the shape lies on (an unturned dome, as above), and how far
    // the normal leans to it; no body when bodyShare is 0.
    float bodyShare = 0;
    float bodyX = 0, bodyY = 0, bodyInverseRx = 1, bodyInverseRy = 1, bodySlopeX = 1, bodySlopeY = 1;

    // The normal at the pixel centre (px, py), encoded as the normal layer
    // holds it (EncodeNormal).
    std::uint32_t EncodedNormalAt(float px, float py) const {
        const float dx = px - centreX, dy = py - centreY;
        // Into the shape's frame, the surface's turn undone.
        const float du = dx * cosTurn + dy * sinTurn;
        const float dv = dy * cosTurn - dx * sinTurn;
        float nu, nv, nz;
        if (dome) {
            const float u = du * inverseRx, v = dv * inverseRy;
            nu = u * slopeX;
            nv = v * slopeY;
            nz = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
        } else {
            const float a = std::clamp(du * inverseRx, -1.0f, 1.0f);
            nu = a;
            nv = 0.0f;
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
