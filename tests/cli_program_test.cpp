// The command line of the real program: refusals that touch no file, output
// problems found before the run, the atlas file, and the verbose line making
// the same sheet again.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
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

const std::string kExe = TREESHEET_EXE;

std::vector<std::string> Command(std::vector<std::string> args) {
    args.insert(args.begin(), kExe);
    return args;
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
        {{"-o", earlier.png, "--atlas", earlier.folder.File("dir")}, earlier.folder.File("dir")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const auto started = std::chrono::steady_clock::now();
        const ProcessResult run = RunProcess(Command(c.args));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(c.named), std::string::npos) << run.standardError;
        EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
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
    const std::size_t with = line.find(" with ");
    ASSERT_NE(with, std::string::npos) << line;
    std::vector<std::string> again = {"--headless", "-o", folder.File("again.png")};
    std::istringstream words(line.substr(with + 6));
    for (std::string word; words >> word;) again.push_back(word);
    const ProcessResult rerun = RunProcess(Command(again));
    ASSERT_EQ(rerun.exitStatus, 0) << rerun.standardError;
    EXPECT_EQ(rerun.standardError, "");
    EXPECT_EQ(ReadFile(folder.File("again.png")), ReadFile(png));
}

}  // namespace
}  // namespace treesheet
