// The OKLab quantizer against values worked out apart from it: published
// OKLab coordinates of known colours, and a conversion written here the long
// way (sRGB to CIE XYZ, then the published XYZ-to-LMS and LMS-to-Lab
// matrices), checked first against the published XYZ test pairs.
#include "raster/colour_quantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace treesheet {
namespace {

using Lab = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

Lab Times(const Matrix& m, const Lab& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// OKLab from CIE XYZ (D65), as first published: M1, cube roots, M2.
Lab OkLabOfXyz(const Lab& xyz) {
    const Matrix m1 = {{{0.8189330101, 0.3618667424, -0.1288597137},
                        {0.0329845436, 0.9293118715, 0.0361456387},
                        {0.0482003018, 0.2643662691, 0.6338517070}}};
    const Matrix m2 = {{{0.2104542553, 0.7936177850, -0.0040720468},
                        {1.9779984951, -2.4285922050, 0.4505937099},
                        {0.0259040371, 0.7827717662, -0.8086757660}}};
    const Lab lms = Times(m1, xyz);
    return Times(m2, {std::cbrt(lms[0]), std::cbrt(lms[1]), std::cbrt(lms[2])});
}

// sRGB 0xRRGGBB to XYZ through linear light (IEC 61966-2-1), then to OKLab.
Lab ReferenceOkLab(std::uint32_t rgb) {
    auto linear = [](std::uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const Matrix toXyz = {{{0.4124564, 0.3575761, 0.1804375},
                           {0.2126729, 0.7151522, 0.0721750},
                           {0.0193339, 0.1191920, 0.9503041}}};
    return OkLabOfXyz(Times(toXyz, {linear(rgb >> 16 & 0xFF), linear(rgb >> 8 & 0xFF), linear(rgb & 0xFF)}));
}

void ExpectNear(const std::array<float, 3>& got, const Lab& want, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << "Lab"[i];
}

TEST(ColourQuantizerTest, OkLabMatchesPublishedValues) {
    // The reference conversion reproduces the published XYZ test pairs
    // (given to three decimals).
    const struct {
        Lab xyz, lab;
    } pairs[] = {
        {{0.950, 1.000, 1.089}, {1.000, 0.000, 0.000}},
        {{1.000, 0.000, 0.000}, {0.450, 1.236, -0.019}},
        {{0.000, 1.000, 0.000}, {0.922, -0.671, 0.263}},
        {{0.000, 0.000, 1.000}, {0.153, -1.415, -0.449}},
    };
    for (const auto& pair : pairs) {
        const Lab lab = OkLabOfXyz(pair.xyz);
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(lab[i], pair.lab[i], 1.5e-3) << pair.xyz[0] << " " << i;
    }

    // Published OKLab coordinates of the sRGB primaries, white and black:
    // red leans to +a (and +b), green to -a, blue to -b.
    const struct {
        std::uint32_t rgb;
        Lab lab;
    } known[] = {
        {0xFFFFFFu, {1.0, 0.0, 0.0}},
        {0x000000u, {0.0, 0.0, 0.0}},
        {0xFF0000u, {0.627955, 0.224863, 0.125846}},
        {0x00FF00u, {0.866440, -0.233888, 0.179498}},
        {0x0000FFu, {0.452014, -0.032457, -0.311528}},
    };
    for (const auto& colour : known) {
        SCOPED_TRACE(colour.rgb);
        ExpectNear(OkLab(colour.rgb), colour.lab, 1e-3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ReferenceOkLab(colour.rgb)[i], colour.lab[i], 1e-3);
    }

    // Every colour of a 16-step grid over the cube, against the long way round.
    for (std::uint32_t r = 0; r < 256; r += 17) {
        for (std::uint32_t g = 0; g < 256; g += 17) {
            for (std::uint32_t b = 0; b < 256; b += 17) {
                const std::uint32_t rgb = r << 16 | g << 8 | b;
                SCOPED_TRACE(rgb);
                const std::array<float, 3> got = OkLab(rgb);
                const Lab want = ReferenceOkLab(rgb);
                ASSERT_NEAR(got[0], want[0], 1e-3);
                ASSERT_NEAR(got[1], want[1], 1e-3);
                ASSERT_NEAR(got[2], want[2], 1e-3);
            }
        }
    }
}

// Snapping picks the palette colour nearest by the reference distance (up to
// rounding), keeps alpha and leaves transparent pixels alone.
TEST(ColourQuantizerTest, SnapsToTheNearestColourByTheReferenceDistance) {
    const std::vector<std::uint32_t> palette = {0x1A1C2Cu, 0x5D275Du, 0xB13E53u, 0xEF7D57u, 0xFFCD75u, 0xA7F070u,
                                                0x38B764u, 0x257179u, 0x29366Fu, 0x3B5DC9u, 0x41A6F6u, 0x73EFF7u,
                                                0xF4F4F4u, 0x94B0C2u, 0x566C86u, 0x333C57u};
    ColourQuantizer quantizer(palette);
    auto distance = [](const Lab& p, const Lab& q) {
        return (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]);
    };
    int checked = 0;
    for (std::uint32_t r = 0; r < 256; r += 15) {
        for (std::uint32_t g = 0; g < 256; g += 15) {
            for (std::uint32_t b = 0; b < 256; b += 15) {
                const std::uint32_t rgb = r << 16 | g << 8 | b;
                const std::uint32_t alpha = (r + g + b) % 2 ? 0xFF000000u : 0x80000000u;
                const std::uint32_t snapped = quantizer.Snap(alpha | rgb);
                ASSERT_EQ(snapped & 0xFF000000u, alpha) << std::hex << rgb;
                const Lab lab = ReferenceOkLab(rgb);
                double best = std::numeric_limits<double>::infinity();
                for (std::uint32_t colour : palette) best = std::min(best, distance(lab, ReferenceOkLab(colour)));
                const double chosen = distance(lab, ReferenceOkLab(snapped & 0xFFFFFFu));
                ASSERT_LE(chosen, best + 1e-5) << std::hex << rgb << " became " << snapped;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 18 * 18 * 18);
    // Transparent pixels keep whatever colour they carry.
    EXPECT_EQ(quantizer.Snap(0x00123456u), 0x00123456u);
}

}  // namespace
}  // namespace treesheet
