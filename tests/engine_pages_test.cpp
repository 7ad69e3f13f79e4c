// Every treesheet command on the engine pages (docs/engines) runs as written,
// each in a fresh folder holding the folders it writes into: the program
// takes it, and a command that keeps a sheet within --max-size N writes no
// image wider or taller than N. The pages whose engines run here run their
// code too (the LÖVE, Godot, Tiled, Defold and libGDX checks).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::TempFolder;

// A block of commands each of which runs treesheet (lines ending in a
// backslash go on in the next).
bool RunsTreesheetOnly(const std::string& block) {
    std::istringstream lines(block);
    bool continued = false, any = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (!continued && line.rfind("treesheet ", 0) != 0) return false;
        any = true;
        continued = line.back() == '\\';
    }
    return any;
}

// The words of a command, quotes taken off (the pages quote plain words only).
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) {
        if (word == "#") break;
        std::erase(word, '\'');
        std::erase(word, '"');
        if (word != "\\") words.push_back(word);
    }
    return words;
}

TEST(EnginePagesTest, EveryCommandRunsAsWritten) {
    int commands = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TREESHEET_SOURCE_DIR) + "/docs/engines")) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = "engines/" + entry.path().filename().string();
        for (const std::string& block : testing::CodeBlocks(testing::DocPage(page), "sh")) {
            if (!RunsTreesheetOnly(block)) continue;
            SCOPED_TRACE(page + ": " + block);
            TempFolder folder;
            const std::vector<std::string> words = Words(block);
            int maxSize = 0;
            for (std::size_t k = 0; k < words.size(); ++k) {
                if (words[k] == "--max-size" && k + 1 < words.size()) maxSize = std::stoi(words[k + 1]);
                // A file the command writes in a folder of the project.
                const std::size_t slash = words[k].rfind('/');
                if (words[k][0] != '-' && slash != std::string::npos) {
                    fs::create_directories(folder.File(words[k].substr(0, slash)));
                }
            }
            const ProcessResult run = testing::RunDocCommand(block, folder.Path());
            EXPECT_EQ(run.exitStatus, 0) << run.standardError;
            ++commands;
            if (maxSize == 0) continue;
            int images = 0;
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.Path())) {
                if (file.path().extension() != ".png") continue;
                const testing::DecodedImage image = testing::DecodePng(testing::ReadFile(file.path()));
                EXPECT_GT(image.width, 0) << file.path();
                EXPECT_LE(image.width, maxSize) << file.path();
                EXPECT_LE(image.height, maxSize) << file.path();
                ++images;
            }
            EXPECT_GT(images, 0);
        }
    }
    // Every native engine's page has its commands.
    EXPECT_GE(commands, 20);
    std::printf("engine pages: %d commands run as written\n", commands);
}

}  // namespace
}  // namespace treesheet
