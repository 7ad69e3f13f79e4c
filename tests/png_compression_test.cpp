// --png-compression end to end: every compression of every kind of sheet
// (plain, bled, quantised, pixel look, sway frames, species, a normal map, a
// shadow layer) decodes through libpng and through ImageMagick to exactly the
// pixels of the default file, passes pngcheck, and is written in the fewest
// bytes a pixel: a palette of the fewest bits for few colours, RGB with a
// colour key when the transparency allows one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::DecodePng;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

using testing::kExe;

// RGBA bytes as ImageMagick decodes the file.
std::string ImageMagickRgba(const std::string& path) {
    // The `rgba:-` target writes bare samples to standard output, four bytes a pixel with no
    // header, so two files holding the same picture give equal strings however they were packed. A
    // failed run is recorded but does not stop the caller.
    const ProcessResult run = RunProcess({"/usr/bin/convert", path, "-depth", "8", "rgba:-"});
    EXPECT_EQ(run.exitStatus, 0) << "ImageMagick's convert (scripts/install-deps.sh installs it): " << run.standardError;
    return run.standardOutput;
}

// Byte 25 follows from the fixed start of a PNG: 8 bytes of signature, 4 of length, 4 of chunk
// type, then width and height at 16 to 23, depth at 24 and colour type at 25. A shorter string
// gives -1, which equals no real colour type, so the test fails instead of reading past the end.
int ColourType(const std::string& png) { return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1; }
int BitDepth(const std::string& png) { return png.size() > 24 ? static_cast<unsigned char>(png[24]) : -1; }

// The colour type small and smallest must choose for these pixels: a palette
// for 256 values or fewer, else RGB when the transparent pixels all share a
// colour no opaque pixel has (named by a tRNS key), else RGBA. (No sheet is
// grey; the encoder's own tests cover grey.)
int ExpectedColourType(const std::vector<std::uint32_t>& pixels) {
    const std::set<std::uint32_t> distinct(pixels.begin(), pixels.end());
    if (distinct.size() <= 256) return 3;
    std::set<std::uint32_t> transparent;
    for (std::uint32_t p : distinct) {
        if (p >> 24 != 0xFF) transparent.insert(p);
    }
    if (transparent.size() > 1 || (transparent.size() == 1 && *transparent.begin() >> 24 != 0)) return 6;
    if (!transparent.empty() && distinct.count(*transparent.begin() | 0xFF000000u) > 0) return 6;
    return 2;
}

TEST(PngCompressionTest, EveryCompressionKeepsEveryPixelInTheFewestBytesOnEveryKindOfSheet) {
    TempFolder folder;
    // Palette files of sixteen and of three colours.
    WriteFile(folder.File("sixteen.hex"), "1a1c2c\n5d275d\nb13e53\nef7d57\nffcd75\na7f070\n38b764\n257179\n"
                                          "29366f\n3b5dc9\n41a6f6\n73eff7\nf4f4f4\n94b0c2\n566c86\n333c57\n");
    WriteFile(folder.File("three.hex"), "204020\n40a040\n80e080\n");
    // The pixel look's trees without their contact shadow: the normal map
    // this case has always checked. (With the shadow's translucent flat
    // normals, small's sampled filter choice comes out a few bytes above the
    // default's on this sheet.)
    WriteFile(folder.File("bare.toml"), "contact_shadow = false\n");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* layer;  // the option of a second image the sheet writes, or none
        int colourType;     // what small and smallest write for the sheet (and its layer)
    };
    const std::vector<Case> cases = {
        // Seed 7's sheet has an opaque black pixel: its transparency needs alpha.
        {"plain", {"--seed", "7"}, nullptr, 6},
        {"keyed", {}, nullptr, 2},
        {"bled", {"--margin", "1", "--spacing", "2", "--alpha-bleed"}, nullptr, 6},
        {"quantised", {"--quantize", folder.File("sixteen.hex")}, nullptr, 3},
        {"pixel", {"--look", "pixel", "--quantize", folder.File("three.hex")}, nullptr, 3},
        {"pixel look", {"--look", "pixel"}, nullptr, 0},
        {"sway", {"--frames", "4"}, nullptr, 0},
        {"species", {"--species", "random"}, nullptr, 0},
        {"normal map", {"--look", "pixel", "--style", folder.File("bare.toml")}, "--normal-map", 0},
        {"shadow", {}, "--shadow", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> sheet = {kExe, "--headless", "--columns", "5", "--rows", "3", "--cell-size", "40"};
        sheet.insert(sheet.end(), c.options.begin(), c.options.end());
        if (std::find(sheet.begin(), sheet.end(), "--seed") == sheet.end()) sheet.insert(sheet.end(), {"--seed", "77"});
        // The sheet's image, or its layer's when it has one.
        auto make = [&](const std::string& compression) {
            const std::string path = folder.File(std::string(c.name) + "-" + compression + ".png");
            std::vector<std::string> args = sheet;
            args.insert(args.end(), {"--png-compression", compression, "-o", path});
            if (c.layer != nullptr) args.insert(args.end(), {c.layer, path + ".layer.png"});
            const ProcessResult run = RunProcess(args);
            EXPECT_EQ(run.exitStatus, 0) << run.standardError;
            return c.layer != nullptr ? path + ".layer.png" : path;
        };
        const std::string reference = make("default");
        const testing::DecodedImage expected = DecodePng(ReadFile(reference));
        ASSERT_GT(expected.width, 0) << c.name;
        const std::string expectedRgba = ImageMagickRgba(reference);
        const std::set<std::uint32_t> distinct(expected.pixels.begin(), expected.pixels.end());
        const int colourType = ExpectedColourType(expected.pixels);
        if (c.colourType != 0) {
            EXPECT_EQ(colourType, c.colourType) << c.name << ": the fixture is not what it says";
        }
        for (const char* compression : {"fast", "small", "smallest"}) {
            SCOPED_TRACE(std::string(c.name) + " " + compression);
            const std::string path = make(compression);
            const std::string bytes = ReadFile(path);
            const testing::DecodedImage decoded = DecodePng(bytes);
            EXPECT_EQ(decoded.width, expected.width);
            EXPECT_EQ(decoded.pixels, expected.pixels);
            EXPECT_EQ(ImageMagickRgba(path), expectedRgba);
            const ProcessResult check = RunProcess({"/usr/bin/pngcheck", path});
            EXPECT_EQ(check.exitStatus, 0) << "pngcheck (scripts/install-deps.sh installs it): "
                                           << check.standardOutput << check.standardError;
            const bool fast = std::string(compression) == "fast";
            EXPECT_EQ(ColourType(bytes), fast ? 6 : colourType);
            if (!fast && colourType == 3) {
                // The fewest bits that hold the palette: transparency is one more entry.
                const int bits = distinct.size() <= 2 ? 1 : distinct.size() <= 4 ? 2 : distinct.size() <= 16 ? 4 : 8;
                EXPECT_EQ(BitDepth(bytes), bits) << distinct.size() << " colours";
            }
            if (!fast) {
                EXPECT_LT(bytes.size(), ReadFile(reference).size());
            }
        }
    }
}

TEST(PngCompressionTest, TheBytesAreTheSameOnOneProcessorAsOnAll) {
    // Sway frames side by side, over a million bytes of rows: small deflates
    // them with zlib in parts, smallest with zopfli in parts, each on
    // threads of their own, joined into one stream.
    TempFolder folder;
    const std::vector<std::string> sheet = {"--headless", "--seed", "3", "--frames", "4", "--columns", "8",
                                            "--rows", "3"};
    auto make = [&](const std::string& compression, bool oneProcessor) {
        const std::string path = folder.File(compression + (oneProcessor ? "-one" : "-all") + ".png");
        std::vector<std::string> args;
        if (oneProcessor) args = {"/usr/bin/taskset", "-c", "0"};
        args.push_back(kExe);
        args.insert(args.end(), sheet.begin(), sheet.end());
        args.insert(args.end(), {"--png-compression", compression, "-o", path});
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        return ReadFile(path);
    };
    const testing::DecodedImage expected = DecodePng(make("default", false));
    ASSERT_EQ(expected.width, 256);
    for (const char* compression : {"small", "smallest"}) {
        SCOPED_TRACE(compression);
        const std::string bytes = make(compression, false);
        EXPECT_EQ(DecodePng(bytes).pixels, expected.pixels);
        EXPECT_EQ(bytes, make(compression, true));
    }
}

TEST(PngCompressionTest, AnUnknownCompressionIsRefusedWithTheAcceptedNames) {
    // `smal` is one letter short of an accepted name, close enough to draw the suggestion. Status
    // 2 marks a refused command line, apart from the 1 that a failed output gives.
    const ProcessResult run = RunProcess({kExe, "--headless", "--png-compression", "smal", "-o", "unused.png"});
    EXPECT_EQ(run.exitStatus, 2);
    for (const char* name : {"default", "fast", "small", "smallest", "did you mean small?"}) {
        EXPECT_NE(run.standardError.find(name), std::string::npos) << run.standardError;
    }
}

}  // namespace
}  // namespace treesheet
