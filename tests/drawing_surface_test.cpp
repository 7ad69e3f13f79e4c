// Pixel sets of the software surface on small fixtures, and a brute-force
// point-in-polygon reference for ovals and rotated shapes.
#include "raster/drawing_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "generator/random_source.h"
#include "raster/surface_normal.h"
#include "tests/test_canvas.h"

namespace treesheet {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;

// '#' where the pixel holds kRed, '.' elsewhere; one string per row.
std::vector<std::string> Mask(const DrawingSurface& surface) {
    std::vector<std::string> rows;
    for (int y = 0; y < surface.Height(); ++y) {
        std::string row;
        for (int x = 0; x < surface.Width(); ++x)
            row += surface.Pixels()[y * surface.Width() + x] == kRed ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

struct RectCase {
    const char* name;
    float rotation;
    float x, y, w, h;
    std::vector<std::string> expected;
};

TEST(DrawingSurfaceTest, FillRectPixelSets) {
    const RectCase cases[] = {
        {"integral", 0, 1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
        {"negative width extends left", 0, 4, 1, -3, 2, {"......", ".###..", ".###..", "......"}},
        {"negative height extends up", 0, 1, 3, 3, -2, {"......", ".###..", ".###..", "......"}},
        {"zero width", 0, 1, 1, 0, 2, {"......", "......", "......", "......"}},
        {"zero height", 0, 1, 1, 3, 0, {"......", "......", "......", "......"}},
        // Centres on the top and left edges are in, on the bottom and right edges out.
        {"centres on edges", 0, 0.5f, 0.5f, 2, 1, {"##....", "......", "......", "......"}},
        {"fractional", 0, 0.4f, 0.6f, 2.2f, 2.0f, {"......", "###...", "###...", "......"}},
        // A quarter turn clockwise about (4, 1): local (u, v) lands at (4 - v, 1 + u).
        {"rotated 90", 90, 4, 1, 3, 2, {"......", "..##..", "..##..", "..##.."}},
        {"rotated 180", 180, 4, 3, 3, 2, {"......", ".###..", ".###..", "......"}},
        {"outside the surface", 0, -10, -10, 5, 5, {"......", "......", "......", "......"}},
    };
    for (const RectCase& c : cases) {
        testing::TestCanvas surfaceCanvas(6, 4);
        DrawingSurface& surface = surfaceCanvas.surface;
        surface.SetColour(255, 0, 0);
        surface.SetRotation(c.rotation);
        surface.FillRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(Mask(surface), c.expected) << c.name;
    }
}

TEST(DrawingSurfaceTest, FillOvalPixelSets) {
    struct OvalCase {
        const char* name;
        float x, y, w, h;
        std::vector<std::string> expected;
    };
    const OvalCase cases[] = {
        {"radius 2", 0, 0, 4, 4, {".##...", "####..", "####..", ".##...", "......"}},
        {"radius 1", 1, 1, 2, 2, {"......", ".##...", ".##...", "......", "......"}},
        {"negative sizes mirror", 4, 4, -4, -4, {".##...", "####..", "####..", ".##...", "......"}},
        {"wide", 0, 1, 6, 3, {"......", ".####.", "######", ".####.", "......"}},
        {"zero", 1, 1, 0, 3, {"......", "......", "......", "......", "......"}},
    };
    for (const OvalCase& c : cases) {
        testing::TestCanvas surfaceCanvas(6, 5);
        DrawingSurface& surface = surfaceCanvas.surface;
        surface.SetColour(255, 0, 0);
        surface.FillOval(c.x, c.y, c.w, c.h);
        EXPECT_EQ(Mask(surface), c.expected) << c.name;
    }
}

TEST(DrawingSurfaceTest, ClipLimitsEveryFill) {
    testing::TestCanvas surfaceCanvas(6, 4);
    DrawingSurface& surface = surfaceCanvas.surface;
    surface.SetColour(255, 0, 0);
    surface.SetClip(2, 1, 2, 5);  // reaches past the bottom edge
    surface.FillRect(0, 0, 6, 4);
    surface.FillOval(-2, -2, 20, 20);
    EXPECT_EQ(Mask(surface), (std::vector<std::string>{"......", "..##..", "..##..", "..##.."}));

    surface.Clear();  // within the clip only
    EXPECT_EQ(surface.Pixels()[1 * 6 + 2], 0xFF000000u);
    EXPECT_EQ(surface.Pixels()[0], 0xFF000000u);

    testing::TestCanvas disjointCanvas(6, 4);

    DrawingSurface& disjoint = disjointCanvas.surface;
    disjoint.SetColour(255, 0, 0);
    disjoint.SetClip(10, 10, 4, 4);
    disjoint.FillRect(0, 0, 6, 4);
    disjoint.SetClip(0, 0, 6, 4);  // the whole surface again
    disjoint.FillRect(5, 3, 1, 1);
    EXPECT_EQ(Mask(disjoint), (std::vector<std::string>{"......", "......", "......", ".....#"}));
}

TEST(DrawingSurfaceTest, ColourClampsAndReadBackIgnoresClip) {
    testing::TestCanvas surfaceCanvas(4, 3);
    DrawingSurface& surface = surfaceCanvas.surface;
    surface.SetColour(300, -5, 128);
    EXPECT_EQ(surface.Colour(), 0xFFFF0080u);

    surface.SetColour(1, 2, 3);
    surface.FillRect(0, 0, 4, 3);
    surface.SetColour(9, 8, 7);
    surface.FillRect(3, 2, 1, 1);
    surface.SetClip(0, 0, 1, 1);
    const RgbaImage image = ReadBack(surface, 2, 1, 2, 2);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(ReadPixel(image, 0, 0), 0xFF010203u);
    EXPECT_EQ(ReadPixel(image, 1, 1), 0xFF090807u);
    // Beyond the surface reads as opaque black.
    EXPECT_EQ(ReadPixel(ReadBack(surface, 3, 2, 2, 1), 1, 0), 0xFF000000u);
}

// Reference: a pixel is in when its centre is strictly inside the polygon or
// within a hair of an edge; pixels within the hair are reported as ambiguous.
struct ReferencePolygon {
    std::vector<double> xs, ys;

    // Signed distance-like measure: min over edges of the cross product
    // normalised by the edge length (positive inside for either winding).
    double Inside(double px, double py, double orientation) const {
        double worst = 1e300;
        const std::size_t n = xs.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double ex = xs[j] - xs[i], ey = ys[j] - ys[i];
            const double length = std::hypot(ex, ey);
            if (length == 0) continue;
            const double cross = (ex * (py - ys[i]) - ey * (px - xs[i])) / length;
            worst = std::min(worst, cross * orientation);
        }
        return worst;
    }
};

ReferencePolygon OvalPolygon(double x, double y, double w, double h, double degrees) {
    const double rx = w / 2, ry = h / 2;
    int n = static_cast<int>(std::trunc(std::abs(rx) + std::abs(ry)));
    if (n < 12) n = 12;
    n -= n % 4;
    const double s = std::sin(degrees * std::numbers::pi / 180), c = std::cos(degrees * std::numbers::pi / 180);
    ReferencePolygon polygon;
    for (int k = 0; k < n; ++k) {
        const double t = k * 2 * std::numbers::pi / n;
        const double u = rx + rx * std::cos(t), v = ry - ry * std::sin(t);
        polygon.xs.push_back(x + u * c - v * s);
        polygon.ys.push_back(y + u * s + v * c);
    }
    return polygon;
}

TEST(DrawingSurfaceTest, OvalsMatchPointInPolygonReference) {
    RandomSource random;
    random.SeedRandom(31337);
    int ambiguous = 0;
    for (int shape = 0; shape < 300; ++shape) {
        const float x = static_cast<float>(random.RandomReal(-4, 30));
        const float y = static_cast<float>(random.RandomReal(-4, 30));
        const float w = static_cast<float>(random.RandomReal(-24, 24));
        const float h = static_cast<float>(random.RandomReal(-24, 24));
        const float degrees = shape % 3 == 0 ? 0.0f : static_cast<float>(random.RandomInt(-60, 60));
        testing::TestCanvas surfaceCanvas(32, 32);
        DrawingSurface& surface = surfaceCanvas.surface;
        surface.SetColour(255, 0, 0);
        surface.SetRotation(degrees);
        surface.FillOval(x, y, w, h);

        const ReferencePolygon polygon = OvalPolygon(x, y, w, h, degrees);
        // Winding: positive for one orientation, negative for the other.
        const double orientation = ((w < 0) != (h < 0)) ? -1.0 : 1.0;
        for (int py = 0; py < 32; ++py) {
            for (int px = 0; px < 32; ++px) {
                const double inside = polygon.Inside(px + 0.5, py + 0.5, -orientation);
                const bool filled = surface.Pixels()[py * 32 + px] == kRed;
                if (std::abs(inside) < 1e-9) {
                    ++ambiguous;
                    continue;
                }
                ASSERT_EQ(filled, inside > 0) << "shape " << shape << " pixel " << px << "," << py
                                              << " box " << x << "," << y << "," << w << "," << h
                                              << " rotation " << degrees;
            }
        }
    }
    EXPECT_LT(ambiguous, 20);
}

// With a normal layer, the colours are those painted without one; an oval is
// a dome (its centre faces the viewer, each rim outwards, +Y up in the
// layer), a rectangle a cylinder across its width, and where shapes overlap
// the normal is the one of the shape on top, turned or not.
TEST(DrawingSurfaceTest, NormalLayerHoldsTheShowingShapesSurface) {
    auto paint = [](DrawingSurface& surface) {
        surface.SetClip(0, 0, 40, 40);
        surface.SetColour(255, 0, 0);
        surface.FillOval(4, 4, 30, 30);    // a dome about (19, 19), radius 15
        surface.SetColour(0, 0, 255);
        surface.FillRect(2, 30, 8, 8);     // a cylinder over its lower left
        surface.SetRotation(30);
        surface.SetColour(0, 255, 0);
        surface.FillOval(20, 2, 10, 6);    // a small turned dome on the big one, about (22.8, 7.1)
        surface.SetRotation(0);
    };
    testing::TestCanvas plain(40, 40);
    paint(plain.surface);
    testing::TestCanvas lit(40, 40);
    std::vector<std::uint32_t> normals(40 * 40, 0u);
    lit.surface.SetNormalLayer(normals.data());
    paint(lit.surface);
    lit.surface.ResolveNormals();
    EXPECT_EQ(lit.image.pixels, plain.image.pixels);

    auto normalAt = [&](int x, int y) { return DecodeNormal(normals[static_cast<std::size_t>(y) * 40 + x]); };
    auto alpha = [&](int x, int y) { return normals[static_cast<std::size_t>(y) * 40 + x] >> 24; };
    // Every painted pixel has an opaque unit normal; the rest stay as they were.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool painted = plain.image.pixels[static_cast<std::size_t>(y) * 40 + x] != 0xFF000000u;
            ASSERT_EQ(alpha(x, y), painted ? 255u : 0u) << x << ", " << y;
            if (!painted) continue;
            const DecodedNormal n = normalAt(x, y);
            EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 0.02) << x << ", " << y;
        }
    }
    EXPECT_GT(normalAt(19, 19).z, 0.99);  // the dome's centre
    EXPECT_LT(normalAt(5, 19).x, -0.6);   // its left rim faces left
    EXPECT_GT(normalAt(33, 19).x, 0.6);   // its right rim right
    EXPECT_GT(normalAt(16, 6).y, 0.6);    // its top rim up
    EXPECT_LT(normalAt(19, 27).y, -0.4);  // and lower down, down
    // The rectangle on top: a cylinder, no slope along it, its middle facing the viewer.
    EXPECT_LT(normalAt(2, 34).x, -0.6);
    EXPECT_GT(normalAt(9, 34).x, 0.6);
    EXPECT_NEAR(normalAt(9, 31).y, 0.0, 0.01);
    EXPECT_NEAR(normalAt(9, 31).x, normalAt(9, 37).x, 0.01);
    EXPECT_GT(normalAt(5, 34).z, 0.95);
    // The turned dome over the big one: its own centre faces the viewer.
    EXPECT_EQ(plain.image.pixels[7 * 40 + 23], 0xFF00FF00u);
    EXPECT_GT(normalAt(23, 7).z, 0.9);
}

// A long, flat oval is a flat dome, the half ellipsoid over it: halfway to
// its rim along its long axis it slopes gently, halfway along its short axis
// steeply, as a loaf does.
TEST(DrawingSurfaceTest, AnElongatedOvalsDomeSlopesAsItsEllipsoid) {
    testing::TestCanvas canvas(40, 20);
    std::vector<std::uint32_t> normals(40 * 20, 0u);
    canvas.surface.SetNormalLayer(normals.data());
    canvas.surface.FillOval(4, 6, 32, 8);  // about (20, 10), radii 16 and 4
    canvas.surface.ResolveNormals();
    auto normalAt = [&](int x, int y) { return DecodeNormal(normals[static_cast<std::size_t>(y) * 40 + x]); };
    const DecodedNormal alongLong = normalAt(27, 9), alongShort = normalAt(19, 7);  // u about 0.47, v about -0.6
    EXPECT_GT(alongLong.x, 0.15);
    EXPECT_LT(alongLong.x, 0.4);
    EXPECT_GT(alongShort.y, 0.6);
}

// A limb is a rectangle drawn from one end to the other along its width,
// turned its way: its cylinder lies along that width, so across the limb its
// normal turns from one side to the other and along it not at all, at any turn.
TEST(DrawingSurfaceTest, ACylinderAlongTheWidthCurvesAcrossALimb) {
    for (const float degrees : {-90.0f, -60.0f, 30.0f}) {
        testing::TestCanvas canvas(48, 48);
        std::vector<std::uint32_t> normals(48 * 48, 0u);
        canvas.surface.SetNormalLayer(normals.data());
        canvas.surface.SetRotation(degrees);
        // A limb 8 px thick and 30 long, turned about its start's left edge.
        const double ux = std::cos(degrees * std::numbers::pi / 180.0), uy = std::sin(degrees * std::numbers::pi / 180.0);
        const double startX = 24.0 - 15.0 * ux, startY = 24.0 - 15.0 * uy;  // so that its middle is (24, 24)
        canvas.surface.FillRect(static_cast<float>(startX + 4.0 * uy), static_cast<float>(startY - 4.0 * ux), 30.0f, 8.0f,
                                DrawingSurface::CylinderAxis::kAlongWidth);
        canvas.surface.ResolveNormals();
        // In the map's axes (+Y up), the limb's direction and its two sides.
        const double alongX = ux, alongY = -uy, sideX = -uy, sideY = -ux;
        for (double along : {-10.0, 0.0, 10.0}) {
            auto normalAt = [&](double across) {
                const auto x = static_cast<int>(std::floor(24.0 + along * ux - across * uy));
                const auto y = static_cast<int>(std::floor(24.0 + along * uy + across * ux));
                return DecodeNormal(normals[static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x)]);
            };
            for (double across : {-3.0, 0.0, 3.0}) {
                const DecodedNormal n = normalAt(across);
                EXPECT_NEAR(n.x * alongX + n.y * alongY, 0.0, 0.05) << degrees << " " << along << " " << across;
                // One side of the limb faces that side; its middle the viewer.
                const double facing = n.x * sideX + n.y * sideY;
                if (across == 0.0) {
                    EXPECT_GT(n.z, 0.9) << degrees << " " << along;
                } else {
                    EXPECT_GT(facing * across, 0.4) << degrees << " " << along << " " << across;
                }
            }
        }
    }
}

}  // namespace
}  // namespace treesheet
