// Palette files: GIMP, hex and PNG strips read, malformed lines refused with
// their line; the band rule from darkest to brightest; and snapping a sheet
// to a palette in OKLab.
#include "input/palette_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "output/png_writer.h"
#include "sheet/streamed_sheet.h"
#include "raster/colour_quantizer.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::TempFolder;
using testing::WriteFile;

TEST(PaletteFileTest, ReadsEachKind) {
    TempFolder folder;
    WriteFile(folder.File("a.gpl"), "GIMP Palette\nName: Forest Night\nColumns: 4\n#\n  0   0   0\tblack\n"
                                    "255 128 1 orange\r\n\n 12 34 56\n");
    WriteFile(folder.File("b.HEX"), "ff8001\n#0c2238\n\n000000\n");
    // A PNG strip: three pixels, one transparent, one repeated colour.
    RgbaImage strip(4, 1);
    strip.pixels = {0xFFFF8001u, 0x00000000u, 0xFF0C2238u, 0xFFFF8001u};
    MemoryStream png;
    ASSERT_TRUE(WritePng(strip, 5, png));
    WriteFile(folder.File("c.png"), std::string(png.buffer.begin(), png.buffer.end()));
    // 16-bit samples become 8-bit ones as PNG scales them, v * 255 / 65535
    // rounded, with no gamma applied: (16000, 49279, 1000) is (62, 192, 4).
    // The file is written with a gAMA of 1, which a reader must not act on.
    const std::uint16_t deep[] = {16000, 49279, 1000, 65535, 65535, 0, 32896, 65535};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    ASSERT_TRUE(png_image_write_to_file(&image, folder.File("d.png").c_str(), 0, deep, 0, nullptr)) << image.message;

    struct Case {
        std::string file;
        std::string name;
        std::vector<Rgb> colours;
    };
    const Case cases[] = {
        {"a.gpl", "Forest Night", {{0, 0, 0}, {255, 128, 1}, {12, 34, 56}}},
        {"b.HEX", "b", {{255, 128, 1}, {12, 34, 56}, {0, 0, 0}}},
        {"c.png", "c", {{255, 128, 1}, {12, 34, 56}}},
        {"d.png", "d", {{62, 192, 4}, {255, 0, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PaletteColours colours;
        const Status problem = ReadPaletteFile(folder.File(c.file), colours);
        ASSERT_TRUE(problem.ok()) << problem.Message();
        EXPECT_EQ(colours.name, c.name);
        EXPECT_EQ(colours.colours, c.colours);
    }
}

TEST(PaletteFileTest, MalformedFilesNameTheirLine) {
    struct Case {
        PaletteFileKind kind;
        std::string text;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {PaletteFileKind::kGimp, "", {"p:1:", "GIMP Palette"}},
        {PaletteFileKind::kGimp, "Gimp palette\n1 2 3\n", {"p:1:", "not a GIMP palette"}},
        {PaletteFileKind::kGimp, "GIMP Palette\n1 2\n", {"p:2:", "bad colour line"}},
        {PaletteFileKind::kGimp, "GIMP Palette\n1 2 256 x\n", {"p:2:", "0 to 255"}},
        {PaletteFileKind::kGimp, "GIMP Palette\n# nothing\n", {"no colours"}},
        {PaletteFileKind::kHex, "ff0000\nff00\n", {"p:2:", "'ff00'", "RRGGBB"}},
        {PaletteFileKind::kHex, "gg0000\n", {"p:1:", "'gg0000'"}},
        {PaletteFileKind::kHex, "\n\n", {"no colours"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PaletteColours colours;
        const Status problem = ParsePaletteText(c.kind, c.text, "p", colours);
        ASSERT_FALSE(problem.ok());
        EXPECT_EQ(problem.Message().find('\n'), std::string::npos);
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(problem.Message().find(mention), std::string::npos)
                << "missing \"" << mention << "\" in: " << problem.Message();
        }
    }
    TempFolder folder;
    PaletteColours colours;
    EXPECT_NE(ReadPaletteFile(folder.File("p.txt"), colours).Message().find(".gpl"), std::string::npos);
    EXPECT_NE(ReadPaletteFile(folder.File("missing.gpl"), colours).Message().find("No such file"), std::string::npos);
    WriteFile(folder.File("clear.png"), "not a png");
    EXPECT_NE(ReadPaletteFile(folder.File("clear.png"), colours).Message().find("cannot read the PNG palette"),
              std::string::npos);
}

Rgb Grey(int level) { return {level, level, level}; }

std::vector<Rgb> Greys(std::initializer_list<int> levels) {
    std::vector<Rgb> greys;
    for (int level : levels) greys.push_back(Grey(level));
    return greys;
}

// 4096 colours are the most a palette holds, in either text form.
TEST(PaletteFileTest, TextPalettesHoldAtMost4096Colours) {
    for (PaletteFileKind kind : {PaletteFileKind::kGimp, PaletteFileKind::kHex}) {
        std::string most = kind == PaletteFileKind::kGimp ? "GIMP Palette\n" : "";
        for (int i = 0; i < 4096; ++i) {
            const int r = i >> 8, g = i & 0xFF, b = 7;
            char line[32];
            if (kind == PaletteFileKind::kGimp) {
                std::snprintf(line, sizeof line, "%d %d %d\n", r, g, b);
            } else {
                std::snprintf(line, sizeof line, "%02x%02x%02x\n", r, g, b);
            }
            most += line;
        }
        PaletteColours colours;
        const auto read = ParsePaletteText(kind, most, "p", colours);
        ASSERT_TRUE(read.ok()) << read.Message();
        EXPECT_EQ(colours.colours.size(), 4096u);
        PaletteColours over;
        const std::string oneMore = most + (kind == PaletteFileKind::kGimp ? "255 255 255\n" : "ffffff\n");
        const auto refused = ParsePaletteText(kind, oneMore, "p", over);
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.Message().find("more than 4096 colours"), std::string::npos) << refused.Message();
    }
}

// Darkest colours go to the lowest band, brightest to the top; each band
// takes the middle of its third, and with two or more colours in every third
// the next one up is an alternate for half of the blobs.
TEST(PaletteFileTest, ColoursBecomeBandsFromDarkToBright) {
    const Rgb black{0, 0, 0}, navy{10, 20, 60}, red{200, 30, 30}, green{60, 180, 60}, sky{150, 200, 250},
        white{255, 255, 255};
    struct Case {
        std::vector<Rgb> given;
        std::array<Rgb, 3> bands;
        bool alternate;
        std::array<Rgb, 3> alternates;
    };
    const Case cases[] = {
        {{white}, {white, white, white}, false, {}},
        {{white, black}, {black, black, white}, false, {}},
        {{sky, black, red}, {black, red, sky}, false, {}},
        {{white, green, red, black, sky, navy}, {black, red, sky}, true, {navy, green, white}},
        // Thirds of 2, 2 and 3 greys, and of 3 each: the middle of each third,
        // the one above it the alternate.
        {Greys({60, 0, 150, 30, 90, 180, 120}), {Grey(0), Grey(60), Grey(150)}, true, {Grey(30), Grey(90), Grey(180)}},
        {Greys({240, 0, 120, 30, 210, 60, 180, 90, 150}), {Grey(30), Grey(120), Grey(210)}, true,
         {Grey(60), Grey(150), Grey(240)}},
    };
    for (const Case& c : cases) {
        const Palette palette = PaletteFromColours({"p", c.given});
        EXPECT_EQ(palette.bands, c.bands) << c.given.size() << " colours";
        EXPECT_EQ(palette.hasAlternate, c.alternate);
        if (c.alternate) {
            EXPECT_EQ(palette.alternateBands, c.alternates);
            EXPECT_EQ(palette.alternateChance, 0.5);
        }
    }
}

// A quantised sheet: every opaque pixel is a palette colour, the nearest in
// OKLab; transparent pixels stay transparent.
TEST(PaletteFileTest, QuantizedSheetHoldsOnlyPaletteColours) {
    const std::vector<std::uint32_t> palette = {0x1A1C2Cu, 0x5D275Du, 0xB13E53u, 0xEF7D57u, 0xFFCD75u, 0xA7F070u,
                                                0x38B764u, 0x257179u, 0x29366Fu, 0x3B5DC9u, 0x41A6F6u, 0x73EFF7u};
    SheetSettings settings;
    settings.sheetWidth = 192;
    settings.sheetHeight = 128;
    RgbaImage painted;
    GenerateSheet(settings, 6, painted);
    MemoryStream png;
    std::vector<CellRecord> cells;
    ASSERT_TRUE(WriteSheetPng(settings, PlanSheet(settings, 6), SheetLayout(settings, {}, palette), 5, png, cells));
    const testing::DecodedImage written = testing::DecodePng(std::string(png.buffer.begin(), png.buffer.end()));
    ASSERT_EQ(written.width, 192);
    const std::set<std::uint32_t> allowed(palette.begin(), palette.end());
    std::size_t opaque = 0;
    for (std::size_t i = 0; i < written.pixels.size(); ++i) {
        const std::uint32_t before = painted.pixels[i];
        const std::uint32_t after = written.pixels[i];
        if (before == 0) {
            ASSERT_EQ(after, 0u);
            continue;
        }
        ++opaque;
        ASSERT_EQ(after >> 24, 0xFFu);
        ASSERT_TRUE(allowed.count(after & 0xFFFFFFu)) << std::hex << after;
        // The nearest in OKLab, found here by brute force.
        const auto lab = OkLab(before & 0xFFFFFFu);
        float best = std::numeric_limits<float>::infinity();
        for (std::uint32_t colour : palette) {
            const auto other = OkLab(colour);
            best = std::min(best, (lab[0] - other[0]) * (lab[0] - other[0]) + (lab[1] - other[1]) * (lab[1] - other[1]) +
                                      (lab[2] - other[2]) * (lab[2] - other[2]));
        }
        const auto chosen = OkLab(after & 0xFFFFFFu);
        const float distance = (lab[0] - chosen[0]) * (lab[0] - chosen[0]) + (lab[1] - chosen[1]) * (lab[1] - chosen[1]) +
                               (lab[2] - chosen[2]) * (lab[2] - chosen[2]);
        ASSERT_EQ(distance, best);
    }
    EXPECT_GT(opaque, 5000u);
    // OKLab's lightness of white is 1 and of black 0.
    EXPECT_NEAR(OkLab(0xFFFFFFu)[0], 1.0f, 1e-3f);
    EXPECT_NEAR(OkLab(0x000000u)[0], 0.0f, 1e-6f);
}

// With bleeding, transparent pixels carry a colour that filtering shows: it
// is snapped to the palette too, in the frames, the gutters and the margin.
TEST(PaletteFileTest, QuantizedBledSheetHoldsOnlyPaletteColoursEvenWhereTransparent) {
    const std::vector<std::uint32_t> palette = {0x1A1C2Cu, 0x38B764u, 0xA7F070u, 0xEF7D57u};
    SheetSettings settings;
    settings.sheetWidth = 128;
    settings.sheetHeight = 64;
    for (const bool laidOut : {false, true}) {
        LayoutOptions options;
        options.alphaBleed = true;
        if (laidOut) {
            options.regrid = true;
            options.margin = 2;
            options.spacing = 2;
            options.extrude = 1;
        }
        MemoryStream png;
        std::vector<CellRecord> cells;
        ASSERT_TRUE(WriteSheetPng(settings, PlanSheet(settings, 9), SheetLayout(settings, options, palette), 5, png,
                                  cells));
        const testing::DecodedImage written = testing::DecodePng(std::string(png.buffer.begin(), png.buffer.end()));
        ASSERT_GT(written.width, 0);
        const std::set<std::uint32_t> allowed(palette.begin(), palette.end());
        std::size_t transparent = 0;
        for (std::uint32_t pixel : written.pixels) {
            if (pixel >> 24 == 0) ++transparent;
            ASSERT_TRUE(allowed.count(pixel & 0xFFFFFFu)) << std::hex << pixel << (laidOut ? " laid out" : "");
        }
        EXPECT_GT(transparent, 1000u);
    }
}

// PNG strips read from their bytes: each opaque colour once, the colour limit
// at its edge, images too big to be strips and broken or unreadable files,
// each refused in one line naming the file.
TEST(PaletteFileTest, PngStripsAndTheirLimits) {
    // 4096 distinct colours are the most a palette holds; one more is refused.
    std::vector<std::uint32_t> many;
    for (std::uint32_t i = 0; i <= 4096; ++i) many.push_back(0xFF000000u | (i * 40503u & 0xFFFFFFu));
    PaletteColours most;
    const std::vector<std::uint32_t> allowed(many.begin(), many.end() - 1);
    const auto read = ParsePalettePng(testing::PngStrip(allowed), "most.png", most);
    ASSERT_TRUE(read.ok()) << read.Message();
    ASSERT_EQ(most.colours.size(), 4096u);
    EXPECT_EQ(most.colours.back(), (Rgb{static_cast<int>(allowed.back() >> 16 & 0xFF),
                                        static_cast<int>(allowed.back() >> 8 & 0xFF),
                                        static_cast<int>(allowed.back() & 0xFF)}));
    struct Case {
        std::string name;
        std::string bytes;
        std::string mention;
    };
    const std::string strip = testing::PngStrip({0xFF102030u, 0xFF405060u});
    const Case cases[] = {
        {"many.png", testing::PngStrip(many), "many.png: more than 4096 colours"},
        {"wide.png", testing::PngStrip(std::vector<std::uint32_t>(65537, 0xFF102030u)),
         "65537 x 1 image is no palette strip"},
        {"clear.png", testing::PngStrip({0x00102030u, 0x00000000u}), "clear.png: no opaque pixel"},
        {"cut.png", strip.substr(0, strip.size() - 20), "cut.png: cannot read the PNG palette"},
        {"empty.png", "", "empty.png: cannot read the PNG palette"},
        // A text chunk claiming 1.8 GB in a file of a few dozen bytes.
        {"claims.png", strip.substr(0, 33) + std::string("\x6F\x00\x00\x00tEXtkey", 11) + strip.substr(33),
         "claims.png: cannot read the PNG palette: a chunk runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteColours colours;
        const auto problem = ParsePalettePng(c.bytes, c.name, colours);
        ASSERT_FALSE(problem.ok());
        EXPECT_NE(problem.Message().find(c.mention), std::string::npos) << problem.Message();
        EXPECT_EQ(problem.Message().find('\n'), std::string::npos) << problem.Message();
    }

    // Read as a file: a folder is no palette, and a file larger than any
    // palette is refused without being read whole (sparse: 3 GB cost nothing).
    TempFolder folder;
    std::filesystem::create_directory(folder.File("d.png"));
    WriteFile(folder.File("big.png"), "");
    std::filesystem::resize_file(folder.File("big.png"), std::uintmax_t{3} << 30);
    PaletteColours colours;
    EXPECT_NE(ReadPaletteFile(folder.File("d.png"), colours).Message().find("cannot read the palette file: Is a directory"),
              std::string::npos);
    EXPECT_NE(ReadPaletteFile(folder.File("big.png"), colours).Message().find("larger than a palette file can be (16 MB)"),
              std::string::npos);
}

}  // namespace
}  // namespace treesheet
