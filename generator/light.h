// Where the light comes from: worked out once from the style's direction
// (TreeStyle::light), and every painter of both looks, and the cast shadow,
// shade by it.
#pragma once

#include <array>
#include <cmath>

namespace treesheet {

// A unit vector towards the light, which comes from its picture direction
// at about 40 degrees above the picture: x right, y down, z towards the
// viewer. The pixel look's Lambert shading takes it.
struct LightVector {
    float x = 0.0f, y = 0.0f, z = 1.0f;
};

struct Light {
    // Towards the light in the picture, unit length (x right, y down).
    double x = 0.0, y = 0.0;
    // The side it comes from: -1 from the left, +1 from the right (a light
    // straight above or below counts as from the right). The default look
    // lights that side of each tree; its tops are lighter whatever the light,
    // under the sky.
    double sideX = 1.0;
    LightVector towards;
};

// The light of a style's direction (x right, y down, not normalised); a
// direction of no length is the default's, the upper left.
inline Light LightFrom(const std::array<double, 2>& direction) {
    const double length = std::hypot(direction[0], direction[1]);
    Light light;
    light.x = length > 0.0 ? direction[0] / length : -std::sqrt(0.5);
    light.y = length > 0.0 ? direction[1] / length : -std::sqrt(0.5);
    light.sideX = light.x >= 0.0 ? 1.0 : -1.0;
    // About 40 degrees above the picture: the flat face (0, 0, 1) gets 0.62.
    constexpr double kUp = 0.8;
    const double norm = std::sqrt(1.0 + kUp * kUp);
    light.towards = {static_cast<float>(light.x / norm), static_cast<float>(light.y / norm),
                     static_cast<float>(kUp / norm)};
    return light;
}

}  // namespace treesheet
