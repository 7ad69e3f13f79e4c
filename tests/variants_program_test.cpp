// A tree's variants (--variants) read back from the files the program
// writes: the list read and refused as the help says; each tree's row of
// states named in every atlas format; and every variant's pixels (colours
// and normal map) the same whether made in a row of all of them, alone, one
// sheet per variant ({variant}), picked (--trees), paged (--max-size) or in
// a batch. The states' looks are another file's concern.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstring>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "generator/tree_variant.h"
#include "tests/test_support.h"

namespace treesheet {
namespace variants_program_test {

using testing::DecodedImage;
using testing::DecodePng;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunHeadless;
using testing::RunProcess;
using testing::TempFolder;

ParsedCommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "treesheet");
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> StateNames(const std::vector<TreeState>& states) {
    std::vector<std::string> names;
    for (const TreeState state : states) names.emplace_back(VariantFor(state).name);
    return names;
}

TEST(VariantsCommandLineTest, ListsAreReadInTheTablesOrderOnceEach) {
    const struct {
        std::string list;
        std::vector<std::string> states;
    } cases[] = {
        {"winter", {"winter"}},
        {"fall,hit, winter", {"winter", "hit", "fall"}},
        {"seasons,summer", {"spring", "summer", "autumn", "winter"}},
        {"growth,stump,felled", {"sapling", "young", "grown", "stump", "felled"}},
        {"all", {"spring", "summer", "autumn", "winter", "sapling", "young", "grown", "stump", "felled", "hit",
                 "fall"}},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = Parse({"--headless", "--variants", c.list});
        ASSERT_TRUE(parsed.run) << c.list << ": " << parsed.errorLine;
        EXPECT_EQ(StateNames(parsed.options.variants), c.states) << c.list;
        EXPECT_FALSE(parsed.options.splitByVariant);
    }
    // The line that makes the sheet again names the same states.
    const ParsedCommandLine parsed = Parse({"--headless", "--variants", "fall,seasons", "--seed", "3"});
    ASSERT_TRUE(parsed.run);
    const std::string again = ReproducingArguments(parsed.options, 3);
    EXPECT_NE(again.find(" --variants spring,summer,autumn,winter,fall"), std::string::npos) << again;
    EXPECT_TRUE(Parse({"--headless", "--variants", "fall,seasons", "--seed", "3"}).options ==
                Parse({"--headless", "--variants", "spring,summer,autumn,winter,fall", "--seed", "3"}).options);
}

TEST(VariantsCommandLineTest, RefusalsSayWhatIsAccepted) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> said;
    } cases[] = {
        {{"--variants", "wintr"}, {"no variant is named 'wintr'", "accepted: a comma list of spring", "did you mean winter?"}},
        {{"--variants", "winter,,fall"}, {"an empty name in the list"}},
        {{"--variants", ""}, {"--variants"}},
        {{"--variants", "winter", "--sway", "1"}, {"--sway needs --frames"}},
        {{"--preview", "p.gif"}, {"--preview needs --frames N", "or --variants"}},
        {{"--variants", "seasons", "-o", "t-{variant}.png", "--atlas", "t.json"},
         {"{variant} writes a sheet for each variant, but --atlas 't.json' names one file for all of them"}},
        {{"--variants", "seasons", "-o", "t.png", "--normal-map", "n-{variant}.png"},
         {"but --output 't.png' names one file"}},
        {{"--variants", "hit", "--trees", "1:0:0,2:1:1", "--columns", "2"},
         {"--columns and --rows with --trees and --variants"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"--headless"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const ParsedCommandLine parsed = Parse(words);
        ASSERT_FALSE(parsed.run) << c.words.front() << " " << c.words.back();
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kBadCommandLine) << parsed.errorLine;
        for (const std::string& said : c.said) EXPECT_NE(parsed.errorLine.find(said), std::string::npos) << parsed.errorLine;
    }
    // Both looks paint the variants.
    EXPECT_TRUE(Parse({"--headless", "--variants", "all", "--look", "pixel"}).run);
    // With --variants, --fps and --preview need no --frames; {variant} in
    // every name splits the sheet; without --variants it is a name as always.
    EXPECT_TRUE(Parse({"--headless", "--variants", "fall", "--fps", "12", "--preview", "p.gif"}).run);
    const ParsedCommandLine split =
        Parse({"--headless", "--variants", "hit", "-o", "t-{variant}.png", "--atlas", "t-{variant}.json"});
    ASSERT_TRUE(split.run) << split.errorLine;
    EXPECT_TRUE(split.options.splitByVariant);
    const ParsedCommandLine literal = Parse({"--headless", "-o", "t-{variant}.png"});
    ASSERT_TRUE(literal.run);
    EXPECT_FALSE(literal.options.splitByVariant);
    EXPECT_EQ(literal.options.outputPath, "t-{variant}.png");
}

// The frames of a run, by name: each its square of colours and of normals.
struct Frame {
    std::vector<std::uint32_t> colours, normals;
    nlohmann::json entry;
};
using Frames = std::map<std::string, Frame>;

std::vector<std::uint32_t> Cut(const DecodedImage& image, const nlohmann::json& rect) {
    std::vector<std::uint32_t> pixels;
    const int x = rect["x"], y = rect["y"], w = rect["w"], h = rect["h"];
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            pixels.push_back(image.pixels[static_cast<std::size_t>(row) * image.width + column]);
        }
    }
    return pixels;
}

// Reads a JSON hash atlas (one image, or each page's) and its images.
void ReadFrames(const std::string& folder, const std::string& atlasName, Frames& frames) {
    const nlohmann::json atlas = nlohmann::json::parse(ReadFile(folder + "/" + atlasName));
    // The normal map's squares too, when the atlas names one.
    auto add = [&](const nlohmann::json& listed, const std::string& image, const nlohmann::json& normalMap) {
        const DecodedImage colours = DecodePng(ReadFile(folder + "/" + image));
        const DecodedImage normals =
            normalMap.is_string() ? DecodePng(ReadFile(folder + "/" + normalMap.get<std::string>())) : DecodedImage{};
        for (auto it = listed.begin(); it != listed.end(); ++it) {
            const nlohmann::json& frame = listed.is_array() ? *it : it.value();
            const std::string name = listed.is_array() ? frame["filename"].get<std::string>() : it.key();
            frames[name] = {Cut(colours, frame["frame"]),
                            normalMap.is_string() ? Cut(normals, frame["frame"]) : std::vector<std::uint32_t>{}, frame};
        }
    };
    if (atlas.contains("textures")) {
        for (const nlohmann::json& page : atlas["textures"]) add(page["frames"], page["image"], page.value("normalMap", nlohmann::json()));
    } else {
        add(atlas["frames"], atlas["meta"]["image"], atlas["meta"].value("normal_map", nlohmann::json()));
    }
}

class VariantsProgramTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string Path(const std::string& name) const { return folder.File(name); }
    // The sheet's options: 3 x 2 trees of every species (its size in
    // pixels, as --columns counts squares with --trees), laid out again
    // with gutters, bled and snapped to a palette, so that every frame's
    // square is its own.
    std::vector<std::string> Sheet(std::vector<std::string> more) const {
        testing::WriteFile(Path("snap.hex"), "1f3d1a\n2e5a26\n58a046\n9bc25b\n5c4033\n8b6b4a\nf0f0f0\nd9a441\n");
        std::vector<std::string> args = {"--width", "96", "--height", "64", "--cell-size", "32", "--species", "random",
                                         "--margin", "1", "--spacing", "2", "--extrude", "1", "--alpha-bleed",
                                         "--quantize", Path("snap.hex")};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    void Run(const std::vector<std::string>& args) {
        const ProcessResult run = RunHeadless(args);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    }
};

// Each tree's row: its states in the table's order, a hit's and a fall's
// frames numbered, the leafy states' sway frames numbered too.
TEST_F(VariantsProgramTest, EveryVariantIsTheSameWhereverItIsMade) {
    const std::string seed = "31";
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", seed, "--variants", "all", "-o", Path("row.png"), "--atlas",
                                       Path("row.json"), "--normal-map", Path("row-n.png")})));
    Frames row;
    ReadFrames(folder.Path(), "row.json", row);
    ASSERT_EQ(row.size(), 6u * (9 + 4 + 6));
    // Tree k's frames lie in grid row k, left to right in the row's order.
    const std::vector<std::string> rowNames = [&] {
        std::map<int, std::string> byX;
        for (const auto& [name, frame] : row) {
            if (!name.starts_with("tree_004/")) continue;
            EXPECT_EQ(frame.entry["frame"]["y"], row.at("tree_004/spring").entry["frame"]["y"]) << name;
            byX[frame.entry["frame"]["x"]] = name;
        }
        std::vector<std::string> names;
        for (const auto& [x, name] : byX) names.push_back(name);
        return names;
    }();
    EXPECT_EQ(rowNames, (std::vector<std::string>{
                            "tree_004/spring", "tree_004/summer", "tree_004/autumn", "tree_004/winter",
                            "tree_004/sapling", "tree_004/young", "tree_004/grown", "tree_004/stump",
                            "tree_004/felled", "tree_004/hit/0", "tree_004/hit/1", "tree_004/hit/2", "tree_004/hit/3",
                            "tree_004/fall/0", "tree_004/fall/1", "tree_004/fall/2", "tree_004/fall/3",
                            "tree_004/fall/4", "tree_004/fall/5"}));
    EXPECT_EQ(row.at("tree_004/fall/2").entry["variant"], "fall");
    EXPECT_EQ(row.at("tree_004/fall/2").entry["animationFrame"], 2);
    EXPECT_EQ(row.at("tree_004/fall/2").entry["tree"], "tree_004");

    // The summer and grown trees are the tree of the sheet without variants.
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--trees", seed + ":1:1", "-o", Path("still.png"), "--atlas",
                                       Path("still.json"), "--normal-map", Path("still-n.png")})));
    Frames still;
    ReadFrames(folder.Path(), "still.json", still);
    ASSERT_EQ(still.size(), 1u);
    for (const char* state : {"tree_004/summer", "tree_004/grown"}) {
        EXPECT_EQ(row.at(state).colours, still.begin()->second.colours) << state;
        EXPECT_EQ(row.at(state).normals, still.begin()->second.normals) << state;
    }

    // Every variant alone, one sheet each.
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", seed, "--variants", "all", "-o", Path("one-{variant}.png"),
                                       "--atlas", Path("one-{variant}.json"), "--normal-map",
                                       Path("one-{variant}-n.png")})));
    std::size_t compared = 0;
    for (const VariantEntry& entry : VariantTable()) {
        Frames alone;
        ReadFrames(folder.Path(), "one-" + std::string(entry.name) + ".json", alone);
        EXPECT_EQ(alone.size(), 6u * static_cast<std::size_t>(entry.frames)) << entry.name;
        for (const auto& [name, frame] : alone) {
            ASSERT_TRUE(row.contains(name)) << name;
            EXPECT_EQ(frame.colours, row.at(name).colours) << name << " alone";
            EXPECT_EQ(frame.normals, row.at(name).normals) << name << " alone";
            ++compared;
        }
    }
    EXPECT_EQ(compared, row.size());

    // Picked in another order, beside a tree of another seed: tree k of
    // the list is the source sheet's tree at its cell.
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--trees", "7:0:0," + seed + ":1:1," + seed + ":2:0", "--variants", "all",
                                       "-o", Path("picked.png"), "--atlas", Path("picked.json"), "--normal-map",
                                       Path("picked-n.png")})));
    Frames picked;
    ReadFrames(folder.Path(), "picked.json", picked);
    for (const auto& [from, to] : {std::pair{"tree_001/", "tree_004/"}, std::pair{"tree_002/", "tree_002/"}}) {
        for (const std::string& name : rowNames) {
            const std::string pickedName = from + name.substr(9);
            const std::string rowName = to + name.substr(9);
            EXPECT_EQ(picked.at(pickedName).colours, row.at(rowName).colours) << pickedName;
            EXPECT_EQ(picked.at(pickedName).normals, row.at(rowName).normals) << pickedName;
        }
    }

    // Paged: 8 frames to a row and 8 rows to a page of 300 pixels hold
    // three trees of 19 frames, a tree's frames never on two pages.
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", seed, "--variants", "all", "--max-size", "300", "-o",
                                       Path("paged-{page}.png"), "--atlas", Path("paged.json"), "--normal-map",
                                       Path("paged-n-{page}.png")})));
    Frames paged;
    ReadFrames(folder.Path(), "paged.json", paged);
    ASSERT_EQ(paged.size(), row.size());
    const nlohmann::json pages = nlohmann::json::parse(ReadFile(Path("paged.json")));
    EXPECT_EQ(pages["textures"].size(), 2u);
    for (const auto& [name, frame] : paged) {
        EXPECT_EQ(frame.colours, row.at(name).colours) << name << " paged";
        EXPECT_EQ(frame.normals, row.at(name).normals) << name << " paged";
    }

    // The second sheet of a batch.
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", "30", "--count", "2", "--variants", "all", "-o",
                                       Path("batch-{seed}.png"), "--atlas", Path("batch-{seed}.json"),
                                       "--normal-map", Path("batch-n-{seed}.png")})));
    Frames batched;
    ReadFrames(folder.Path(), "batch-31.json", batched);
    ASSERT_EQ(batched.size(), row.size());
    for (const auto& [name, frame] : batched) {
        EXPECT_EQ(frame.colours, row.at(name).colours) << name << " batched";
        EXPECT_EQ(frame.normals, row.at(name).normals) << name << " batched";
    }
}

// With --frames, each leafy state sways in that many frames, frame 0 the
// still state; the hit and the fall keep their own frames.
TEST_F(VariantsProgramTest, FramesSwayEachLeafyStateFromItsStillFrame) {
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", "9", "--variants", "winter,stump,hit", "-o", Path("still.png"),
                                       "--atlas", Path("still.json"), "--normal-map", Path("still-n.png")})));
    ASSERT_NO_FATAL_FAILURE(Run(Sheet({"--seed", "9", "--variants", "winter,stump,hit", "--frames", "3", "--sway",
                                       "3", "-o", Path("sway.png"), "--atlas", Path("sway.json"), "--normal-map",
                                       Path("sway-n.png")})));
    Frames still, sway;
    ReadFrames(folder.Path(), "still.json", still);
    ReadFrames(folder.Path(), "sway.json", sway);
    EXPECT_EQ(still.size(), 6u * (1 + 1 + 4));
    EXPECT_EQ(sway.size(), 6u * (3 + 1 + 4));
    for (int tree = 0; tree < 6; ++tree) {
        const std::string name = "tree_00" + std::to_string(tree);
        EXPECT_EQ(sway.at(name + "/winter/0").colours, still.at(name + "/winter").colours) << name;
        EXPECT_EQ(sway.at(name + "/stump").colours, still.at(name + "/stump").colours) << name;
        for (int f = 0; f < 4; ++f) {
            const std::string hit = name + "/hit/" + std::to_string(f);
            EXPECT_EQ(sway.at(hit).colours, still.at(hit).colours) << hit;
        }
        EXPECT_FALSE(sway.contains(name + "/stump/1"));
    }
    // Some crown moves between the sway frames.
    bool moved = false;
    for (int tree = 0; tree < 6; ++tree) {
        const std::string name = "tree_00" + std::to_string(tree);
        moved = moved || sway.at(name + "/winter/1").colours != sway.at(name + "/winter/0").colours;
    }
    EXPECT_TRUE(moved);
}

// Every format names each tree's states and plays its animations: the hit
// and the fall once, every other state looping.
TEST_F(VariantsProgramTest, EveryAtlasFormatNamesTheStates) {
    std::vector<std::string> args = {"--seed", "5", "--columns", "2", "--rows", "1", "--cell-size", "32",
                                     "--variants", "winter,hit,fall", "--fps", "10", "-o", Path("v.png")};
    for (const auto& [format, name] : std::vector<std::pair<std::string, std::string>>{
             {"json", "v.json"}, {"json-array", "v-array.json"}, {"tsx", "v.tsx"}, {"tsj", "v.tsj"},
             {"godot", "v.tres"}, {"godot3", "v3.tres"}, {"libgdx", "v.atlas"}, {"kaplay", "v-kaplay.json"},
             {"melonjs", "v-melon.json"}}) {
        args.insert(args.end(), {"--atlas-format", format, "--atlas", Path(name)});
    }
    ASSERT_NO_FATAL_FAILURE(Run(args));

    const nlohmann::json hash = nlohmann::json::parse(ReadFile(Path("v.json")));
    EXPECT_EQ(hash["animations"]["tree_001/fall"],
              (nlohmann::json{"tree_001/fall/0", "tree_001/fall/1", "tree_001/fall/2", "tree_001/fall/3",
                              "tree_001/fall/4", "tree_001/fall/5"}));
    EXPECT_EQ(hash["animations"]["tree_000/winter"], nlohmann::json{"tree_000/winter"});
    EXPECT_EQ(hash["meta"]["framesPerTree"], 11);
    EXPECT_EQ(hash["meta"]["fps"], 10);
    const nlohmann::json melon = nlohmann::json::parse(ReadFile(Path("v-melon.json")));
    EXPECT_EQ(melon["animations"], hash["animations"]);

    // Aseprite-style tags over the array's frame numbers.
    const nlohmann::json array = nlohmann::json::parse(ReadFile(Path("v-array.json")));
    std::map<std::string, std::pair<int, int>> tags;
    for (const nlohmann::json& tag : array["meta"]["frameTags"]) {
        tags[tag["name"]] = {tag["from"], tag["to"]};
        EXPECT_EQ(tag["direction"], "forward");
    }
    EXPECT_EQ(tags.size(), 6u);
    EXPECT_EQ(tags.at("tree_000/hit"), std::pair(1, 4));
    EXPECT_EQ(tags.at("tree_001/fall"), std::pair(16, 21));
    EXPECT_EQ(array["frames"][16]["variant"], "fall");

    // Godot: an animation per tree and state, the hit and the fall once.
    for (const char* file : {"v.tres", "v3.tres"}) {
        const std::string text = ReadFile(Path(file));
        for (const auto& [animation, loops] :
             {std::pair{"tree_000/winter", true}, std::pair{"tree_000/hit", false}, std::pair{"tree_001/fall", false}}) {
            const std::size_t at = text.find("\"" + std::string(animation) + "\"");
            ASSERT_NE(at, std::string::npos) << file << " " << animation;
            const std::size_t loop = text.rfind("\"loop\": ", at);
            ASSERT_NE(loop, std::string::npos);
            EXPECT_EQ(text.substr(loop + 8, loops ? 4 : 5), loops ? "true" : "false") << file << " " << animation;
        }
    }

    // Tiled: each tile's tree and state; an animation on the first tile of
    // each state of several frames.
    const nlohmann::json tsj = nlohmann::json::parse(ReadFile(Path("v.tsj")));
    const nlohmann::json& tile = tsj["tiles"][11 + 5];  // tree 1's fall/0
    std::map<std::string, nlohmann::json> properties;
    for (const nlohmann::json& p : tile["properties"]) properties[p["name"]] = p["value"];
    EXPECT_EQ(properties.at("variant"), "fall");
    EXPECT_EQ(properties.at("tree"), 1);
    EXPECT_EQ(properties.at("variantFrame"), 0);
    ASSERT_TRUE(tile.contains("animation"));
    EXPECT_EQ(tile["animation"].size(), 6u);
    EXPECT_EQ(tile["animation"][5]["tileid"], 21);
    EXPECT_FALSE(tsj["tiles"][0].contains("animation"));  // winter: one frame
    const std::string tsx = ReadFile(Path("v.tsx"));
    EXPECT_NE(tsx.find("<property name=\"variant\" value=\"hit\"/>"), std::string::npos);

    // libGDX: a state's frames share its name, indexed; a still state -1.
    const std::string gdx = ReadFile(Path("v.atlas"));
    EXPECT_NE(gdx.find("tree_001/fall\n  rotate: false\n  xy: 160, 32\n"), std::string::npos) << gdx;
    EXPECT_NE(gdx.find("  xy: 320, 32\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: 5\n"),
              std::string::npos);
    EXPECT_NE(gdx.find("tree_000/winter\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, "
                       "0\n  index: -1\n"),
              std::string::npos);

    // KAPLAY: a sprite per tree over its row, an animation per state.
    const nlohmann::json kaplay = nlohmann::json::parse(ReadFile(Path("v-kaplay.json")));
    EXPECT_EQ(kaplay["tree_001"]["frames"].size(), 11u);
    EXPECT_EQ(kaplay["tree_001"]["anims"]["fall"], (nlohmann::json{{"from", 5}, {"to", 10}, {"loop", false}, {"speed", 10}}));
    EXPECT_EQ(kaplay["tree_001"]["anims"]["winter"]["to"], 0);
}

// The preview plays each tree's row from its first frame to its last, every
// tree where it stands: frame f of the preview holds each tree's frame f.
TEST_F(VariantsProgramTest, ThePreviewPlaysEachTreesRow) {
    ASSERT_NO_FATAL_FAILURE(Run({"--seed", "3", "--width", "96", "--height", "32", "--cell-size", "32", "--species",
                                 "random", "--variants", "hit,fall", "--fps", "10", "-o", Path("v.png"), "--atlas",
                                 Path("v.json"), "--preview", Path("v.webp")}));
    Frames frames;
    ReadFrames(folder.Path(), "v.json", frames);
    const std::string webp = ReadFile(Path("v.webp"));
    WebPData data{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;  // 0xAARRGGBB words on little-endian
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(info.canvas_width, 96u);
    // A frame the same as the one before it is held for both their times:
    // each decoded frame stands for the preview's frames up to its end.
    int shown = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* bytes = nullptr;
        int timestamp = 0;
        ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &bytes, &timestamp));
        for (; shown * 100 < timestamp; ++shown) {
            const int f = shown;
            ASSERT_LT(f, 10);
            const std::string state = f < 4 ? "hit/" + std::to_string(f) : "fall/" + std::to_string(f - 4);
            for (int tree = 0; tree < 3; ++tree) {
                std::vector<std::uint32_t> square;
                for (int y = 0; y < 32; ++y) {
                    for (int x = tree * 32; x < tree * 32 + 32; ++x) {
                        std::uint32_t pixel = 0;
                        std::memcpy(&pixel, bytes + (static_cast<std::size_t>(y) * 96 + x) * 4, 4);
                        square.push_back(pixel);
                    }
                }
                const std::string name = "tree_00" + std::to_string(tree) + "/" + state;
                EXPECT_EQ(square, frames.at(name).colours) << name;
            }
        }
    }
    EXPECT_EQ(shown, 10) << "the preview's frames at 10 a second";
    WebPAnimDecoderDelete(decoder);
}

// A batch refuses, before any sheet, a variant's sheet whose file another
// job names: {variant} is filled in before the names are compared.
TEST_F(VariantsProgramTest, ABatchComparesEachVariantsFiles) {
    testing::WriteFile(Path("clash.toml"), "[[job]]\nseed = 1\ncell-size = 32\nvariants = \"winter,fall\"\n"
                                           "output = \"x-{variant}-{seed}.png\"\n\n[[job]]\nseed = 1\n"
                                           "cell-size = 32\noutput = \"x-fall-1.png\"\n");
    const ProcessResult clash = testing::RunDocCommand("treesheet --batch clash.toml", folder.Path());
    EXPECT_EQ(clash.exitStatus, 2) << clash.standardError;
    EXPECT_NE(clash.standardError.find("would both write 'x-fall-1.png'"), std::string::npos) << clash.standardError;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"clash.toml"});
}

// The variants page's commands and batch file, run as written: the files
// they name are written, named as the page says.
TEST_F(VariantsProgramTest, ThePagesCommandsWriteWhatItSays) {
    const std::string page = testing::DocPage("variants.md");
    const std::vector<std::string> commands = testing::CodeBlocks(page, "sh");
    ASSERT_EQ(commands.size(), 3u);
    for (const std::string& command : commands) {
        const ProcessResult run = testing::RunDocCommand(command, folder.Path());
        ASSERT_EQ(run.exitStatus, 0) << command << run.standardError;
    }
    const nlohmann::json life = nlohmann::json::parse(ReadFile(Path("life.json")));
    EXPECT_EQ(life["frames"].size(), 32u * (7 * 4 + 2 + 4 + 6));
    for (const char* name : {"tree_031/winter/3", "tree_000/stump", "tree_000/fall/5"}) {
        EXPECT_TRUE(life["frames"].contains(name)) << name;
    }
    // The pixel look's: 8 trees of 19 frames each.
    const nlohmann::json pixel = nlohmann::json::parse(ReadFile(Path("pixel-life.json")));
    EXPECT_EQ(pixel["frames"].size(), 8u * (7 + 2 + 4 + 6));
    EXPECT_TRUE(pixel["frames"].contains("tree_007/fall/5"));
    const nlohmann::json tags = nlohmann::json::parse(ReadFile(Path("life-tags.json")));
    EXPECT_EQ(tags["meta"]["frameTags"].size(), 32u * 11);
    for (const char* state : {"spring", "summer", "autumn", "winter"}) {
        const nlohmann::json one = nlohmann::json::parse(ReadFile(Path("forest-" + std::string(state) + ".json")));
        EXPECT_EQ(one["frames"].begin().key(), "tree_000/" + std::string(state));
        EXPECT_EQ(DecodePng(ReadFile(Path("forest-" + std::string(state) + ".png"))).width, 1024);
    }

    const std::vector<std::string> toml = testing::CodeBlocks(page, "toml");
    ASSERT_EQ(toml.size(), 1u);
    testing::WriteFile(Path("seasons.toml"), toml.front());
    const ProcessResult batch = testing::RunDocCommand("treesheet --batch seasons.toml", folder.Path());
    ASSERT_EQ(batch.exitStatus, 0) << batch.standardError;
    for (const char* seed : {"100", "101"}) {
        for (const char* state : {"spring", "winter"}) {
            const std::string name = "forest-" + std::string(seed) + "-" + state;
            const nlohmann::json atlas = nlohmann::json::parse(ReadFile(Path(name + ".json")));
            EXPECT_EQ(atlas["meta"]["seed"], std::stoul(seed)) << name;
            EXPECT_TRUE(atlas["frames"].contains("tree_000/" + std::string(state))) << name;
        }
    }
}

}  // namespace variants_program_test
}  // namespace treesheet
