// The LÖVE page run as written in LÖVE 11 under a private Xvfb: its commands
// make the sheets, its Lua slices and draws them, and every frame the window
// shows is compared, pixel for pixel, with the PNG's frame placed by the
// atlas's anchor at the point the page draws it: tree_012 of a still sheet,
// and tree 3 of a swaying one on the frame the sheet's frame rate gives for
// a clock moved by hand. At several cell sizes, odd ones included, where the
// trunk's base falls between two pixels and either may take it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/xvfb_server.h"

namespace treesheet {
namespace {

using Json = nlohmann::json;
using testing::DecodedImage;
using testing::ProcessResult;
using testing::TempFolder;

constexpr int kWindow = 320;  // the check's window, square; the page draws at (200, 300)
constexpr int kDrawX = 200, kDrawY = 300;

// Set up around the page's code: the window's size, and the harness after
// it, which moves the page's clock by hand (no time passes before the first
// frame, then arg 4 seconds before each of the next) and writes every frame
// the window shows, as RGBA bytes, to the file of arg 2 until arg 3 are done.
constexpr const char* kConf = R"(function love.conf(t)
  t.identity = "treesheet-check"
  t.window.width = 320
  t.window.height = 320
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
)";
constexpr const char* kHarness = R"(
-- the check's harness
do
  local pageUpdate, pageDraw = love.update, love.draw
  local out, frames, dt = io.open(arg[2], "wb"), tonumber(arg[3]), tonumber(arg[4])
  local shown = 0
  function love.update()
    if pageUpdate and shown > 0 then pageUpdate(dt) end
  end
  function love.draw()
    pageDraw()
    love.graphics.captureScreenshot(function(image)
      out:write(image:getString())
      shown = shown + 1
      if shown == frames then
        out:close()
        love.event.quit()
      end
    end)
  end
end
)";

ProcessResult RunLove(const TempFolder& game, const std::string& display, const std::string& shots, int frames,
                      double dt) {
    const std::string program = TREESHEET_LOVE;
    if (program.empty() || program.find("NOTFOUND") != std::string::npos) {
        ADD_FAILURE() << "LÖVE is not installed: run scripts/install-deps.sh";
        return {};
    }
    char step[32];
    std::snprintf(step, sizeof step, "%.17g", dt);
    const std::string home = game.File("home");
    return testing::RunProcess({program, game.Path(), shots, std::to_string(frames), step}, [home, display] {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    });
}

// The page's Lua with the cell size its first line gives changed to cell.
std::string AtCellSize(std::string lua, int cell) {
    const std::string line = "local CELL, MARGIN, SPACING = 64, 1, 2";
    const std::size_t at = lua.find(line);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the page's Lua no longer starts with \"" << line << "\"";
        return lua;
    }
    lua.replace(at, line.size(), "local CELL, MARGIN, SPACING = " + std::to_string(cell) + ", 1, 2");
    return lua;
}

// The window of the k-th frame shown, from LÖVE's RGBA bytes.
DecodedImage Shown(const std::string& shots, int k) {
    DecodedImage window{kWindow, kWindow, std::vector<std::uint32_t>(std::size_t{kWindow} * kWindow)};
    const auto* bytes = reinterpret_cast<const unsigned char*>(shots.data()) + window.pixels.size() * 4 * k;
    for (std::uint32_t& p : window.pixels) {
        p = std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
        bytes += 4;
    }
    return window;
}

// How many pixels of the window differ from the frame drawn over black
// standing on its trunk's base at the point the page draws it: its anchor
// there, or on a pixel beside it where the anchor falls between two.
int DifferingFromStanding(const DecodedImage& window, const DecodedImage& sheet, const Json& frame) {
    const testing::FrameRect rect{frame["frame"]["x"], frame["frame"]["y"], frame["frame"]["w"], frame["frame"]["h"]};
    return testing::FewestDifferingNear(window, sheet, rect, kDrawX - frame["anchor"]["x"].get<double>() * rect.width,
                                        kDrawY - frame["anchor"]["y"].get<double>() * rect.height, 0xFF000000u);
}

struct PageRun {
    TempFolder game;
    std::string shots;
    Json atlas;
    DecodedImage sheet;
};

// Runs the page's command (with --cell-size cell and a JSON atlas to check
// against) in a fresh game folder, then LÖVE on main.lua for frames frames.
void RunPage(PageRun& run, const std::string& command, const std::string& lua, int cell, int frames, double dt,
             const std::string& display) {
    const ProcessResult made = testing::RunDocCommand(
        command, run.game.Path(), "--cell-size " + std::to_string(cell) + " --atlas forest.json");
    ASSERT_EQ(made.exitStatus, 0) << command << made.standardError;
    testing::WriteFile(run.game.File("conf.lua"), kConf);
    testing::WriteFile(run.game.File("main.lua"), lua + kHarness);
    run.shots = run.game.File("shots.rgba");
    const ProcessResult love = RunLove(run.game, display, run.shots, frames, dt);
    ASSERT_EQ(love.exitStatus, 0) << love.standardOutput << love.standardError;
    run.atlas = Json::parse(testing::ReadFile(run.game.File("forest.json")));
    run.sheet = testing::DecodePng(testing::ReadFile(run.game.File("forest.png")));
}

class LoveLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xvfb_ = new testing::XvfbServer; }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    static testing::XvfbServer* xvfb_;
    const std::string page_ = testing::DocPage("engines/love2d.md");
};
testing::XvfbServer* LoveLoaderTest::xvfb_ = nullptr;

TEST_F(LoveLoaderTest, QuadsDrawEachTreeOnItsTrunksBase) {
    ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start";
    const std::vector<std::string> commands = testing::CodeBlocks(page_, "sh");
    const std::vector<std::string> lua = testing::CodeBlocks(page_, "lua");
    ASSERT_GE(commands.size(), 1u);
    ASSERT_GE(lua.size(), 1u);
    for (const int cell : {16, 20, 33, 64}) {
        SCOPED_TRACE("cell size " + std::to_string(cell));
        PageRun run;
        RunPage(run, commands[0], AtCellSize(lua[0], cell), cell, 1, 0.0, xvfb_->Display());
        if (HasFatalFailure()) return;
        const std::string shots = testing::ReadFile(run.shots);
        ASSERT_EQ(shots.size(), std::size_t{kWindow} * kWindow * 4);
        EXPECT_EQ(DifferingFromStanding(Shown(shots, 0), run.sheet, run.atlas["frames"]["tree_012"]), 0);
    }
}

TEST_F(LoveLoaderTest, SwayingTreePlaysItsFramesAtTheSheetsRate) {
    ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start";
    const std::string sway = testing::DocSection(page_, "## Swaying trees");
    const std::vector<std::string> commands = testing::CodeBlocks(sway, "sh");
    const std::vector<std::string> lua = testing::CodeBlocks(page_, "lua");
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(lua.size(), 2u);
    // A step that no frame's start comes near, for 1.2 s: past the loop.
    constexpr double kStep = 0.0371;
    constexpr int kShown = 32;
    for (const int cell : {24, 64}) {
        SCOPED_TRACE("cell size " + std::to_string(cell));
        PageRun run;
        RunPage(run, commands[0], AtCellSize(lua[0], cell) + lua[1], cell, kShown, kStep, xvfb_->Display());
        if (HasFatalFailure()) return;
        const std::string shots = testing::ReadFile(run.shots);
        ASSERT_EQ(shots.size(), std::size_t{kWindow} * kWindow * 4 * kShown);
        // Tree 3's frames, in order, and the rate they play at.
        std::vector<Json> frames(8);
        for (const auto& [name, frame] : run.atlas["frames"].items()) {
            if (frame["tree"] == "tree_003") frames.at(frame["animationFrame"].get<std::size_t>()) = frame;
        }
        for (const Json& frame : frames) ASSERT_TRUE(frame.is_object()) << "tree_003 has not 8 frames";
        const double fps = run.atlas["meta"]["fps"];
        double time = 0;
        int wrong = 0;
        for (int k = 0; k < kShown; ++k, time += kStep) {
            const double played = time * fps;
            ASSERT_TRUE(k == 0 || std::abs(played - std::round(played)) > 1e-6) << "a step falls on a frame's start";
            const auto frame = static_cast<std::size_t>(std::floor(played)) % frames.size();
            const int differing = DifferingFromStanding(Shown(shots, k), run.sheet, frames[frame]);
            if (differing != 0 && ++wrong <= 3) {
                ADD_FAILURE() << "at " << time << " s, " << differing << " pixels differ from frame " << frame;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace treesheet
