// --png-compression end to end: every compression of plain, bled, quantised
// and pixel-look sheets decodes through libpng and through ImageMagick to
// exactly the pixels of the default file, passes pngcheck, and a sheet of few
// colours becomes an indexed PNG of the fewest bits that hold its palette.
#include <gtest/gtest.h>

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

TEST(PngCompressionTest, EveryCompressionKeepsEveryPixelAndSheetsOfFewColoursGetAPalette) {
    TempFolder folder;
    // Palette files of sixteen and of three colours.
    WriteFile(folder.File("sixteen.hex"), "1a1c2c\n5d275d\nb13e53\nef7d57\nffcd75\na7f070\n38b764\n257179\n"
                                          "29366f\n3b5dc9\n41a6f6\n73eff7\nf4f4f4\n94b0c2\n566c86\n333c57\n");
    WriteFile(folder.File("three.hex"), "204020\n40a040\n80e080\n");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool fewColours;  // 256 or fewer: small and smallest write a palette
    };
    const std::vector<Case> cases = {
        {"plain", {}, false},
        {"bled", {"--margin", "1", "--spacing", "2", "--alpha-bleed"}, false},
        {"quantised", {"--quantize", folder.File("sixteen.hex")}, true},
        {"pixel", {"--look", "pixel", "--quantize", folder.File("three.hex")}, true},
    };
    for (const Case& c : cases) {
        // The fixed seed makes each run of a case draw the same sheet, so the compression is the
        // only thing that may change the file.
        std::vector<std::string> sheet = {kExe, "--headless", "--seed", "77", "--columns", "5", "--rows", "3",
                                          "--cell-size", "40"};
        sheet.insert(sheet.end(), c.options.begin(), c.options.end());
        // Each call copies the shared arguments before adding its own, so no compression leaks
        // into the next run. The case and compression in the file name keep the outputs apart in
        // the one folder.
        auto make = [&](const std::string& compression) {
            const std::string path = folder.File(std::string(c.name) + "-" + compression + ".png");
            std::vector<std::string> args = sheet;
            args.insert(args.end(), {"--png-compression", compression, "-o", path});
            const ProcessResult run = RunProcess(args);
            EXPECT_EQ(run.exitStatus, 0) << run.standardError;
            return path;
        };
        const std::string reference = make("default");
        const testing::DecodedImage expected = DecodePng(ReadFile(reference));
        // Without this stop, two files that both failed to decode would compare as equal below.
        ASSERT_GT(expected.width, 0);
        const std::string expectedRgba = ImageMagickRgba(reference);
        // The set holds whole 32-bit pixels, alpha included, so one colour at two opacities counts
        // twice, just as it would take two palette entries.
        const std::set<std::uint32_t> distinct(expected.pixels.begin(), expected.pixels.end());
        // This ties the table's flag to the picture really drawn. The palette expectations below
        // rest on the flag, so a changed sheet shows up here first.
        EXPECT_EQ(distinct.size() <= 256, c.fewColours) << distinct.size();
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
            // `fast` stays at full colour even for a sheet of few colours. Colour type 3 is
            // indexed and 6 is RGBA.
            const bool palette = c.fewColours && std::string(compression) != "fast";
            EXPECT_EQ(ColourType(bytes), palette ? 3 : 6);
            if (palette) {
                // The fewest bits that hold the palette: transparency is one more entry.
                const int bits = distinct.size() <= 2 ? 1 : distinct.size() <= 4 ? 2 : distinct.size() <= 16 ? 4 : 8;
                // Three colours and transparency make 4 entries, which fit in 2 bits; sixteen
                // colours and transparency make 17, one too many for 4 bits, so the depth rises to
                // 8.
                EXPECT_EQ(BitDepth(bytes), bits) << distinct.size() << " colours";
            }
            // `fast` makes no promise about size; the other two must be strictly smaller than the
            // default file.
            if (std::string(compression) != "fast") {
                EXPECT_LT(bytes.size(), ReadFile(reference).size());
            }
        }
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
