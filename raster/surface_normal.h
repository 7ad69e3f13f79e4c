// Surface normals as a normal map stores them: a unit vector in the red,
// green and blue of a pixel, (n + 1) / 2 x 255 per axis, with +X to the
// right, +Y up and +Z towards the viewer (the OpenGL convention).
#pragma once

#include <cmath>
#include <cstdint>

namespace treesheet {

// A surface facing the viewer, (0, 0, 1): the ground under a cast shadow.
inline constexpr std::uint32_t kFacingViewer = 0xFF8080FFu;

// The opaque pixel of the normal (x, y, z) given in picture axes: x to the
// right, y down (as rows run), z towards the viewer. It is normalised here;
// a zero vector is taken as facing the viewer.
inline std::uint32_t EncodeNormal(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f)) return kFacingViewer;
    const float scale = 127.5f / length;
    // v * scale lies in [-127.5, 127.5]: adding 128 and truncating rounds
    // (n + 1) / 2 x 255 to the nearest of 0 .. 255.
    auto channel = [](float v) { return static_cast<std::uint32_t>(v + 128.0f); };
    return 0xFF000000u | channel(x * scale) << 16 | channel(-y * scale) << 8 | channel(z * scale);
}

// The same pixel in the other convention (DirectX's +Y down): green mirrored.
inline std::uint32_t FlippedGreen(std::uint32_t pixel) { return pixel ^ 0x0000FF00u; }

}  // namespace treesheet
