// The command line of the real program: refusals that touch no file, output
// problems found before the run, the atlas file, and the verbose line making
// the same sheet again.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::CountLines;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

using testing::kExe;

std::vector<std::string> Command(std::vector<std::string> args) {
    args.insert(args.begin(), kExe);
    return args;
}

// Runs what the verbose line gives after " with " (the settings that remake
// the sheet), headless, writing to out.
ProcessResult RemakeFromVerboseLine(const std::string& line, const std::string& out) {
    const std::size_t with = line.find(" with ");
    if (with == std::string::npos) {
        ADD_FAILURE() << "no settings in the verbose line: " << line;
        return {};
    }
    std::vector<std::string> again = {"--headless", "-o", out};
    std::istringstream words(line.substr(with + 6));
    for (std::string word; words >> word;) again.push_back(word);
    return RunProcess(Command(again));
}

// "@PATH": a tree list read from a file.
std::string AtFile(const std::string& path) {
    std::string word(1, '@');
    word += path;
    return word;
}

// A folder holding an earlier sheet and atlas that failed runs must leave alone.
struct EarlierOutput {
    TempFolder folder;
    const std::string png = folder.File("out.png");
    const std::string atlas = folder.File("out.json");
    EarlierOutput() {
        WriteFile(png, "earlier sheet");
        WriteFile(atlas, "earlier atlas");
    }
    void ExpectUntouched() const {
        EXPECT_EQ(ReadFile(png), "earlier sheet");
        EXPECT_EQ(ReadFile(atlas), "earlier atlas");
        std::vector<std::string> entries = folder.Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"out.json", "out.png"}));
    }
};

TEST(CliProgramTest, BadCommandLinesExitTwoWithOneLineAndTouchNothing) {
    EarlierOutput earlier;
    const std::vector<std::vector<std::string>> extras = {
        {"--bogus"}, {"stray"},           {"--seed", "12abc"}, {"--seed", "4294967296"},
        {"--width", "0"}, {"--cell-size", "nan"}, {"--palette", "purple"}, {"--zoom", "9"},
        {"--seed", "1", "-s", "2"},       {"--seed"},
    };
    for (const auto& extra : extras) {
        std::vector<std::string> args = {"-o", earlier.png, "--atlas", earlier.atlas};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra.front());
        const ProcessResult run = RunProcess(Command(args));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        EXPECT_EQ(run.standardError.rfind("treesheet: ", 0), 0u) << run.standardError;
        earlier.ExpectUntouched();
    }
    // An empty path and an atlas that would replace the PNG are refused too.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-o", "", "--atlas", earlier.atlas}, {"-o", earlier.png, "--atlas", earlier.png}}) {
        const ProcessResult run = RunProcess(Command(args));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        earlier.ExpectUntouched();
    }
}

// A style, palette or tree list that is a folder is an error, not an empty
// file; a huge one is refused without being read into memory.
TEST(CliProgramTest, InputFilesThatAreFoldersOrHugeAreRefused) {
    EarlierOutput earlier;
    TempFolder inputs;
    for (const char* name : {"d.toml", "d.gpl", "d.txt"}) std::filesystem::create_directory(inputs.File(name));
    // Sparse: 3 GB on disk costs nothing, but read whole it would.
    for (const char* name : {"big.toml", "big.hex", "big.txt"}) {
        WriteFile(inputs.File(name), "");
        std::filesystem::resize_file(inputs.File(name), std::uintmax_t{3} << 30);
    }
    std::string treesList = "@";
    treesList += inputs.File("d.txt");
    struct Case {
        std::vector<std::string> extra;
        std::string mention;
    };
    const Case cases[] = {
        {{"--style", inputs.File("d.toml")}, "cannot read the style file: Is a directory"},
        {{"--palette-file", inputs.File("d.gpl")}, "cannot read the palette file: Is a directory"},
        {{"--quantize", inputs.File("d.gpl")}, "cannot read the palette file: Is a directory"},
        {{"--trees", treesList}, "Is a directory"},
        {{"--style", inputs.File("big.toml")}, "larger than a style file can be"},
        {{"--palette-file", inputs.File("big.hex")}, "larger than a palette file can be"},
        // A tree list is held to a line for each square the largest sheet
        // holds at the cell size: 15625 squares of 64 pixels, 1000000 of 8.
        {{"--trees", AtFile(inputs.File("big.txt"))},
         "larger than a list of trees can be at cell size 64 (500000 bytes: 15625 trees"},
        {{"--cell-size", "8", "--trees", AtFile(inputs.File("big.txt"))}, "(32000000 bytes: 1000000 trees"},
        {{"--trees", "@"}, "--trees '@': no file named after @"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "-o", earlier.png, "--atlas", earlier.atlas};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.extra.back());
        const ProcessResult run = RunProcess(Command(args));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(c.mention), std::string::npos) << run.standardError;
        earlier.ExpectUntouched();
    }
    // An endless stream as a tree list stops at the limit too: a node with the
    // zero device's numbers, made in the test's folder when this process may.
    if (mknod(inputs.File("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        const ProcessResult endless =
            RunProcess(Command({"--headless", "-o", earlier.png, "--trees", AtFile(inputs.File("zero"))}));
        EXPECT_EQ(endless.exitStatus, 2);
        EXPECT_EQ(CountLines(endless.standardError), 1) << endless.standardError;
        EXPECT_NE(endless.standardError.find("larger than a list of trees can be"), std::string::npos)
            << endless.standardError;
        earlier.ExpectUntouched();
    }
}

// Probed before the window opens: a paced run would take over two seconds
// and a fallback to headless would add a second line.
TEST(CliProgramTest, UnwritableOutputOrAtlasExitsOneBeforeTheRun) {
    EarlierOutput earlier;
    ASSERT_EQ(mkdir(earlier.folder.File("dir").c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const Case cases[] = {
        {{"-o", earlier.folder.File("missing/x.png")}, earlier.folder.File("missing/x.png")},
        {{"-o", earlier.png, "--atlas", earlier.folder.File("missing/x.json")}, earlier.folder.File("missing/x.json")},
        {{"-o", earlier.png, "--atlas-format", "json", "--atlas", earlier.folder.File("dir")},
         earlier.folder.File("dir")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // A sheet of 15625 cells takes seconds of processor time to paint;
        // refused before the run, the program uses a small part of one.
        std::vector<std::string> args = {"--headless", "--width", "8000", "--height", "8000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProcess(Command(args));
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(c.named), std::string::npos) << run.standardError;
        EXPECT_LT(run.cpuSeconds, 0.5) << "the sheet was painted before the refusal";
        EXPECT_EQ(ReadFile(earlier.png), "earlier sheet");
    }
}

// A sheet of 4096 one-pixel cells: a small PNG and an atlas of a megabyte,
// so a file-size limit between the two lets the PNG through and stops the atlas.
TEST(CliProgramTest, AtlasThatCannotBeWrittenExitsOneAndLeavesNoTemporaryFile) {
    EarlierOutput earlier;
    const ProcessResult run = RunProcess(
        Command({"--headless", "--seed", "5", "--width", "64", "--height", "64", "--cell-size", "1", "-o",
                 earlier.png, "--atlas", earlier.atlas}),
        [] {
            rlimit limit{200000, 200000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
    EXPECT_NE(run.standardError.find(earlier.atlas), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("Error writing to stream (File too large)"), std::string::npos)
        << run.standardError;
    // The PNG and its atlas are one unit: the earlier sheet stays too.
    earlier.ExpectUntouched();
    std::vector<std::string> entries = earlier.folder.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"out.json", "out.png"}));
}

// Style files from the command line: the printed style fed back makes the
// same sheet; a shipped style is found by name and recorded in the atlas; its
// palettes are words of --palette; the verbose line remakes it; a bad file
// is one line with exit 2 and nothing touched.
TEST(CliProgramTest, StylesPaletteFilesAndQuantizing) {
    EarlierOutput earlier;
    TempFolder folder;
    const ProcessResult printed = RunProcess(Command({"--print-style"}));
    ASSERT_EQ(printed.exitStatus, 0);
    WriteFile(folder.File("mine.toml"), printed.standardOutput);
    const std::vector<std::string> sheet = {"--headless", "--seed", "31", "--width", "256", "--height", "128"};
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = sheet;
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess(Command(all));
    };
    ASSERT_EQ(run({"-o", folder.File("plain.png")}).exitStatus, 0);
    ASSERT_EQ(run({"--style", folder.File("mine.toml"), "-o", folder.File("mine.png")}).exitStatus, 0);
    EXPECT_EQ(ReadFile(folder.File("mine.png")), ReadFile(folder.File("plain.png")));

    const ProcessResult winter = run({"--style", "winter", "--palette", "snowy-oak", "-o", folder.File("w.png"),
                                      "--atlas", folder.File("w.json"), "-v"});
    ASSERT_EQ(winter.exitStatus, 0) << winter.standardError;
    const nlohmann::json atlas = nlohmann::json::parse(ReadFile(folder.File("w.json")));
    EXPECT_EQ(atlas.at("meta").at("style").at("name"), "winter");
    EXPECT_EQ(atlas.at("meta").at("style").at("file"), "winter.toml");
    EXPECT_EQ(atlas.at("meta").at("style").at("hash").get<std::string>().size(), 16u);
    EXPECT_EQ(atlas.at("frames").at("tree_003").at("palette"), "snowy-oak");
    const std::string& line = winter.standardError;
    EXPECT_NE(line.find("--style winter"), std::string::npos) << line;
    ASSERT_EQ(RemakeFromVerboseLine(line, folder.File("again.png")).exitStatus, 0);
    EXPECT_EQ(ReadFile(folder.File("again.png")), ReadFile(folder.File("w.png")));

    // A palette file pinned for every tree, and a sheet snapped to another.
    WriteFile(folder.File("p.hex"), "102030\n405060\n708090\n");
    const ProcessResult filed = run({"--palette-file", folder.File("p.hex"), "--quantize", folder.File("p.hex"), "-o",
                                     folder.File("p.png"), "--atlas", folder.File("p.json")});
    ASSERT_EQ(filed.exitStatus, 0) << filed.standardError;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(folder.File("p.json"))).at("frames").at("tree_000").at("palette"), "p");
    const testing::DecodedImage snapped = testing::DecodePng(ReadFile(folder.File("p.png")));
    ASSERT_EQ(snapped.width, 256);
    for (std::uint32_t pixel : snapped.pixels) {
        ASSERT_TRUE(pixel == 0 || pixel == 0xFF102030u || pixel == 0xFF405060u || pixel == 0xFF708090u)
            << std::hex << pixel;
    }

    // Bad files: exit 2, one line naming the file and the place, nothing written.
    WriteFile(folder.File("bad.toml"), "[trunk]\nred = [90.0, 10.0]\n");
    WriteFile(folder.File("bad.gpl"), "GIMP Palette\n1 2\n");
    const std::vector<std::vector<std::string>> refused = {
        {"--style", folder.File("bad.toml")},
        {"--style", folder.File("missing.toml")},
        {"--style", "summer"},
        {"--palette-file", folder.File("bad.gpl")},
        {"--quantize", folder.File("p.txt")},
        {"--style", "winter", "--palette", "green"},
    };
    for (const auto& extra : refused) {
        SCOPED_TRACE(extra.back());
        std::vector<std::string> args = {"-o", earlier.png, "--atlas", earlier.atlas};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult bad = RunProcess(Command(args));
        EXPECT_EQ(bad.exitStatus, 2);
        EXPECT_EQ(CountLines(bad.standardError), 1) << bad.standardError;
        earlier.ExpectUntouched();
    }
    const ProcessResult badStyle = RunProcess(Command({"--style", folder.File("bad.toml")}));
    EXPECT_NE(badStyle.standardError.find("bad.toml:2:"), std::string::npos) << badStyle.standardError;
}

// Several atlases in one run, each in the format its extension or
// --atlas-format names, all describing the same frames; a format that cannot
// describe the sheet is refused before anything is written.
TEST(CliProgramTest, SeveralAtlasesInOneRun) {
    TempFolder folder;
    const ProcessResult run = RunProcess(Command(
        {"--headless", "--seed", "3", "--columns", "3", "--rows", "2", "--margin", "1", "--spacing", "2", "-o",
         folder.File("s.png"), "--atlas", folder.File("s.json"), "--atlas-format", "json-array", "--atlas",
         folder.File("a.json"), "--atlas", folder.File("s.tsx"), "--atlas", folder.File("s.tsj"), "--atlas",
         folder.File("s.tres"), "--atlas-format", "godot3", "--atlas", folder.File("s3.tres"), "--atlas",
         folder.File("s.atlas")}));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const nlohmann::json hash = nlohmann::json::parse(ReadFile(folder.File("s.json")));
    const nlohmann::json array = nlohmann::json::parse(ReadFile(folder.File("a.json")));
    ASSERT_EQ(hash.at("frames").size(), 6u);
    ASSERT_EQ(array.at("frames").size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(array.at("frames").at(k).at("frame"), hash.at("frames").at("tree_00" + std::to_string(k)).at("frame"));
    }
    EXPECT_NE(ReadFile(folder.File("s.tsx")).find("tilewidth=\"64\""), std::string::npos);
    EXPECT_NE(ReadFile(folder.File("s.tsj")).find("\"tilecount\": 6"), std::string::npos);
    EXPECT_NE(ReadFile(folder.File("s.tres")).find("format=3"), std::string::npos);
    EXPECT_NE(ReadFile(folder.File("s3.tres")).find("format=2"), std::string::npos);
    EXPECT_NE(ReadFile(folder.File("s.atlas")).find("xy: 67, 1"), std::string::npos) << ReadFile(folder.File("s.atlas"));

    // A sheet cut by its edge has no grid for a Tiled tileset.
    const ProcessResult cut = RunProcess(
        Command({"--headless", "--width", "100", "--height", "64", "-o", folder.File("c.png"), "--atlas",
                 folder.File("c.json"), "--atlas", folder.File("c.tsx")}));
    EXPECT_EQ(cut.exitStatus, 2);
    EXPECT_EQ(CountLines(cut.standardError), 1) << cut.standardError;
    EXPECT_NE(cut.standardError.find("--margin 0"), std::string::npos) << cut.standardError;
    EXPECT_FALSE(std::filesystem::exists(folder.File("c.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("c.json")));
    // Two atlases at one file, through a folder spelled two ways.
    const ProcessResult twice = RunProcess(Command({"--headless", "-o", folder.File("t.png"), "--atlas",
                                                    folder.File("t.json"), "--atlas-format", "json-array", "--atlas",
                                                    folder.File("./t.json")}));
    EXPECT_EQ(twice.exitStatus, 2);
    EXPECT_NE(twice.standardError.find("same file"), std::string::npos) << twice.standardError;
}

// The PNG on standard output: every atlas names the image --image-name gives,
// and the bytes are those of the same sheet written to a file.
TEST(CliProgramTest, AtlasesOfStandardOutputNameTheGivenImage) {
    TempFolder folder;
    const std::vector<std::string> sheet = {"--headless", "--seed", "5", "--columns", "2", "--rows", "1"};
    std::vector<std::string> toFile = sheet;
    toFile.insert(toFile.end(), {"-o", folder.File("file.png")});
    ASSERT_EQ(RunProcess(Command(toFile)).exitStatus, 0);
    std::vector<std::string> piped = sheet;
    piped.insert(piped.end(), {"-o", "-", "--image-name", "art/trees 1.png", "--atlas", folder.File("s.json"),
                               "--atlas", folder.File("s.atlas"), "--atlas", folder.File("s.tsx")});
    const ProcessResult run = RunProcess(Command(piped));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, ReadFile(folder.File("file.png")));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(folder.File("s.json"))).at("meta").at("image"), "art/trees 1.png");
    EXPECT_NE(ReadFile(folder.File("s.atlas")).find("\nart/trees 1.png\n"), std::string::npos) << ReadFile(folder.File("s.atlas"));
    EXPECT_NE(ReadFile(folder.File("s.tsx")).find("source=\"art/trees 1.png\""), std::string::npos);
}

// Swaying trees from the command line: one row of frames per tree, frame 0
// the still tree, an animation per tree in every format, and a preview.
TEST(CliProgramTest, SwayingTreesInEveryFormat) {
    TempFolder folder;
    const std::vector<std::string> sheet = {"--headless", "--seed", "12", "--columns", "3", "--rows", "2"};
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = sheet;
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess(Command(all));
    };
    ASSERT_EQ(run({"-o", folder.File("still.png")}).exitStatus, 0);
    const ProcessResult animated =
        run({"--frames", "6", "--sway", "3", "--fps", "12", "-o", folder.File("a.png"), "--atlas",
             folder.File("a.json"), "--atlas-format", "json-array", "--atlas", folder.File("array.json"), "--atlas",
             folder.File("a.tsj"), "--atlas", folder.File("a.tres"), "--atlas", folder.File("a.atlas"), "--preview",
             folder.File("a.gif"), "-v"});
    ASSERT_EQ(animated.exitStatus, 0) << animated.standardError;
    const testing::DecodedImage still = testing::DecodePng(ReadFile(folder.File("still.png")));
    const testing::DecodedImage frames = testing::DecodePng(ReadFile(folder.File("a.png")));
    ASSERT_EQ(frames.width, 6 * 64);
    ASSERT_EQ(frames.height, 6 * 64);
    // Frame 0 of tree k (row-by-row) is the still sheet's cell.
    for (int k = 0; k < 6; ++k) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(frames.At(x, k * 64 + y), still.At((k % 3) * 64 + x, (k / 3) * 64 + y)) << "tree " << k;
    }
    const nlohmann::json hash = nlohmann::json::parse(ReadFile(folder.File("a.json")));
    ASSERT_EQ(hash.at("frames").size(), 36u);
    ASSERT_EQ(hash.at("animations").size(), 6u);
    EXPECT_EQ(hash.at("animations").at("tree_004"),
              (nlohmann::json{"tree_004_00", "tree_004_01", "tree_004_02", "tree_004_03", "tree_004_04", "tree_004_05"}));
    EXPECT_EQ(hash.at("frames").at("tree_004_02").at("frame"),
              (nlohmann::json{{"x", 128}, {"y", 256}, {"w", 64}, {"h", 64}}));
    EXPECT_EQ(hash.at("meta").at("fps"), 12);
    const nlohmann::json array = nlohmann::json::parse(ReadFile(folder.File("array.json")));
    ASSERT_EQ(array.at("meta").at("frameTags").size(), 6u);
    EXPECT_EQ(array.at("meta").at("frameTags").at(1), (nlohmann::json{{"name", "tree_001"}, {"from", 6}, {"to", 11},
                                                                      {"direction", "forward"}}));
    EXPECT_EQ(array.at("frames").at(7).at("duration"), 83);
    const nlohmann::json tileset = nlohmann::json::parse(ReadFile(folder.File("a.tsj")));
    EXPECT_EQ(tileset.at("tiles").at(6).at("animation").size(), 6u);
    EXPECT_EQ(tileset.at("tiles").at(6).at("animation").at(5), (nlohmann::json{{"tileid", 11}, {"duration", 83}}));
    const std::string godot = ReadFile(folder.File("a.tres"));
    EXPECT_NE(godot.find("&\"tree_005\""), std::string::npos);
    EXPECT_NE(godot.find("\"speed\": 12"), std::string::npos) << godot.substr(godot.size() - 200);
    const std::string libgdx = ReadFile(folder.File("a.atlas"));
    EXPECT_NE(libgdx.find("tree_002\n  rotate: false\n  xy: 320, 128\n  size: 64, 64\n  orig: 64, 64\n  offset: 0, 0\n  index: 5"),
              std::string::npos);
    EXPECT_EQ(ReadFile(folder.File("a.gif")).substr(0, 6), "GIF89a");

    // The verbose line makes the same animated sheet again.
    const std::string& line = animated.standardError;
    ASSERT_EQ(RemakeFromVerboseLine(line, folder.File("again.png")).exitStatus, 0);
    EXPECT_EQ(ReadFile(folder.File("again.png")), ReadFile(folder.File("a.png")));
}

// Picked trees through the program: each square is its tree's cell in the
// sheet of its seed, the atlas records the recipes, and the verbose line
// remakes the same bytes.
TEST(CliProgramTest, PickedTreesFromAListOrAFile) {
    TempFolder folder;
    const std::vector<std::string> source = {"--headless", "--width", "300", "--height", "150", "--cell-size", "40.5"};
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = source;
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess(Command(all));
    };
    ASSERT_EQ(run({"--seed", "8", "-o", folder.File("s8.png")}).exitStatus, 0);
    ASSERT_EQ(run({"--seed", "9", "-o", folder.File("s9.png")}).exitStatus, 0);
    const std::string list = folder.File("picks.txt");
    WriteFile(list, "# favourites\n9:7:3\n8:0:0, 9:2:1\n\n");
    std::string fromFile(1, '@');
    fromFile.append(list);
    const ProcessResult picked = run({"--trees", fromFile, "--columns", "2", "-o",
                                      folder.File("p.png"), "--atlas", folder.File("p.json"), "-v"});
    ASSERT_EQ(picked.exitStatus, 0) << picked.standardError;
    const testing::DecodedImage sheet = testing::DecodePng(ReadFile(folder.File("p.png")));
    ASSERT_EQ(sheet.width, 80);
    ASSERT_EQ(sheet.height, 80);
    const struct {
        const char* file;
        int column, row;
    } picks[] = {{"s9.png", 7, 3}, {"s8.png", 0, 0}, {"s9.png", 2, 1}};
    for (int k = 0; k < 3; ++k) {
        const testing::DecodedImage from = testing::DecodePng(ReadFile(folder.File(picks[k].file)));
        const int left = static_cast<int>(picks[k].column * 40.5), top = static_cast<int>(picks[k].row * 40.5);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const std::uint32_t want = left + x < from.width && top + y < from.height ? from.At(left + x, top + y) : 0;
                ASSERT_EQ(sheet.At((k % 2) * 40 + x, (k / 2) * 40 + y), want) << "pick " << k << " at " << x << ", " << y;
            }
        }
    }
    const nlohmann::json atlas = nlohmann::json::parse(ReadFile(folder.File("p.json")));
    EXPECT_EQ(atlas.at("frames").at("tree_000").at("recipe"), "9:7:3");
    EXPECT_EQ(atlas.at("frames").at("tree_002").at("recipe"), "9:2:1");
    EXPECT_FALSE(atlas.at("meta").contains("seed"));
    const std::string& line = picked.standardError;
    EXPECT_NE(line.find("--trees 9:7:3,8:0:0,9:2:1"), std::string::npos) << line;
    ASSERT_EQ(RemakeFromVerboseLine(line, folder.File("again.png")).exitStatus, 0);
    EXPECT_EQ(ReadFile(folder.File("again.png")), ReadFile(folder.File("p.png")));
}

// Picked trees take the memory of the sheet written, not of the sheets they
// come from: sixteen sources of a million cells each would need 256 MB of
// plans, and the sheet written is a megabyte. A sheet written that is too
// large for the memory is named in the one line, not its source.
TEST(CliProgramTest, PickedTreesTakeTheMemoryOfTheSheetWritten) {
#ifdef TREESHEET_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot start within a small address space";
#endif
    TempFolder folder;
    auto limited = [] {
        rlimit limit{250'000'000, 250'000'000};
        setrlimit(RLIMIT_AS, &limit);
    };
    std::string manySources;
    for (int k = 0; k < 64; ++k) {
        manySources += std::to_string(900 + k % 16) + ":" + std::to_string((k * 811) % 2048) + ":" +
                       std::to_string((k * 97) % 488) + "\n";
    }
    WriteFile(folder.File("many.txt"), manySources);
    const ProcessResult small =
        RunProcess(Command({"--headless", "--width", "16384", "--height", "3906", "--cell-size", "8", "--trees",
                            AtFile(folder.File("many.txt")), "-o", folder.File("many.png")}),
                   limited);
    EXPECT_EQ(small.exitStatus, 0) << small.standardError;
    const testing::DecodedImage written = testing::DecodePng(ReadFile(folder.File("many.png")));
    EXPECT_EQ(written.width, 64 * 8);
    EXPECT_EQ(written.height, 8);

    // Every cell of one source: 256 x 61 squares of 64 pixels, 256 MB.
    std::string wholeSource;
    for (int column = 0; column < 256; ++column)
        for (int row = 0; row < 61; ++row) wholeSource += "3:" + std::to_string(column) + ":" + std::to_string(row) + "\n";
    WriteFile(folder.File("whole.txt"), wholeSource);
    const ProcessResult large =
        RunProcess(Command({"--headless", "--width", "16384", "--height", "3906", "--trees",
                            AtFile(folder.File("whole.txt")), "-o", folder.File("whole.png")}),
                   limited);
    EXPECT_EQ(large.signal, 0);
    EXPECT_EQ(large.exitStatus, 1);
    EXPECT_EQ(CountLines(large.standardError), 1) << large.standardError;
    EXPECT_NE(large.standardError.find("out of memory (the sheet written is 16384 x 3904 pixels)"), std::string::npos)
        << large.standardError;
    EXPECT_FALSE(std::filesystem::exists(folder.File("whole.png")));
}

TEST(CliProgramTest, AtlasIsWrittenBesideTheSheetAndVerboseLineRemakesIt) {
    TempFolder folder;
    const std::string png = folder.File("trees.png");
    const std::string atlas = folder.File("trees.json");
    const ProcessResult run = RunProcess(Command({"--headless", "-v", "--seed", "-7", "--width", "200", "--height",
                                                  "100", "--cell-size", "50", "--palette", "pale", "--layout",
                                                  "disc", "--size-class", "2", "--blob-shape", "tilted", "-o", png,
                                                  "--atlas", atlas}));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");

    const nlohmann::json json = nlohmann::json::parse(ReadFile(atlas));
    EXPECT_EQ(json.at("frames").size(), 8u);
    EXPECT_EQ(json.at("meta").at("image"), "trees.png");
    EXPECT_EQ(json.at("meta").at("seed"), 4294967289u);
    EXPECT_EQ(json.at("frames").at("tree_005").at("palette"), "pale");
    EXPECT_EQ(json.at("frames").at("tree_005").at("blobShape"), "tilted");

    // One line with the seed, the settings, the paths and the time taken.
    const std::string& line = run.standardError;
    ASSERT_EQ(CountLines(line), 1) << line;
    for (const std::string& mention : {png, atlas, std::string(" ms"), std::string("--seed 4294967289")}) {
        EXPECT_NE(line.find(mention), std::string::npos) << "missing \"" << mention << "\" in: " << line;
    }
    const ProcessResult rerun = RemakeFromVerboseLine(line, folder.File("again.png"));
    ASSERT_EQ(rerun.exitStatus, 0) << rerun.standardError;
    EXPECT_EQ(rerun.standardError, "");
    EXPECT_EQ(ReadFile(folder.File("again.png")), ReadFile(png));
}

// Messages that name what is wrong: the palettes of the style in use, the
// preview's extensions, a palette file a full style has no room for. Each is
// one line, exit 2, and touches nothing.
TEST(CliProgramTest, RefusalsNameWhatIsAccepted) {
    EarlierOutput earlier;
    TempFolder inputs;
    WriteFile(inputs.File("p.hex"), "102030\n405060\n708090\n");
    // A style of 64 palettes, the most a style holds.
    std::string full = "name = \"full\"\n";
    for (int i = 0; i < 64; ++i) full += "[[palette]]\nname = \"p" + std::to_string(i) + "\"\nbands = [[20, 62, 48], [34, 88, 66], [232, 238, 244]]\n";
    WriteFile(inputs.File("full.toml"), full);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
        std::string absent;
    };
    const Case cases[] = {
        {{"--style", "winter", "--palette", "green"}, {"accepted: random, snowy-pine, "}, "green,"},
        {{"--palette-file", inputs.File("p.hex"), "--palette", "gren"}, {"accepted: random, green, ", ", p, or 0.."}, ""},
        {{"--frames", "2", "--preview", inputs.File("p.png")}, {"--preview", "extension '.png'", ".gif or .webp"}, ""},
        {{"--style", inputs.File("full.toml"), "--palette-file", inputs.File("p.hex")},
         {"--palette-file", "already has 64 palettes", "at most 63"}, ""},
        {{"--style", inputs.File("full.toml"), "--palette-file", inputs.File("p.hex"), "--print-style"},
         {"already has 64 palettes"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "-o", earlier.png, "--atlas", earlier.atlas};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[1]);
        const ProcessResult run = RunProcess(Command(args));
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(run.standardError.find(mention), std::string::npos) << mention << " in " << run.standardError;
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(run.standardError.find(c.absent), std::string::npos) << run.standardError;
        }
        earlier.ExpectUntouched();
    }
}

// A preview the program cannot encode (its module missing, or present but
// lacking a library) is named with the module and the library before any
// painting, and nothing is written.
TEST(CliProgramTest, MissingPreviewModuleIsNamedBeforePainting) {
    TempFolder folder;
    const std::string exe = folder.File("treesheet");
    std::filesystem::copy_file(testing::kExe, exe);
    struct Case {
        const char* name;
        bool placeModule;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"no module", false, {"was not found", TREESHEET_PREVIEW_MODULE_FILE}},
        {"module needing a missing library", true,
         {"could not be loaded", TREESHEET_PREVIEW_MODULE_FILE, "libtreesheet_gone.so"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placeModule) {
            std::filesystem::copy_file(TREESHEET_MODULE_NEEDING_GONE, folder.File(TREESHEET_PREVIEW_MODULE_FILE));
        }
        const ProcessResult run = RunProcess({exe, "--headless", "--frames", "2", "-o", folder.File("s.png"),
                                              "--preview", folder.File("s.gif")});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(run.standardError.find(mention), std::string::npos) << mention << " in " << run.standardError;
        }
        EXPECT_NE(run.standardError.find("preview " + folder.File("s.gif")), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find("PNG encoding"), std::string::npos) << run.standardError;
        EXPECT_FALSE(std::filesystem::exists(folder.File("s.png")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("s.gif")));
    }
}

// The verbose line of every kind of run, fed back with the same outputs in
// another folder, remakes every file byte for byte: picked trees with frames
// (as a list and from a file), small cells with the default sway, palette and
// style files whose names start with a dash, every option with the pixel
// look, frames with a layout, bleeding, quantizing, two atlases and a preview.
TEST(CliProgramTest, VerboseLineRemakesEveryOutputOfEveryOptionSet) {
    TempFolder inputs;
    WriteFile(inputs.File("-forest.hex"), "1f3d1a\n2e5a26\n3f7a33\n58a046\n");
    WriteFile(inputs.File("q.hex"), "102030\n405060\n708090\nb0c0a0\n");
    WriteFile(inputs.File("picks.txt"), "7:1:1\n9:0:2\n");
    // Too long for one word of a command line inline: named by its file. The
    // trees stand in the first cells of their sheets, whose plans are short.
    std::string many;
    for (int k = 0; k < 5000; ++k) many += std::to_string(100000000 + k) + ":0:" + std::to_string(k % 16) + "\n";
    WriteFile(inputs.File("many.txt"), many);
    std::filesystem::copy_file(std::string(TREESHEET_SOURCE_DIR) + "/styles/winter.toml", inputs.File("-winter.toml"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"picked trees with frames", {"--trees", "7:1:1,9:0:2,7:3:0", "--frames", "3"}},
        {"picked trees from a file, frames and a layout",
         {"--trees", AtFile(inputs.File("picks.txt")), "--frames", "2", "--margin", "1", "--spacing", "2", "--extrude",
          "1"}},
        {"a long list of picked trees from a file",
         {"--trees", AtFile(inputs.File("many.txt")), "--width", "512", "--height", "512", "--cell-size", "8"}},
        {"small cells with the default sway", {"--width", "64", "--height", "32", "--cell-size", "4", "--frames", "2"}},
        {"palette file named with a dash", {"--width", "128", "--height", "64", "--palette-file", inputs.File("-forest.hex")}},
        {"style file named with a dash",
         {"--width", "128", "--height", "64", "--style", inputs.File("-winter.toml"), "--frames", "2"}},
        {"every option, the pixel look",
         {"--seed", "-5", "--width", "320", "--height", "192", "--cell-size", "32", "--palette", "pale", "--layout",
          "disc", "--size-class", "2", "--blob-shape", "tilted", "--margin", "2", "--spacing", "4", "--extrude", "1",
          "--alpha-bleed", "--quantize", inputs.File("q.hex"), "--look", "pixel"}},
        {"frames, layout, bleed, quantize, atlases and preview",
         {"--width", "192", "--height", "128", "--cell-size", "32", "--frames", "4", "--sway", "1.5", "--fps", "12",
          "--margin", "1", "--spacing", "2", "--alpha-bleed", "--quantize", inputs.File("q.hex")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool frames = std::find(c.args.begin(), c.args.end(), "--frames") != c.args.end();
        std::vector<std::string> names = {"s.png", "s.json", "s.tsj"};
        if (frames) names.emplace_back("s.gif");
        auto outputs = [&](const TempFolder& folder) {
            std::vector<std::string> args = {"--headless", "-o", folder.File("s.png"), "--atlas", folder.File("s.json"),
                                             "--atlas", folder.File("s.tsj")};
            if (frames) args.insert(args.end(), {"--preview", folder.File("s.gif")});
            return args;
        };
        TempFolder first, again;
        std::vector<std::string> args = outputs(first);
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.emplace_back("-v");
        const ProcessResult run = RunProcess(Command(args));
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        ASSERT_EQ(CountLines(run.standardError), 1) << run.standardError;

        const std::size_t with = run.standardError.find(" with ");
        ASSERT_NE(with, std::string::npos) << run.standardError;
        std::vector<std::string> remake = outputs(again);
        std::istringstream words(run.standardError.substr(with + 6));
        for (std::string word; words >> word;) remake.push_back(word);
        const ProcessResult rerun = RunProcess(Command(remake));
        ASSERT_EQ(rerun.exitStatus, 0) << run.standardError << rerun.standardError;
        for (const std::string& name : names) {
            const std::string bytes = ReadFile(first.File(name));
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_TRUE(ReadFile(again.File(name)) == bytes) << name << " differs; line: " << run.standardError;
        }
    }
}

}  // namespace
}  // namespace treesheet
