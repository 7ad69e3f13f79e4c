// Golden hashes of every kind of sheet the program writes: laid out, bled,
// swaying, quantised, each shipped style, picked trees, each blob shape and
// the animated preview. The program is run for real on small sheets with
// fixed seeds and the decoded pixels are hashed, so an unnoticed change of
// drawing, draw order, layout or encoding-side pixel work shows up here even
// where the exact rule tests do not look.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::DecodedImage;
using testing::DecodePng;
using testing::PixelHash;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;
using testing::kExe;

struct Golden {
    const char* name;
    std::vector<std::string> args;  // after --headless; {folder} stands for the test's folder
    int width, height;              // of the PNG
    std::uint64_t hash;             // of the PNG's decoded pixels
    std::uint64_t previewHash = 0;  // of the WebP preview's decoded frames, when one is asked for
};

// Taken from the sheets as the program made them when this table was written
// (the default sheet's value is the one its in-process regression test has
// always held). They must never change unless an issue says the pixels of
// that kind of sheet are to change.
const Golden kSheets[] = {
    {"default sheet",
     {"--seed", "1"},
     1024, 512, 0x19d30b4ac82063bcull},
    {"small sheet",
     {"--seed", "31", "--width", "256", "--height", "128"},
     256, 128, 0x62e065d44c7b648bull},
    // Below 32 px the trunk and its roots scale with the cell.
    {"small cells",
     {"--seed", "2026", "--columns", "8", "--rows", "2", "--cell-size", "20"},
     160, 40, 0xc386613d19cdac8cull},
    {"small cells swaying",
     {"--seed", "2026", "--columns", "4", "--rows", "1", "--cell-size", "24", "--frames", "3"},
     72, 96, 0xf09c54bbadab1ea4ull},
    {"pixel look",
     {"--seed", "5", "--columns", "6", "--rows", "2", "--cell-size", "32", "--look", "pixel"},
     192, 64, 0x2bcef2cf05eae866ull},
    {"pixel look at 16 px, swaying, laid out and bled",
     {"--seed", "9", "--columns", "4", "--rows", "2", "--cell-size", "16", "--look", "pixel", "--frames", "4",
      "--margin", "1", "--spacing", "2", "--alpha-bleed"},
     72, 144, 0xe8261c24b473308dull},
    {"laid out: margin, spacing, extrude",
     {"--seed", "31", "--width", "256", "--height", "128", "--margin", "2", "--spacing", "4", "--extrude", "1"},
     272, 136, 0xfcfd9d095196070bull},
    {"bled",
     {"--seed", "31", "--width", "256", "--height", "128", "--alpha-bleed"},
     256, 128, 0x20f5dc2d8ba0bf19ull},
    // Changed once on purpose: a cut frame's padding is now bled from its
    // frame's nearest opaque pixel, as the same frame on a page is (it took
    // the colour of the frame's last visible pixel before).
    {"laid out and bled, fractional cells cut by the edge",
     {"--seed", "7", "--width", "200", "--height", "130", "--cell-size", "40.5", "--margin", "3", "--spacing", "5",
      "--extrude", "2", "--alpha-bleed"},
     226, 181, 0xfcf7e143c7f48fe9ull},
    {"swaying frames",
     {"--seed", "12", "--columns", "3", "--rows", "2", "--frames", "4", "--sway", "6"},
     256, 384, 0xd83f65d04c9daae6ull},
    {"swaying frames laid out and bled",
     {"--seed", "12", "--columns", "2", "--rows", "1", "--cell-size", "48", "--frames", "3", "--margin", "1",
      "--spacing", "2", "--extrude", "1", "--alpha-bleed"},
     150, 100, 0x472963a566d975d7ull},
    {"quantised",
     {"--seed", "6", "--width", "192", "--height", "128", "--quantize", "{folder}/sweetie.hex"},
     192, 128, 0x5432a91822908b32ull},
    // Changed once on purpose: quantising now snaps the colour that bleeding
    // gives transparent pixels too (it left them unquantised before).
    {"quantised to a PNG strip, bled",
     {"--seed", "6", "--width", "192", "--height", "128", "--quantize", "{folder}/strip.png", "--alpha-bleed"},
     192, 128, 0x47026bd42c18533aull},
    {"crown palette from a file",
     {"--seed", "6", "--width", "192", "--height", "128", "--palette-file", "{folder}/night.gpl"},
     192, 128, 0x1c0e5fa024486dacull},
    {"style winter",
     {"--seed", "41", "--width", "256", "--height", "128", "--style", "winter"},
     256, 128, 0x5074c8a27d58be38ull},
    {"style cherry-blossom",
     {"--seed", "41", "--width", "256", "--height", "128", "--style", "cherry-blossom"},
     256, 128, 0x84b84160320fa4e2ull},
    {"style dry-summer",
     {"--seed", "41", "--width", "256", "--height", "128", "--style", "dry-summer"},
     256, 128, 0x839f6448717589c0ull},
    {"style dark-forest",
     {"--seed", "41", "--width", "256", "--height", "128", "--style", "dark-forest"},
     256, 128, 0x1618424eb85db3c8ull},
    {"picked trees",
     {"--width", "300", "--height", "150", "--cell-size", "40.5", "--trees", "9:7:3,8:0:0,9:2:1,4000000000:3:2",
      "--columns", "3"},
     120, 80, 0x9ba75e34daa0f17cull},
    {"picked trees swaying",
     {"--trees", "5:0:0,77:3:1,5:15:7", "--frames", "3", "--sway", "4"},
     192, 192, 0xd120afc5534c6b19ull},
    {"ellipse blobs",
     {"--seed", "3", "--width", "256", "--height", "128", "--blob-shape", "ellipse"},
     256, 128, 0x4f3f9622b3d6f929ull},
    {"tilted blobs",
     {"--seed", "3", "--width", "256", "--height", "128", "--blob-shape", "tilted"},
     256, 128, 0xf1f1ac280d216f1eull},
    {"pinned palette, layout and size",
     {"--seed", "3", "--width", "256", "--height", "128", "--palette", "autumn", "--layout", "cone", "--size-class",
      "4"},
     256, 128, 0x88f6d57eedff819bull},
    // Every species, each tree drawing its own: both looks at 16 and 32 px,
    // lit from the style's side, swaying.
    {"species at 16 px",
     {"--seed", "17", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "16"},
     192, 32, 0xb0f01c6832802f1bull},
    {"species at 16 px, pixel look",
     {"--seed", "17", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "16", "--look", "pixel"},
     192, 32, 0x2fe3c05c81933a05ull},
    {"species at 32 px",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32"},
     384, 64, 0xed265da6b2be0b97ull},
    {"species at 32 px, pixel look",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32", "--look", "pixel"},
     384, 64, 0x44ef89b258d6c6baull},
    {"species lit from the right",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32", "--style",
      "{folder}/lit-right.toml"},
     384, 64, 0x0b54a8fc175ce91bull},
    {"species lit from the right, pixel look",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32", "--style",
      "{folder}/lit-right.toml", "--look", "pixel"},
     384, 64, 0x5bca298bf1285fe0ull},
    {"species swaying",
     {"--seed", "4", "--species", "random", "--columns", "6", "--rows", "2", "--cell-size", "32", "--frames", "3"},
     96, 384, 0x49aa83c68ed9e1a8ull},
    {"species swaying, pixel look",
     {"--seed", "4", "--species", "random", "--columns", "6", "--rows", "2", "--cell-size", "32", "--frames", "3",
      "--look", "pixel"},
     96, 384, 0x53ac7c4d93813a05ull},
    {"species in a shipped style: snow on the conifers' tiers",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32", "--style", "winter"},
     384, 64, 0xd4d84c4faae05fd3ull},
    {"species in a shipped style, pixel look",
     {"--seed", "4", "--species", "random", "--columns", "12", "--rows", "2", "--cell-size", "32", "--style", "winter",
      "--look", "pixel"},
     384, 64, 0x1426a8758f2383b6ull},
    {"species at 64 px",
     {"--seed", "3", "--species", "random", "--columns", "8", "--rows", "2", "--cell-size", "64"},
     512, 128, 0xc145a277dc82fc6dull},
    {"species at 64 px, pixel look",
     {"--seed", "3", "--species", "random", "--columns", "8", "--rows", "2", "--cell-size", "64", "--look", "pixel"},
     512, 128, 0xf62c27ddfaa165d0ull},
    {"bushes at 12 px, pixel look: their berries",
     {"--seed", "1", "--species", "bush", "--columns", "8", "--rows", "2", "--cell-size", "12", "--look", "pixel"},
     96, 24, 0xf0bd7c08c86c95fdull},
    {"conifers at 64 px, pixel look: the edges of their tiers",
     {"--seed", "1", "--species", "conifer", "--columns", "6", "--rows", "4", "--cell-size", "64", "--look", "pixel"},
     384, 256, 0x5440788bad207b1dull},
    {"preview of one seed's sheet swaying",
     {"--seed", "12", "--columns", "3", "--rows", "2", "--frames", "4", "--fps", "10", "--preview", "{folder}/p.webp"},
     256, 384, 0x2da5d6fb8b74c8abull, 0xda2f95c73810ae7bull},
    {"preview of picked trees swaying, quantised",
     {"--trees", "5:0:0,77:3:1,5:15:7", "--frames", "3", "--sway", "4", "--quantize", "{folder}/sweetie.hex",
      "--preview", "{folder}/p.webp"},
     192, 192, 0xc1c68254cc40581dull, 0xefdc72bddd1874aeull},
};

std::vector<std::string> Expanded(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> out;
    for (std::string arg : args) {
        if (const std::size_t at = arg.find("{folder}"); at != std::string::npos) arg.replace(at, 8, folder);
        out.push_back(arg);
    }
    return out;
}

// The palettes and the style some sheets read, written the same way every time.
void WriteInputs(const TempFolder& folder) {
    WriteFile(folder.File("lit-right.toml"), "light = [1.0, -0.6]\n");
    WriteFile(folder.File("sweetie.hex"),
              "1a1c2c\n5d275d\nb13e53\nef7d57\nffcd75\na7f070\n38b764\n257179\n29366f\n3b5dc9\n41a6f6\n73eff7\n");
    WriteFile(folder.File("night.gpl"), "GIMP Palette\nName: night\n10 20 40\n30 60 50\n200 180 90\n90 120 60\n");
    WriteFile(folder.File("strip.png"), testing::PngStrip({0xFF204020u, 0xFF50A040u, 0xFFE0C060u, 0xFF703020u}));
}

// The lossless WebP preview decoded frame by frame: each frame's pixels
// hashed in turn, with the frame's delay.
std::uint64_t PreviewHash(const std::string& bytes) {
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return 0;
    options.color_mode = MODE_BGRA;  // 0xAARRGGBB words on little-endian
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return 0;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    std::vector<std::uint32_t> all;
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
        const auto* words = reinterpret_cast<const std::uint32_t*>(pixels);
        all.insert(all.end(), words, words + static_cast<std::size_t>(info.canvas_width) * info.canvas_height);
        all.push_back(static_cast<std::uint32_t>(timestamp));
    }
    WebPAnimDecoderDelete(decoder);
    return PixelHash(all);
}

TEST(GoldenSheetTest, EveryKindOfSheetKeepsItsPixels) {
    TempFolder folder;
    WriteInputs(folder);
    for (const Golden& sheet : kSheets) {
        SCOPED_TRACE(sheet.name);
        std::vector<std::string> args = {kExe, "--headless", "-o", folder.File("sheet.png")};
        for (const std::string& arg : Expanded(sheet.args, folder.Path())) args.push_back(arg);
        const ProcessResult run = RunProcess(args);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        const DecodedImage image = DecodePng(ReadFile(folder.File("sheet.png")));
        EXPECT_EQ(image.width, sheet.width);
        EXPECT_EQ(image.height, sheet.height);
        EXPECT_EQ(PixelHash(image.pixels), sheet.hash) << "0x" << std::hex << PixelHash(image.pixels) << "ull";
        if (sheet.previewHash != 0) {
            const std::uint64_t preview = PreviewHash(ReadFile(folder.File("p.webp")));
            EXPECT_EQ(preview, sheet.previewHash) << "0x" << std::hex << preview << "ull";
        }
    }
}

}  // namespace
}  // namespace treesheet
