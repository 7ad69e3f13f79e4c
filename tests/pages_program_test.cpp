// Sheets written as pages (--max-size), read back from the files the program
// writes: every frame of every page holds the pixels of the same frame in the
// sheet made without pages, colours and layers alike, on swaying, still (cut
// and fractional) and picked sheets with their layout; every page within the
// size; the files named by the page rule; refusals naming the option; one
// file that cannot be written leaving none written; a batch's pages the
// same as its sheets made alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::DecodedImage;
using testing::DecodePng;
using testing::kExe;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunHeadless;
using testing::RunProcess;
using testing::TempFolder;

// A frame's pixels in one image: where the atlas puts it.
struct FrameIn {
    const DecodedImage* image;
    int x, y, w, h;
};

// Each layer's images of a run, decoded once, by the name the atlas gives.
struct Images {
    std::string folder;
    std::map<std::string, DecodedImage> byName;
    const DecodedImage* Get(const std::string& name) {
        auto [at, added] = byName.try_emplace(name);
        if (added) at->second = DecodePng(ReadFile(folder + "/" + name));
        return &at->second;
    }
};

FrameIn Rect(const DecodedImage* image, const nlohmann::json& frame) {
    const auto& r = frame["frame"];
    return {image, r["x"], r["y"], r["w"], r["h"]};
}

// The frames (of layer "image", "normalMap" or "shadow") of a multi-atlas.
std::map<std::string, FrameIn> PagedFrames(const nlohmann::json& atlas, const char* layer, Images& images) {
    std::map<std::string, FrameIn> frames;
    for (const auto& texture : atlas["textures"]) {
        const DecodedImage* image = images.Get(texture[layer]);
        for (const auto& frame : texture["frames"]) frames.emplace(frame["filename"], Rect(image, frame));
    }
    return frames;
}

// The frames of a sheet's JSON hash, of the image meta names under key.
std::map<std::string, FrameIn> SheetFrames(const nlohmann::json& atlas, const char* key, Images& images) {
    std::map<std::string, FrameIn> frames;
    const DecodedImage* image = images.Get(atlas["meta"][key]);
    for (const auto& [name, frame] : atlas["frames"].items()) frames.emplace(name, Rect(image, frame));
    return frames;
}

// How many pixels of a paged frame differ from the sheet's frame: a frame
// cut by the sheet's edge is the paged frame's top-left part, the rest of
// which is transparent.
int Differing(const FrameIn& paged, const FrameIn& sheet) {
    int differing = 0;
    for (int y = 0; y < paged.h; ++y) {
        for (int x = 0; x < paged.w; ++x) {
            const std::uint32_t got = paged.image->At(paged.x + x, paged.y + y);
            if (x < sheet.w && y < sheet.h) {
                differing += got != sheet.image->At(sheet.x + x, sheet.y + y);
            } else {
                differing += (got >> 24) != 0;
            }
        }
    }
    return differing;
}

TEST(PagesProgramTest, EveryFrameOnItsPageIsTheSheetsFrame) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::int64_t maxSize;
        std::size_t pages;
    };
    TempFolder inputs;
    testing::WriteFile(inputs.File("three.hex"), "204020\n40a040\n80e080\n");
    const std::vector<Case> cases = {
        {"swaying, laid out, bled",
         {"--seed", "11", "--frames", "4", "--columns", "6", "--rows", "3", "--cell-size", "32", "--margin", "1",
          "--spacing", "2", "--extrude", "1", "--alpha-bleed"},
         160, 5},
        {"still, cells cut and fractional", {"--seed", "12", "--width", "300", "--height", "200", "--cell-size", "45.5"},
         128, 9},
        {"picked trees, pixel look", {"--trees", "3:1:1,4:2:0,5:0:1", "--look", "pixel"}, 128, 1},
        {"still, snapped to three colours, bled, palette PNGs",
         {"--seed", "13", "--columns", "6", "--rows", "4", "--cell-size", "32", "--quantize", inputs.File("three.hex"),
          "--alpha-bleed", "--png-compression", "small"},
         96, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto args = [&](const std::string& stem) {
            std::vector<std::string> all = c.args;
            all.insert(all.end(), {"-o", folder.File(stem + ".png"), "--atlas", folder.File(stem + ".json"),
                                   "--normal-map", folder.File(stem + "_n.png"), "--shadow", folder.File(stem + "_s.png")});
            return all;
        };
        const ProcessResult whole = RunHeadless(args("whole"));
        ASSERT_EQ(whole.exitStatus, 0) << whole.standardError;
        std::vector<std::string> pagedArgs = args("paged");
        pagedArgs.insert(pagedArgs.end(), {"--max-size", std::to_string(c.maxSize)});
        const ProcessResult paged = RunHeadless(pagedArgs);
        ASSERT_EQ(paged.exitStatus, 0) << paged.standardError;

        const auto sheetAtlas = nlohmann::json::parse(ReadFile(folder.File("whole.json")));
        const auto pagedAtlas = nlohmann::json::parse(ReadFile(folder.File("paged.json")));
        ASSERT_EQ(pagedAtlas["textures"].size(), c.pages);
        Images images{folder.Path(), {}};
        for (const auto& texture : pagedAtlas["textures"]) {
            const DecodedImage* page = images.Get(texture["image"]);
            EXPECT_LE(page->width, c.maxSize);
            EXPECT_LE(page->height, c.maxSize);
            EXPECT_EQ(page->width, texture["size"]["w"]);
            EXPECT_EQ(page->height, texture["size"]["h"]);
        }
        for (const auto& [layer, key] : {std::pair{"image", "image"}, std::pair{"normalMap", "normal_map"},
                                         std::pair{"shadow", "shadow"}}) {
            const auto pagedFrames = PagedFrames(pagedAtlas, layer, images);
            const auto sheetFrames = SheetFrames(sheetAtlas, key, images);
            ASSERT_EQ(pagedFrames.size(), sheetFrames.size()) << layer;
            for (const auto& [name, sheetFrame] : sheetFrames) {
                const auto found = pagedFrames.find(name);
                ASSERT_NE(found, pagedFrames.end()) << name;
                EXPECT_EQ(Differing(found->second, sheetFrame), 0) << layer << " " << name;
            }
        }
        // A tree's frames on one page: each animation's frames in one texture.
        if (pagedAtlas.contains("animations")) {
            std::map<std::string, std::size_t> pageOf;
            for (std::size_t k = 0; k < pagedAtlas["textures"].size(); ++k)
                for (const auto& frame : pagedAtlas["textures"][k]["frames"]) pageOf[frame["filename"]] = k;
            for (const auto& [tree, frames] : pagedAtlas["animations"].items())
                for (const auto& frame : frames) EXPECT_EQ(pageOf[frame], pageOf[frames[0]]) << tree;
        }
    }
}

// Whether every transparent pixel of a frame has the colour of one of that
// frame's opaque pixels (transparent black when it has none): bled from its
// own pixels, never from a neighbour's or from beyond the sheet.
bool BledFromItsOwnPixels(const FrameIn& frame) {
    std::set<std::uint32_t> own;
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const std::uint32_t pixel = frame.image->At(frame.x + x, frame.y + y);
            if (pixel >> 24 != 0) own.insert(pixel & 0xFFFFFFu);
        }
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const std::uint32_t pixel = frame.image->At(frame.x + x, frame.y + y);
            if (pixel >> 24 == 0 && (own.empty() ? pixel != 0 : own.count(pixel) == 0)) return false;
        }
    return true;
}

// A laid-out, bled sheet whose edge cuts cells: each frame, the cut ones
// too, is the same frame on a page pixel for pixel, the colours bled into
// its padding included, in the colours and the normal map alike, and
// every transparent pixel has a colour of its own frame.
TEST(PagesProgramTest, ACutFrameIsBledFromItsOwnPixelsOnPagesAndSheets) {
    const std::vector<std::vector<std::string>> sheets = {
        {"--seed", "3", "--width", "300", "--height", "100", "--cell-size", "48", "--margin", "2", "--spacing", "4",
         "--extrude", "2"},
        {"--seed", "7", "--width", "200", "--height", "130", "--cell-size", "40.5", "--margin", "3", "--spacing", "5",
         "--extrude", "2"},
        {"--seed", "21", "--width", "250", "--height", "90", "--cell-size", "32", "--spacing", "2", "--look", "pixel"},
    };
    for (const std::vector<std::string>& sheet : sheets) {
        SCOPED_TRACE(sheet[1]);
        TempFolder folder;
        for (const std::string stem : {"whole", "paged"}) {
            std::vector<std::string> args = sheet;
            args.insert(args.end(), {"--alpha-bleed", "-o", folder.File(stem + ".png"), "--atlas",
                                     folder.File(stem + ".json"), "--normal-map", folder.File(stem + "_n.png")});
            if (stem == "paged") args.insert(args.end(), {"--max-size", "128"});
            const ProcessResult run = RunHeadless(args);
            ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        }
        const auto sheetAtlas = nlohmann::json::parse(ReadFile(folder.File("whole.json")));
        const auto pagedAtlas = nlohmann::json::parse(ReadFile(folder.File("paged.json")));
        Images images{folder.Path(), {}};
        for (const auto& [layer, key] : {std::pair{"image", "image"}, std::pair{"normalMap", "normal_map"}}) {
            const auto pagedFrames = PagedFrames(pagedAtlas, layer, images);
            const auto sheetFrames = SheetFrames(sheetAtlas, key, images);
            ASSERT_EQ(pagedFrames.size(), sheetFrames.size()) << layer;
            for (const auto& [name, sheetFrame] : sheetFrames) {
                const FrameIn& pagedFrame = pagedFrames.at(name);
                ASSERT_EQ(sheetFrame.w, pagedFrame.w);
                EXPECT_EQ(Differing(pagedFrame, sheetFrame), 0) << layer << " " << name;
                EXPECT_TRUE(BledFromItsOwnPixels(sheetFrame)) << layer << " " << name << " on the sheet";
                EXPECT_TRUE(BledFromItsOwnPixels(pagedFrame)) << layer << " " << name << " on its page";
            }
        }
    }
}

TEST(PagesProgramTest, PagesAreNamedByTheRuleAndTheAtlasesLinkThem) {
    TempFolder folder;
    const std::vector<std::string> sheet = {"--seed", "3", "--frames", "2", "--columns", "4", "--rows", "2",
                                            "--max-size", "128"};
    std::vector<std::string> args = sheet;
    args.insert(args.end(), {"-o", folder.File("f.png"), "--atlas", folder.File("a.json"), "--atlas",
                             folder.File("t.tsx"), "--atlas", folder.File("l.atlas"), "--normal-map",
                             folder.File("n-{page}.png"), "-v"});
    const ProcessResult run = RunHeadless(args);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    // The verbose line names each kind's files in turn, the ones that stand
    // where a sheet of one image has its own before the pages' others.
    std::string wrote = "treesheet: wrote ";
    auto named = [&](const std::string& name) { wrote += folder.File(name) + " and "; };
    for (const char* name : {"f-0.png", "f-1.png", "f-2.png", "f-3.png", "a.json", "t-0.tsx", "l.atlas", "a-0.json",
                             "a-1.json", "a-2.json", "a-3.json", "t-1.tsx", "t-2.tsx", "t-3.tsx", "n-0.png", "n-1.png",
                             "n-2.png", "n-3.png"}) {
        named(name);
    }
    wrote.resize(wrote.size() - std::string(" and ").size());
    EXPECT_EQ(run.standardError.substr(0, wrote.size() + 4), wrote + " in ") << run.standardError;
    // Two trees of two 64 px frames to a 128 px page: four pages.
    EXPECT_EQ(testing::Sorted(folder.Entries()),
              testing::Sorted({"f-0.png", "f-1.png", "f-2.png", "f-3.png", "a.json", "a-0.json", "a-1.json", "a-2.json",
                               "a-3.json", "t-0.tsx", "t-1.tsx", "t-2.tsx", "t-3.tsx", "l.atlas", "n-0.png", "n-1.png",
                               "n-2.png", "n-3.png"}));
    for (int k = 0; k < 4; ++k) {
        const auto page = nlohmann::json::parse(ReadFile(folder.File("a-" + std::to_string(k) + ".json")));
        EXPECT_EQ(page["meta"]["image"], "f-" + std::to_string(k) + ".png");
        EXPECT_EQ(page["meta"]["normal_map"], "n-" + std::to_string(k) + ".png");
        std::vector<std::string> others;
        for (int other = 0; other < 4; ++other)
            if (other != k) others.push_back("a-" + std::to_string(other) + ".json");
        EXPECT_EQ(page["meta"]["related_multi_packs"], others);
        EXPECT_EQ(page["frames"].size(), 4u);
        EXPECT_NE(ReadFile(folder.File("t-" + std::to_string(k) + ".tsx")).find("source=\"f-" + std::to_string(k) + ".png\""),
                  std::string::npos);
    }
    const std::string libgdx = ReadFile(folder.File("l.atlas"));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(libgdx.find("\nf-" + std::to_string(k) + ".png\nsize: 128,128\n"), std::string::npos) << libgdx;
    }

    // A sheet that fits is written as without --max-size, byte for byte,
    // under its own name ({page} as 0).
    TempFolder plain, fits;
    args = {"--seed", "3", "--columns", "4", "--rows", "2", "-o", plain.File("s.png"), "--atlas", plain.File("s.json")};
    ASSERT_EQ(RunHeadless(args).exitStatus, 0);
    args = {"--seed", "3", "--columns", "4", "--rows", "2", "--max-size", "256", "-o", fits.File("s.png"),
            "--atlas", fits.File("s.json")};
    ASSERT_EQ(RunHeadless(args).exitStatus, 0);
    EXPECT_EQ(ReadFile(fits.File("s.png")), ReadFile(plain.File("s.png")));
    EXPECT_EQ(ReadFile(fits.File("s.json")), ReadFile(plain.File("s.json")));
    args = {"--seed", "3", "--columns", "4", "--rows", "2", "--max-size", "256", "-o", fits.File("p-{page}.png")};
    ASSERT_EQ(RunHeadless(args).exitStatus, 0);
    EXPECT_EQ(ReadFile(fits.File("p-0.png")), ReadFile(plain.File("s.png")));
    // Without --max-size, braces are part of the name, as they always were.
    args = {"--seed", "3", "--columns", "4", "--rows", "2", "-o", plain.File("q-{page}.png")};
    ASSERT_EQ(RunHeadless(args).exitStatus, 0);
    EXPECT_EQ(ReadFile(plain.File("q-{page}.png")), ReadFile(plain.File("s.png")));
}

// The JSON array describes one image, as the loaders of one texture read it
// (Phaser's Aseprite loader, Unity-style importers): a sheet of pages has
// one of each page, named by the page rule, listing that page's frames as
// the page's JSON hash does, in order, each tree's frames under its tag. A
// sheet that wraps into one page has the one file, named for page 0.
TEST(PagesProgramTest, TheJsonArrayIsAFileForEachPage) {
    struct Case {
        std::vector<std::string> sheet;
        int pages;
    };
    const Case cases[] = {
        {{"--seed", "3", "--frames", "2", "--columns", "4", "--rows", "2", "--max-size", "128"}, 4},
        {{"--seed", "4", "--columns", "16", "--rows", "1", "--max-size", "512"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        TempFolder folder;
        std::vector<std::string> args = c.sheet;
        args.insert(args.end(), {"-o", folder.File("f.png"), "--atlas", folder.File("a.json"), "--atlas-format",
                                 "json-array", "--atlas", folder.File("r.json")});
        const ProcessResult run = RunHeadless(args);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        struct stat info {};
        EXPECT_NE(stat(folder.File("r.json").c_str(), &info), 0) << "an array of no one page";
        for (int k = 0; k < c.pages; ++k) {
            const std::string page = std::to_string(k);
            SCOPED_TRACE("page " + page);
            const auto array = nlohmann::ordered_json::parse(ReadFile(folder.File("r-" + page + ".json")));
            const auto hash = nlohmann::ordered_json::parse(ReadFile(folder.File("a-" + page + ".json")));
            EXPECT_EQ(array["meta"]["image"], "f-" + page + ".png");
            EXPECT_EQ(array["meta"]["size"], hash["meta"]["size"]);
            ASSERT_EQ(array["frames"].size(), hash["frames"].size());
            std::size_t i = 0;
            std::set<std::string> trees;
            for (const auto& [name, frame] : hash["frames"].items()) {
                EXPECT_EQ(array["frames"][i]["frame"], frame["frame"]) << name;
                EXPECT_EQ(array["frames"][i]["pivot"], frame["pivot"]) << name;
                if (frame.contains("tree")) trees.insert(frame["tree"].get<std::string>());
                ++i;
            }
            // Swaying trees: a tag of each tree on this page; still ones: one over them all.
            std::set<std::string> tags;
            for (const auto& tag : array["meta"]["frameTags"]) tags.insert(tag["name"].get<std::string>());
            EXPECT_EQ(tags, trees.empty() ? std::set<std::string>{"trees"} : trees);
        }
    }
}

// KAPLAY's and melonJS's atlases describe one image too: one of each page,
// the KAPLAY atlas a sprite of each tree on the page cut where the page's
// JSON hash puts its frames, the melonJS one the page's frames listed.
TEST(PagesProgramTest, KaplayAndMelonJsAtlasesAreAFileForEachPage) {
    TempFolder folder;
    const ProcessResult run = RunHeadless({"--seed", "3", "--frames", "2", "--columns", "4", "--rows", "2",
                                           "--max-size", "128", "-o", folder.File("f.png"), "--atlas",
                                           folder.File("a.json"), "--atlas-format", "kaplay", "--atlas",
                                           folder.File("k.json"), "--atlas-format", "melonjs", "--atlas",
                                           folder.File("m.json")});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    for (int k = 0; k < 4; ++k) {
        const std::string page = std::to_string(k);
        SCOPED_TRACE("page " + page);
        const auto hash = nlohmann::ordered_json::parse(ReadFile(folder.File("a-" + page + ".json")));
        const auto kaplay = nlohmann::ordered_json::parse(ReadFile(folder.File("k-" + page + ".json")));
        const auto melon = nlohmann::ordered_json::parse(ReadFile(folder.File("m-" + page + ".json")));
        ASSERT_EQ(kaplay.size(), hash["animations"].size());
        for (const auto& [tree, names] : hash["animations"].items()) {
            const auto& sprite = kaplay.at(tree);
            ASSERT_EQ(sprite["frames"].size(), names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                const auto& rect = hash["frames"][names[i].get<std::string>()]["frame"];
                EXPECT_EQ(sprite["frames"][i]["x"].get<int>() + sprite["x"].get<int>(), rect["x"]) << tree;
                EXPECT_EQ(sprite["frames"][i]["y"].get<int>() + sprite["y"].get<int>(), rect["y"]) << tree;
            }
        }
        EXPECT_EQ(melon["meta"]["size"], hash["meta"]["size"]);
        ASSERT_EQ(melon["frames"].size(), hash["frames"].size());
        std::size_t i = 0;
        for (const auto& [name, frame] : hash["frames"].items()) {
            EXPECT_EQ(melon["frames"][i]["filename"], name);
            EXPECT_EQ(melon["frames"][i]["frame"], frame["frame"]) << name;
            ++i;
        }
    }
}

TEST(PagesProgramTest, RefusalsNameTheOption) {
    TempFolder folder;
    const std::string out = folder.File("x-{page}.png");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--max-size", "128", "-o", "-"}, "standard output takes only a sheet that fits without pages"},
        {{"--max-size", "512", "--interactive"}, "--max-size and --interactive"},  // run without --headless
        {{"--max-size", "128", "-o", out, "--atlas", folder.File("x-{page}.json")}, "without {page}"},
        {{"--max-size", "64", "--cell-size", "100", "-o", out}, "--max-size 64: a frame of 100 pixels"},
        {{"--max-size", "64", "--frames", "2", "-o", out}, "a tree's frames stay on one page"},
        {{"--max-size", "63", "-o", out}, "an integer from 64 to 16384"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), kExe);
        if (std::find(args.begin(), args.end(), "--interactive") == args.end()) args.push_back("--headless");
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.exitStatus, 2) << c.says;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
    }
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(PagesProgramTest, APageThatCannotBeWrittenLeavesNoFile) {
    TempFolder folder;
    // The second page's name is a folder: nothing is written, the first page
    // and the atlases neither.
    ASSERT_EQ(mkdir(folder.File("f-1.png").c_str(), 0755), 0);
    const ProcessResult run = RunHeadless({"--seed", "5", "--frames", "2", "--columns", "4", "--rows", "2", "--max-size",
                                   "128", "-o", folder.File("f-{page}.png"), "--atlas", folder.File("a.json")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("f-1.png"), std::string::npos) << run.standardError;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"f-1.png"});
}

TEST(PagesProgramTest, ABatchsPagesAreItsSheetsMadeAlone) {
    TempFolder folder;
    const std::vector<std::string> sheet = {"--frames", "2", "--columns", "3", "--rows", "2", "--max-size", "128"};
    std::vector<std::string> args = sheet;
    args.insert(args.end(), {"--count", "2", "--seed", "7", "-j", "2", "-o", folder.File("b-{seed}-{page}.png")});
    const ProcessResult batch = RunHeadless(args);
    ASSERT_EQ(batch.exitStatus, 0) << batch.standardError;
    args = sheet;
    args.insert(args.end(), {"--seed", "8", "-o", folder.File("alone.png")});
    ASSERT_EQ(RunHeadless(args).exitStatus, 0);
    // Six trees of two 64 px frames, two to a page.
    for (const char* page : {"0", "1", "2"}) {
        EXPECT_EQ(ReadFile(folder.File(std::string("b-8-") + page + ".png")),
                  ReadFile(folder.File(std::string("alone-") + page + ".png")));
    }
    EXPECT_EQ(folder.Entries().size(), 9u);
}

}  // namespace
}  // namespace treesheet
