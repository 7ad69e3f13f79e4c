// The lighting layers as the program writes them, read back from the files:
// a normal map of the sheet's size and alpha, pixel for pixel, on a table of
// layouts, frames, picked trees and both looks, with the sheet's own bytes
// unchanged; unit normals; Lambert shading from the decoded normals lighting
// each tree on the side its light comes from; the shadow standing on each
// anchor, away from the light and inside its frame; a baked shadow that
// leaves every tree pixel as it was; the atlases naming the layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "generator/style_tables.h"
#include "raster/surface_normal.h"
#include "tests/test_canvas.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::DecodedImage;
using testing::DecodePng;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;

// What one run wrote: the sheet, its layers and its JSON atlas.
struct WrittenLayers {
    DecodedImage sheet, normals, shadow;
    nlohmann::json atlas;
};

WrittenLayers RunWithLayers(const TempFolder& folder, const std::string& name, std::vector<std::string> args,
                            bool normals = true, bool shadow = true) {
    const std::string stem = folder.File(name);
    args.insert(args.begin(), {testing::kExe, "--headless", "-o", stem + ".png", "--atlas", stem + ".json"});
    if (normals) args.insert(args.end(), {"--normal-map", stem + "_n.png"});
    if (shadow) args.insert(args.end(), {"--shadow", stem + "_shadow.png"});
    const ProcessResult run = RunProcess(args);
    WrittenLayers written;
    EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.standardError;
    if (run.exitStatus != 0) return written;
    written.sheet = DecodePng(ReadFile(stem + ".png"));
    if (normals) written.normals = DecodePng(ReadFile(stem + "_n.png"));
    if (shadow) written.shadow = DecodePng(ReadFile(stem + "_shadow.png"));
    written.atlas = nlohmann::json::parse(ReadFile(stem + ".json"));
    return written;
}

std::uint32_t Alpha(std::uint32_t pixel) { return pixel >> 24; }

// A frame of the atlas, and where its tree stands in the image.
struct Frame {
    std::string name;
    int x, y, w, h;
    double anchorX, anchorY;  // image pixels
};

std::vector<Frame> FramesOf(const nlohmann::json& atlas) {
    std::vector<Frame> frames;
    for (const auto& [name, f] : atlas["frames"].items()) {
        const auto& r = f["frame"];
        Frame frame{name, r["x"], r["y"], r["w"], r["h"], 0, 0};
        frame.anchorX = frame.x + f["anchor"]["x"].get<double>() * frame.w;
        frame.anchorY = frame.y + f["anchor"]["y"].get<double>() * frame.h;
        frames.push_back(frame);
    }
    return frames;
}

// Mean Lambert light max(0, n . l) over a tree's opaque pixels on either side
// of its box's middle, across and down, for a light l in the map's axes.
struct Sides {
    double left = 0, right = 0, top = 0, bottom = 0;
};

Sides LambertSides(const DecodedImage& normals, const Frame& frame, double lx, double ly, double lz) {
    const double length = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= length, ly /= length, lz /= length;
    int x0 = frame.x + frame.w, x1 = frame.x, y0 = frame.y + frame.h, y1 = frame.y;
    for (int y = frame.y; y < frame.y + frame.h; ++y) {
        for (int x = frame.x; x < frame.x + frame.w; ++x) {
            // The tree's own pixels: a contact shadow's translucent ones lie beside it.
            if (Alpha(normals.At(x, y)) != 255) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
    }
    // Above and below the tree's middle by its pixels, not its box: a crown
    // on a tall bare trunk has its underside above the box's middle.
    double rows = 0.0, pixels = 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (Alpha(normals.At(x, y)) != 255) continue;
            rows += y + 0.5;
            pixels += 1.0;
        }
    }
    const double middleY = pixels > 0.0 ? rows / pixels : 0.5 * (y0 + y1);
    double sums[4] = {}, counts[4] = {};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t pixel = normals.At(x, y);
            if (Alpha(pixel) != 255) continue;
            const DecodedNormal n = DecodeNormal(pixel);
            const double light = std::max(0.0, n.x * lx + n.y * ly + n.z * lz);
            const int across = 2 * x + 1 < x0 + x1 ? 0 : 1;
            const int down = y + 0.5 < middleY ? 2 : 3;
            for (int side : {across, down}) {
                sums[side] += light;
                counts[side] += 1;
            }
        }
    }
    auto mean = [&](int side) { return counts[side] > 0 ? sums[side] / counts[side] : 0.0; };
    return {mean(0), mean(1), mean(2), mean(3)};
}

// The decoded normal's distance from unit length.
double LengthError(std::uint32_t pixel) {
    const DecodedNormal n = DecodeNormal(pixel);
    return std::abs(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) - 1.0);
}

// Sheets of every kind, each written with and without a normal map: the
// sheet's bytes are the same either way, and the normal map has its size and
// its alpha pixel for pixel, with a unit normal wherever a tree is opaque.
TEST(LightingProgramTest, NormalMapFollowsTheSheetsLayoutAndAlpha) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> litArgs = {};  // only with the normal map
    };
    const Case cases[] = {
        {"default look", {"--seed", "11", "--columns", "6", "--rows", "3"}},
        {"pixel look", {"--seed", "11", "--columns", "6", "--rows", "3", "--look", "pixel", "--cell-size", "32"}},
        {"laid out, extruded, bled",
         {"--seed", "5", "--columns", "4", "--rows", "2", "--margin", "3", "--spacing", "4", "--extrude", "2",
          "--alpha-bleed"}},
        {"cut at the sheet's edges", {"--seed", "9", "--width", "300", "--height", "170"}},
        {"sway frames", {"--seed", "3", "--columns", "3", "--rows", "2", "--frames", "4", "--sway", "4"}},
        {"pixel look swaying, laid out",
         {"--seed", "3", "--columns", "3", "--rows", "2", "--frames", "3", "--look", "pixel", "--cell-size", "24",
          "--spacing", "2"}},
        {"picked trees", {"--trees", "5:1:2,900:0:0,77:3:1", "--columns", "2"}},
        {"every species", {"--seed", "12", "--columns", "6", "--rows", "3", "--species", "random"}},
        {"every species, pixel look",
         {"--seed", "12", "--columns", "6", "--rows", "3", "--species", "random", "--look", "pixel", "--cell-size", "32"}},
        {"directx", {"--seed", "21", "--columns", "4", "--rows", "2"}, {"--normal-convention", "directx"}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WrittenLayers plain = RunWithLayers(folder, "plain", c.args, false, false);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), c.litArgs.begin(), c.litArgs.end());
        const WrittenLayers lit = RunWithLayers(folder, "lit", args, true, false);
        ASSERT_GT(lit.normals.width, 0);
        EXPECT_TRUE(ReadFile(folder.File("plain.png")) == ReadFile(folder.File("lit.png")))
            << "the sheet's bytes changed with the normal map";
        ASSERT_EQ(lit.normals.width, lit.sheet.width);
        ASSERT_EQ(lit.normals.height, lit.sheet.height);
        std::size_t alphaDiffers = 0, opaque = 0, offUnit = 0;
        double worst = 0.0;
        for (std::size_t i = 0; i < lit.sheet.pixels.size(); ++i) {
            const std::uint32_t normal = lit.normals.pixels[i];
            if (Alpha(normal) != Alpha(lit.sheet.pixels[i])) ++alphaDiffers;
            if (Alpha(normal) != 255) continue;
            ++opaque;
            worst = std::max(worst, LengthError(normal));
            if (LengthError(normal) > 0.02) ++offUnit;
        }
        EXPECT_EQ(alphaDiffers, 0u);
        EXPECT_GT(opaque, lit.sheet.pixels.size() / 20);
        EXPECT_EQ(offUnit, 0u) << "worst length error " << worst;
        EXPECT_EQ(lit.atlas["meta"]["size"], plain.atlas["meta"]["size"]);
    }
}

// The DirectX map is the OpenGL one with green mirrored: the same pixels
// where nothing is, and Y pointing down where a tree is.
TEST(LightingProgramTest, DirectXMirrorsGreen) {
    TempFolder folder;
    const std::vector<std::string> args{"--seed", "4", "--columns", "4", "--rows", "2", "--alpha-bleed"};
    const WrittenLayers gl = RunWithLayers(folder, "gl", args, true, false);
    std::vector<std::string> dxArgs = args;
    dxArgs.insert(dxArgs.end(), {"--normal-convention", "directx"});
    const WrittenLayers dx = RunWithLayers(folder, "dx", dxArgs, true, false);
    ASSERT_EQ(gl.normals.pixels.size(), dx.normals.pixels.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < gl.normals.pixels.size(); ++i) {
        const std::uint32_t p = gl.normals.pixels[i];
        const std::uint32_t want = Alpha(p) == 0 && (p & 0xFFFFFFu) == 0 ? p : (p ^ 0x0000FF00u);
        if (dx.normals.pixels[i] != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(gl.atlas["meta"]["normalConvention"], "opengl");
    EXPECT_EQ(dx.atlas["meta"]["normalConvention"], "directx");
}

// A light on one side of each tree, a little in front, lights that side of
// it more than the other, in both looks (every species in the pixel look,
// whose normals follow its tones) and in every frame of a sway: a flipped or
// swapped axis fails one of the four.
TEST(LightingProgramTest, LambertLightsTheSideFacingTheLight) {
    struct Light {
        const char* from;
        double x, y;
        double Facing(const Sides& s) const {
            if (x < 0) return s.left - s.right;
            if (x > 0) return s.right - s.left;
            return y > 0 ? s.top - s.bottom : s.bottom - s.top;
        }
    };
    const Light lights[] = {{"left", -1, 0}, {"right", 1, 0}, {"above", 0, 1}, {"below", 0, -1}};
    TempFolder folder;
    const std::pair<const char*, const char*> kinds[] = {{"broadleaf", "default"}, {"broadleaf", "pixel"}, {"random", "pixel"}};
    for (const auto& [species, look] : kinds) {
        {
            for (const char* seed : {"7", "2024"}) {
                const WrittenLayers w = RunWithLayers(folder, std::string("l") + species + look + seed,
                                                      {"--seed", seed, "--columns", "4", "--rows", "3", "--look", look,
                                                       "--cell-size", "48", "--frames", "3", "--sway", "5",
                                                       "--species", species},
                                                      true, false);
                const std::vector<Frame> frames = FramesOf(w.atlas);
                ASSERT_EQ(frames.size(), 36u);
                for (const Frame& frame : frames) {
                    for (const Light& light : lights) {
                        const Sides sides = LambertSides(w.normals, frame, light.x, light.y, 0.3);
                        EXPECT_GT(light.Facing(sides), 0.02) << species << ", " << look << " seed " << seed << " "
                                                             << frame.name << " lit from " << light.from;
                    }
                }
            }
        }
    }
}

// Every species' trunk is round in the default look's normal map: across
// its bare rows, its left edge faces left of its right edge (three rows in
// four or more; a conifer's lowest tiers reach down among them). A limb
// whose surface sloped along it, not round it, would face one way all
// across. (The pixel look gives a trunk's pixels its tones' normals.)
TEST(LightingProgramTest, EverySpeciesTrunkIsRoundAcross) {
    TempFolder folder;
    for (const SpeciesEntry& entry : SpeciesTable()) {
        if (!entry.hasTrunk) continue;
        {
            const char* look = "default";
            const std::string name = std::string(entry.name) + look;
            const WrittenLayers w = RunWithLayers(folder, name,
                                                  {"--seed", "7", "--columns", "6", "--rows", "2", "--look", look,
                                                   "--cell-size", "48", "--species", std::string(entry.name)},
                                                  true, false);
            std::int32_t rows = 0, round = 0;
            for (const Frame& frame : FramesOf(w.atlas)) {
                int bottom = -1, top = frame.y + frame.h;
                for (int y = frame.y; y < frame.y + frame.h; ++y)
                    for (int x = frame.x; x < frame.x + frame.w; ++x)
                        if (Alpha(w.normals.At(x, y)) == 255) bottom = std::max(bottom, y), top = std::min(top, y);
                // The lowest fifth of the tree above its foot's rows: bare trunk for every species.
                for (int y = bottom - (bottom - top) / 5; y <= bottom - 3; ++y) {
                    int first = -1, last = -1;
                    for (int x = frame.x; x < frame.x + frame.w; ++x) {
                        if (Alpha(w.normals.At(x, y)) != 255) continue;
                        if (first < 0) first = x;
                        last = x;
                    }
                    if (last - first < 1) continue;
                    ++rows;
                    if (DecodeNormal(w.normals.At(first, y)).x < DecodeNormal(w.normals.At(last, y)).x - 0.3) ++round;
                }
            }
            EXPECT_GT(rows, 0) << name;
            EXPECT_GE(round * 4, rows * 3) << name << ": " << round << " of " << rows << " rows round";
        }
    }
}

// The species page's command, as written, in a folder holding its style:
// every tree but the default look's broadleaves is lighter on its right than
// the same tree under the default light.
TEST(LightingProgramTest, TheSpeciesPagesCommandLightsTheTreesFromTheRight) {
    TempFolder folder;
    WriteFile(folder.File("lit-right.toml"), "light = [1.0, -1.0]\n");
    const std::vector<std::string> words = {"--headless", "--seed", "2026", "--species", "random", "--cell-size", "32",
                                            "--columns", "8", "--rows", "2", "--style", "lit-right.toml", "-o",
                                            "lit-right.png"};
    std::vector<std::string> command = {testing::kExe}, plain = {testing::kExe};
    command.insert(command.end(), words.begin(), words.end());
    for (const char* word : {"--headless", "--seed", "2026", "--species", "random", "--cell-size", "32", "--columns", "8",
                             "--rows", "2", "-o", "plain.png", "--atlas", "plain.json"}) {
        plain.push_back(word);
    }
    const std::string where = folder.Path();
    auto inFolder = [&] {
        if (chdir(where.c_str()) != 0) _exit(127);
    };
    ASSERT_EQ(RunProcess(command, inFolder).exitStatus, 0);
    ASSERT_EQ(RunProcess(plain, inFolder).exitStatus, 0);
    const DecodedImage lit = DecodePng(ReadFile(folder.File("lit-right.png")));
    const DecodedImage upperLeft = DecodePng(ReadFile(folder.File("plain.png")));
    ASSERT_EQ(lit.width, 256);
    ASSERT_EQ(lit.height, 64);
    const nlohmann::json atlas = nlohmann::json::parse(ReadFile(folder.File("plain.json")));
    std::int32_t trees = 0, lighterOnTheRight = 0;
    for (const Frame& frame : FramesOf(atlas)) {
        const auto& species = atlas["frames"][frame.name]["species"];
        if (species == "broadleaf") continue;
        // The mean of green over each half: lighter greens and barks are higher in it.
        auto rightOverLeft = [&](const DecodedImage& image) {
            double sums[2] = {}, counts[2] = {};
            for (int y = frame.y; y < frame.y + frame.h; ++y) {
                for (int x = frame.x; x < frame.x + frame.w; ++x) {
                    const std::uint32_t pixel = image.At(x, y);
                    if (Alpha(pixel) == 0) continue;
                    const int half = 2 * (x - frame.x) < frame.w ? 0 : 1;
                    sums[half] += static_cast<double>((pixel >> 8) & 0xFFu);
                    counts[half] += 1;
                }
            }
            return (counts[1] > 0 ? sums[1] / counts[1] : 0.0) - (counts[0] > 0 ? sums[0] / counts[0] : 0.0);
        };
        ++trees;
        if (rightOverLeft(lit) > rightOverLeft(upperLeft)) ++lighterOnTheRight;
    }
    EXPECT_GT(trees, 8);
    EXPECT_GE(lighterOnTheRight * 10, trees * 9) << lighterOnTheRight << " of " << trees;
}

// Where a frame's shadow pixels lie, in image pixels.
struct ShadowSpread {
    std::size_t pixels = 0;
    double meanX = 0;
    int lowestRow = -1;  // the bottom row holding shadow
    std::set<std::uint32_t> values;
};

ShadowSpread SpreadOf(const DecodedImage& shadow, const Frame& frame) {
    ShadowSpread spread;
    for (int y = frame.y; y < frame.y + frame.h; ++y) {
        for (int x = frame.x; x < frame.x + frame.w; ++x) {
            const std::uint32_t pixel = shadow.At(x, y);
            if (Alpha(pixel) == 0) continue;
            ++spread.pixels;
            spread.meanX += x + 0.5;
            spread.lowestRow = std::max(spread.lowestRow, y);
            spread.values.insert(pixel);
        }
    }
    if (spread.pixels > 0) spread.meanX /= static_cast<double>(spread.pixels);
    return spread;
}

// A sheet's shadow and what it should look like: its arguments (with a
// style file's text, or none), its pixel (black at the opacity), and +1 where
// it lies to the right of the anchor, -1 to the left.
struct ShadowCase {
    const char* label;
    const char* style;
    std::vector<std::string> args;
    std::uint32_t pixel;
    int away;

    // The arguments, with the style written into the folder.
    std::vector<std::string> Arguments(const TempFolder& folder) const {
        std::vector<std::string> all = args;
        if (style != nullptr) {
            testing::WriteFile(folder.File("style.toml"), style);
            all.insert(all.end(), {"--style", folder.File("style.toml")});
        }
        return all;
    }
};

// Each tree's shadow stands on its anchor and falls away from the style's
// light, in the style's opacity, within the tree's frame (the frames tile the
// sheet, so a shadow outside its frame lies in its neighbour's); in every
// frame of a sway too. The atlases name the layer.
TEST(LightingProgramTest, ShadowStandsOnTheAnchorAwayFromTheLight) {
    const ShadowCase cases[] = {
        {"default light, upper left", nullptr, {"--seed", "8", "--columns", "5", "--rows", "2"}, 0x59000000u, 1},
        {"light from the upper right, half dark", "light = [1.0, -1.0]\nshadow_opacity = 0.5\n",
         {"--seed", "8", "--columns", "5", "--rows", "2", "--look", "pixel", "--cell-size", "32"}, 0x80000000u, -1},
        {"swaying, laid out", nullptr,
         {"--seed", "2", "--columns", "3", "--rows", "1", "--frames", "3", "--margin", "2", "--spacing", "2"},
         0x59000000u, 1},
    };
    TempFolder folder;
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> args = c.Arguments(folder);
        const WrittenLayers w = RunWithLayers(folder, "s", args, false, true);
        ASSERT_EQ(w.shadow.width, w.sheet.width);
        ASSERT_EQ(w.shadow.height, w.sheet.height);
        EXPECT_EQ(w.atlas["meta"]["shadow"], "s_shadow.png");
        const std::vector<Frame> frames = FramesOf(w.atlas);
        std::size_t covered = 0;
        for (const Frame& frame : frames) {
            const ShadowSpread spread = SpreadOf(w.shadow, frame);
            ASSERT_GT(spread.pixels, 10u) << frame.name;
            covered += spread.pixels;
            EXPECT_EQ(spread.values, std::set<std::uint32_t>{c.pixel}) << frame.name;
            // It starts at the anchor: its lowest row is the one just above.
            EXPECT_LE(spread.lowestRow + 0.5, frame.anchorY) << frame.name;
            EXPECT_GE(spread.lowestRow + 2.5, frame.anchorY) << frame.name;
            EXPECT_GT((spread.meanX - frame.anchorX) * c.away, 1.0) << frame.name;
        }
        std::size_t all = 0;
        for (const std::uint32_t pixel : w.shadow.pixels) all += Alpha(pixel) != 0 ? 1 : 0;
        EXPECT_EQ(covered, all) << "shadow pixels outside every frame";
    }
}

// A baked shadow changes only transparent pixels of the sheet, into the
// shadow layer's pixels; every tree pixel stays as it was.
TEST(LightingProgramTest, BakedShadowLeavesEveryTreePixel) {
    TempFolder folder;
    const std::vector<std::string> args{"--seed", "31", "--columns", "4", "--rows", "2"};
    const WrittenLayers layered = RunWithLayers(folder, "layered", args, false, true);
    std::vector<std::string> bakedArgs = args;
    bakedArgs.insert(bakedArgs.end(), {"--shadow", "baked"});
    const WrittenLayers baked = RunWithLayers(folder, "baked", bakedArgs, true, false);
    ASSERT_EQ(baked.sheet.pixels.size(), layered.sheet.pixels.size());
    std::size_t changedTree = 0, wrongShadow = 0, shaded = 0;
    for (std::size_t i = 0; i < baked.sheet.pixels.size(); ++i) {
        const std::uint32_t before = layered.sheet.pixels[i];
        const std::uint32_t after = baked.sheet.pixels[i];
        if (Alpha(before) != 0) {
            if (after != before) ++changedTree;
            continue;
        }
        const std::uint32_t want = layered.shadow.pixels[i] != 0 ? layered.shadow.pixels[i] : before;
        if (after != want) ++wrongShadow;
        if (Alpha(after) != 0) ++shaded;
        // The normal map has the sheet's alpha, the shadow's too.
        if (Alpha(baked.normals.pixels[i]) != Alpha(after)) ++wrongShadow;
    }
    EXPECT_EQ(changedTree, 0u);
    EXPECT_EQ(wrongShadow, 0u);
    EXPECT_GT(shaded, 100u);
    EXPECT_EQ(baked.atlas["meta"]["shadowBaked"], true);
}

// A contact shadow stands each tree on the ground: it changes only
// transparent pixels, into black at the style's opacity, in a flattened band
// round the anchor's row (a few rows, wider than tall, about as wide as the
// tree), moved away from the light; in both looks, every species and sway
// frame. A style's contact_shadow asks for the same sheet, and --shadow FILE
// still writes only its layer.
TEST(LightingProgramTest, ContactShadowStandsEachTreeOnTheGround) {
    const ShadowCase cases[] = {
        {"default look", nullptr, {"--seed", "8", "--columns", "5", "--rows", "2"}, 0x59000000u, 1},
        {"pixel look, every species, swaying, light from the right",
         "light = [1.0, -1.0]\nshadow_opacity = 0.5\ncontact_shadow = false\n",
         {"--seed", "8", "--columns", "6", "--rows", "2", "--look", "pixel", "--cell-size", "32", "--species", "random",
          "--frames", "3"},
         0x80000000u, -1},
        {"pixel look at 16 px", "contact_shadow = false\n",
         {"--seed", "3", "--columns", "8", "--rows", "2", "--look", "pixel", "--cell-size", "16"},
         0x59000000u, 1},
    };
    TempFolder folder;
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> args = c.Arguments(folder);
        const WrittenLayers plain = RunWithLayers(folder, "plain", args, false, false);
        std::vector<std::string> contactArgs = args;
        contactArgs.insert(contactArgs.end(), {"--shadow", "contact"});
        const WrittenLayers contact = RunWithLayers(folder, "contact", contactArgs, false, false);
        ASSERT_EQ(contact.sheet.pixels.size(), plain.sheet.pixels.size());
        EXPECT_EQ(contact.atlas["meta"]["shadowBaked"], true);
        for (const Frame& frame : FramesOf(contact.atlas)) {
            std::size_t changedTree = 0, shaded = 0;
            int left = frame.x + frame.w, right = -1, top = frame.y + frame.h, bottom = -1, treeLeft = left, treeRight = -1;
            double meanX = 0.0;
            std::set<std::uint32_t> values;
            for (int y = frame.y; y < frame.y + frame.h; ++y) {
                for (int x = frame.x; x < frame.x + frame.w; ++x) {
                    const std::uint32_t before = plain.sheet.At(x, y), after = contact.sheet.At(x, y);
                    if (Alpha(before) != 0) {
                        changedTree += after != before ? 1 : 0;
                        treeLeft = std::min(treeLeft, x);
                        treeRight = std::max(treeRight, x);
                        continue;
                    }
                    if (Alpha(after) == 0) continue;
                    ++shaded;
                    values.insert(after);
                    meanX += x + 0.5;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
            EXPECT_EQ(changedTree, 0u) << frame.name;
            ASSERT_GT(shaded, 0u) << frame.name;
            EXPECT_EQ(values, std::set<std::uint32_t>{c.pixel}) << frame.name;
            // A few rows round the anchor's, far wider than tall, about as wide as the tree.
            EXPECT_LE(top + 0.5, frame.anchorY + 1.0) << frame.name;
            EXPECT_GE(bottom + 1.0, frame.anchorY) << frame.name;
            EXPECT_LE(frame.anchorY - top, frame.h / 8.0 + 1.0) << frame.name;
            // Where a tree stands on a narrow foot, the whole band shows beside it (under a bush, its ends).
            int footLeft = frame.x + frame.w, footRight = -1;
            for (int x = frame.x; x < frame.x + frame.w; ++x) {
                const int foot = static_cast<int>(std::ceil(frame.anchorY));
                if (Alpha(plain.sheet.At(x, foot)) == 0) continue;
                footLeft = std::min(footLeft, x), footRight = std::max(footRight, x);
            }
            if (3 * (footRight - footLeft + 1) < treeRight - treeLeft + 1) {
                EXPECT_GE(right - left + 1, 2 * (bottom - top + 1)) << frame.name;
                EXPECT_GE(2 * (right - left + 1), treeRight - treeLeft + 1) << frame.name;
            }
            EXPECT_GT((meanX / static_cast<double>(shaded) - frame.anchorX) * c.away, 0.0) << frame.name;
        }
    }
    // The pixel look's trees stand on it unasked, as the style's key asks;
    // the key's false takes it away, and --shadow FILE overrides it with its layer alone.
    testing::WriteFile(folder.File("contact.toml"), "contact_shadow = true\n");
    testing::WriteFile(folder.File("bare.toml"), "contact_shadow = false\n");
    const std::vector<std::string> args{"--seed", "4", "--columns", "4", "--rows", "1", "--look", "pixel"};
    std::vector<std::string> byStyle = args, byOption = args, layer = args, bare = args;
    byStyle.insert(byStyle.end(), {"--style", folder.File("contact.toml")});
    byOption.insert(byOption.end(), {"--shadow", "contact"});
    layer.insert(layer.end(), {"--style", folder.File("contact.toml")});
    bare.insert(bare.end(), {"--style", folder.File("bare.toml")});
    const WrittenLayers styled = RunWithLayers(folder, "styled", byStyle, false, false);
    const WrittenLayers asked = RunWithLayers(folder, "asked", byOption, false, false);
    const WrittenLayers layered = RunWithLayers(folder, "layered", layer, false, true);
    const WrittenLayers unasked = RunWithLayers(folder, "unasked", args, false, false);
    const WrittenLayers none = RunWithLayers(folder, "none", bare, false, false);
    EXPECT_EQ(styled.sheet.pixels, asked.sheet.pixels);
    EXPECT_EQ(unasked.sheet.pixels, asked.sheet.pixels);
    EXPECT_EQ(unasked.atlas["meta"]["shadowBaked"], true);
    EXPECT_NE(styled.sheet.pixels, none.sheet.pixels);
    EXPECT_NE(none.atlas["meta"]["shadowBaked"], true);
    EXPECT_EQ(layered.sheet.pixels, none.sheet.pixels);
    // The default look's trees stand on none unless asked.
    const std::vector<std::string> plainArgs{"--seed", "4", "--columns", "4", "--rows", "1"};
    std::vector<std::string> plainStyled = plainArgs;
    plainStyled.insert(plainStyled.end(), {"--style", folder.File("contact.toml")});
    EXPECT_NE(RunWithLayers(folder, "plain", plainArgs, false, false).atlas["meta"]["shadowBaked"], true);
    EXPECT_EQ(RunWithLayers(folder, "plainStyled", plainStyled, false, false).atlas["meta"]["shadowBaked"], true);
}

// The atlases name the layers as they name the image: JSON's meta, Tiled's
// tileset properties.
TEST(LightingProgramTest, AtlasesNameTheLayers) {
    TempFolder folder;
    const std::string stem = folder.File("t");
    const ProcessResult run = RunProcess({testing::kExe, "--headless", "--seed", "3", "--columns", "4", "--rows", "2",
                                          "-o", stem + ".png", "--atlas", stem + ".json", "--atlas", stem + ".tsx",
                                          "--atlas", stem + ".tsj", "--normal-map", stem + "_n.png",
                                          "--normal-convention", "directx", "--shadow", stem + "_s.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const nlohmann::json meta = nlohmann::json::parse(ReadFile(stem + ".json"))["meta"];
    EXPECT_EQ(meta["image"], "t.png");
    EXPECT_EQ(meta["normal_map"], "t_n.png");
    EXPECT_EQ(meta["normalConvention"], "directx");
    EXPECT_EQ(meta["shadow"], "t_s.png");
    const std::string tsx = ReadFile(stem + ".tsx");
    for (const char* property : {R"(<property name="normalMap" type="file" value="t_n.png"/>)",
                                 R"(<property name="normalConvention" value="directx"/>)",
                                 R"(<property name="shadow" type="file" value="t_s.png"/>)"}) {
        EXPECT_NE(tsx.find(property), std::string::npos) << property << " in\n" << tsx;
    }
    std::map<std::string, nlohmann::json> properties;
    const nlohmann::json tsj = nlohmann::json::parse(ReadFile(stem + ".tsj"));
    for (const auto& p : tsj["properties"]) properties[p["name"].get<std::string>()] = p;
    EXPECT_EQ(properties["normalMap"], (nlohmann::json{{"name", "normalMap"}, {"type", "file"}, {"value", "t_n.png"}}));
    EXPECT_EQ(properties["shadow"]["value"], "t_s.png");
}

// Layers are files beside the sheet: none at standard output or at the PNG
// itself, no convention without a map; refused before anything is written.
TEST(LightingProgramTest, LayerOptionsAreRefusedWhereTheyCannotBeWritten) {
    TempFolder folder;
    const std::string png = folder.File("t.png");
    const std::vector<std::vector<std::string>> refused{
        {"--normal-map", "-"},
        {"--shadow", "-"},
        {"--normal-map", png},
        {"--normal-map", folder.File("same.png"), "--shadow", folder.File("same.png")},
        {"--normal-convention", "directx"},
        {"--normal-map", folder.File("n.png"), "--normal-convention", "sideways"},
    };
    for (const std::vector<std::string>& extra : refused) {
        std::vector<std::string> args{testing::kExe, "--headless", "--columns", "2", "--rows", "1", "-o", png};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.exitStatus, 2) << extra.back() << ": " << run.standardError;
        EXPECT_TRUE(folder.Entries().empty()) << extra.back();
    }
}

}  // namespace
}  // namespace treesheet
