// The live window, observed from outside on an X server of the test's own:
// title, size, placement, fixed size hints, what it shows, and that input
// and close requests change nothing. Also the fallback when no display exists.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/interactive.h"
#include "app/run.h"
#include "generator/sheet_run.h"
#include "generator/sheet_plan.h"
#include "raster/drawing_surface.h"
#include "generator/random_source.h"
#include "display/window.h"
#include "tests/test_canvas.h"
#include "tests/test_support.h"
#include "tests/xvfb_server.h"

// Last: the X headers define macros (None, Bool, Status) that clash with other code.
#include <X11/Xlib.h>

namespace treesheet {
namespace {

using testing::CountLines;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using namespace std::chrono_literals;

// How long a wait for what an idle machine shows at once (a window, a new
// title, a written file) may last before the test fails: long, as the
// sanitized builds run these beside other work; a passing run never waits it.
constexpr auto kAtMost = 30s;

constexpr int kScreenWidth = testing::XvfbServer::kScreenWidth;
constexpr int kScreenHeight = testing::XvfbServer::kScreenHeight;
constexpr const char* kEnv = "/usr/bin/env";

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) { return RunProcess({"/bin/sh", "-c", command}).standardOutput; }

// The which-th integer (from 0) after label in text, as in "minimum size: 1024 by 512".
std::optional<long> Field(const std::string& text, const std::string& label, int which = 0) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(at + label.size()));
    std::string word;
    for (int seen = 0; rest >> word;) {
        long value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error == std::errc{} && end == word.data() + word.size() && seen++ == which) return value;
    }
    return std::nullopt;
}

// Sends WM_DELETE_WINDOW under WM_PROTOCOLS, as a window manager's close box does.
// libX11 is loaded at run time so the tests need no link to it.
void SendCloseRequest(const std::string& display, unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(x11, nullptr) << dlerror();
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<int (*)(Display*, ::Window, int, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    ASSERT_TRUE(openDisplay && internAtom && sendEvent && closeDisplay);
    Display* connection = openDisplay(display.c_str());
    ASSERT_NE(connection, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", 0);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", 0));
    event.xclient.data.l[1] = 0;  // CurrentTime
    EXPECT_NE(sendEvent(connection, window, 0, 0, &event), 0);
    closeDisplay(connection);  // flushes the request
    dlclose(x11);
}

// A fresh X server (Xvfb) on a free display for each test, stopped at its
// end: a server shared by the suite keeps whatever an earlier test's window
// left in it (focus, pointer, properties), and with one, the settings-keys
// test stalled after the interactive one, its keys never acted on.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<testing::XvfbServer>();
        display_ = server_->Display();
        ASSERT_FALSE(display_.empty()) << "could not start Xvfb (package xvfb) for the window tests";
    }

    void TearDown() override {
        server_.reset();
        display_.clear();
    }

    // Bounded: a tool asked about a window that has gone (the program ended)
    // may wait for a click that never comes.
    static std::string X(const std::string& command) {
        return Capture("DISPLAY=" + display_ + " timeout 10 " + command);
    }

    // Waits until the window has written path (or kAtMost has passed), and a
    // little longer, for the rest of what it writes with it.
    static void WaitForFile(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + kAtMost;
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(200ms);
    }

    // Ids of the visible windows with the program's title, waiting up to `patience` for one.
    static std::vector<std::string> FindWindows(std::chrono::milliseconds patience,
                                                const std::string& title = std::string("^") + kWindowTitle + "$") {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        std::vector<std::string> ids;
        do {
            std::string out = X("xdotool search --onlyvisible --name '" + title + "'");
            ids.clear();
            for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
                ids.push_back(out.substr(at, end - at));
            if (!ids.empty()) break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return ids;
    }

    // The window's content as 8-bit red, green, blue triples, row 0 at the top.
    static std::string Screenshot(const std::string& id) { return X("import -window " + id + " -depth 8 rgb:-"); }

    static inline std::unique_ptr<testing::XvfbServer> server_;
    static inline std::string display_;
};

std::uint32_t Rgb(const std::string& shot, std::size_t index) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(shot[3 * index + k])); };
    return byte(0) << 16 | byte(1) << 8 | byte(2);
}

TEST_F(WindowTest, RunShowsTheGrowingSheetInACentredFixedWindowAndIgnoresInput) {
    constexpr std::uint32_t kSeed = 7;
    // Cells of 32 px: 512 of them, a run of about 8.5 s, so a busy machine's
    // slow X tools still look at the window while it grows.
    SheetSettings settings;
    settings.cellSize = 32.0f;
    const int cell = 32;
    const int width = settings.sheetWidth;
    const int height = settings.sheetHeight;
    TempFolder folder;
    const std::string windowedFile = folder.File("windowed.png");
    const std::string headlessFile = folder.File("headless.png");
    const std::string exe = TREESHEET_EXE;

    const ProcessResult headless =
        RunProcess({exe, "--headless", "--seed", std::to_string(kSeed), "--cell-size", std::to_string(cell),
                    "--output", headlessFile});
    ASSERT_EQ(headless.exitStatus, 0) << headless.standardError;

    const auto started = std::chrono::steady_clock::now();
    auto windowed = std::async(std::launch::async, [&] {
        return RunProcess({kEnv, "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display_, exe,
                           "--seed", std::to_string(kSeed), "--cell-size", std::to_string(cell), "--output",
                           windowedFile});
    });

    const std::vector<std::string> ids = FindWindows(kAtMost);
    if (ids.size() != 1 && windowed.wait_for(2s) == std::future_status::ready) {
        const ProcessResult ended = windowed.get();
        FAIL() << "no window; the program ended with " << ended.exitStatus << ": " << ended.standardError;
    }
    ASSERT_EQ(ids.size(), 1u) << "expected one visible window titled " << kWindowTitle;
    const std::string& id = ids[0];
    EXPECT_EQ(X("xdotool getwindowname " + id), std::string(kWindowTitle) + "\n");

    const std::string info = X("xwininfo -id " + id);
    EXPECT_EQ(Field(info, "Width:"), width);
    EXPECT_EQ(Field(info, "Height:"), height);
    EXPECT_EQ(Field(info, "Absolute upper-left X:"), (kScreenWidth - width) / 2);
    EXPECT_EQ(Field(info, "Absolute upper-left Y:"), (kScreenHeight - height) / 2);
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

    // Fixed size: the window manager is told the minimum and maximum are the size itself.
    const std::string hints = X("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_EQ(Field(hints, "minimum size:", 0), width) << hints;
    EXPECT_EQ(Field(hints, "minimum size:", 1), height) << hints;
    EXPECT_EQ(Field(hints, "maximum size:", 0), width) << hints;
    EXPECT_EQ(Field(hints, "maximum size:", 1), height) << hints;

    // Once trees show, every cell either holds its finished tree or is still
    // bare key colour, and the finished ones come first, column by column.
    // How many depends on the machine's load, but a paced run shows at most
    // one cell a frame, 60 a second, since it started; and a second look
    // shows more.
    RgbaImage expected(width, height);
    DrawingSurface expectedSurface(expected.pixels.data(), width, height);
    ASSERT_TRUE(PaintSheet(settings, PlanSheet(settings, kSeed), expectedSurface).PlanHeld());
    const int columns = ColumnCount(settings), rows = RowCount(settings);
    auto shownCells = [&](const std::string& shot) {
        EXPECT_EQ(shot.size(), static_cast<std::size_t>(width) * height * 3);
        if (shot.size() != static_cast<std::size_t>(width) * height * 3) return -1;
        int shown = 0;
        bool bareSeen = false;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                bool finished = true, bare = true;
                for (int y = row * cell; y < row * cell + cell; ++y) {
                    for (int x = column * cell; x < column * cell + cell; ++x) {
                        const std::size_t at = static_cast<std::size_t>(y) * width + x;
                        finished = finished && Rgb(shot, at) == (expected.pixels[at] & 0xFFFFFFu);
                        bare = bare && Rgb(shot, at) == kKeyColour;
                    }
                }
                EXPECT_TRUE(finished || bare) << "cell " << column << ", " << row << " is neither finished nor bare";
                EXPECT_FALSE(finished && bareSeen) << "cell " << column << ", " << row << " shown out of order";
                bareSeen = bareSeen || bare;
                shown += finished ? 1 : 0;
            }
        }
        return shown;
    };
    auto secondsSinceStart = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    std::this_thread::sleep_until(started + 900ms);
    int first = 0;
    double firstSeenBy = 0;
    do {
        first = shownCells(Screenshot(id));
        firstSeenBy = secondsSinceStart();
    } while (first == 0 && firstSeenBy < 5);
    EXPECT_GE(first, 1) << "no tree shown after " << firstSeenBy << " s";
    EXPECT_LE(first, 60 * firstSeenBy + 2) << "the run is not paced";
    std::this_thread::sleep_for(400ms);
    const int second = shownCells(Screenshot(id));
    EXPECT_GT(second, first) << "the sheet stopped growing";

    // A key, a click and a close request: the run goes on as if nothing happened.
    X("xdotool key --window " + id + " Escape q");
    X("xdotool mousemove --window " + id + " 300 200 click 1");
    SendCloseRequest(display_, std::stoul(id));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(windowed.wait_for(0s), std::future_status::timeout) << "the run ended early";
    EXPECT_EQ(FindWindows(0ms), ids) << "the window went away before the end of the run";

    const ProcessResult result = windowed.get();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(ReadFile(windowedFile) == ReadFile(headlessFile)) << "windowed and headless files differ";
    EXPECT_TRUE(FindWindows(0ms).empty()) << "the window outlived the program";
}

// The window module itself, in this process: the client area and what it
// shows are the buffer scaled by the zoom with nearest neighbour; the
// window's end closes it.
TEST_F(WindowTest, ShowsTheBufferZoomedWithNearestNeighbour) {
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~SavedVariable() { value ? setenv(name, value->c_str(), 1) : unsetenv(name); }
    };
    SavedVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");

    constexpr int kWidth = 40;
    constexpr int kHeight = 24;
    // Every pixel distinct: red tells the column, green the row.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
                             static_cast<std::uint32_t>(y * 10) << 8 | static_cast<std::uint32_t>(x + y));

    for (int zoom : {1, 3}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        std::unique_ptr<Window> window;
        const auto opened = Window::Open(kWidth, kHeight, zoom, kWindowTitle, window);
        ASSERT_NE(window, nullptr) << opened.Message();
        window->Show(pixels.data(), kWidth, kHeight);

        const std::vector<std::string> ids = FindWindows(2s);
        ASSERT_EQ(ids.size(), 1u);
        const std::string info = X("xwininfo -id " + ids[0]);
        EXPECT_EQ(Field(info, "Width:"), kWidth * zoom);
        EXPECT_EQ(Field(info, "Height:"), kHeight * zoom);
        EXPECT_EQ(Field(info, "Absolute upper-left X:"), (kScreenWidth - kWidth * zoom) / 2);
        EXPECT_EQ(Field(info, "Absolute upper-left Y:"), (kScreenHeight - kHeight * zoom) / 2);

        const std::string shot = Screenshot(ids[0]);
        ASSERT_EQ(shot.size(), static_cast<std::size_t>(kWidth * zoom * kHeight * zoom * 3));
        for (int y = 0; y < kHeight * zoom; ++y)
            for (int x = 0; x < kWidth * zoom; ++x)
                ASSERT_EQ(Rgb(shot, static_cast<std::size_t>(y) * kWidth * zoom + x),
                          pixels[static_cast<std::size_t>(y / zoom) * kWidth + x / zoom] & 0xFFFFFFu)
                    << "at " << x << ", " << y;

        window.reset();
        EXPECT_TRUE(FindWindows(0ms).empty()) << "the window outlived its object";
    }
}

// The interactive window under keys and clicks, as a user drives it: the title
// and the shown pixels follow each key; a picked tree is framed in the view
// and not in the file; Ctrl+S writes trees equal to their source cells and
// prints a command that remakes the same bytes headless.
TEST_F(WindowTest, InteractiveWindowFollowsKeysAndWritesPickedTrees) {
    TempFolder folder;
    const std::string exe = TREESHEET_EXE;
    const std::string out = folder.File("picked.png");
    auto session = std::async(std::launch::async, [&] {
        return RunProcess({kEnv, "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display_, exe,
                           "--interactive", "--seed", "7", "-o", out, "--atlas", folder.File("picked.json")});
    });
    const std::vector<std::string> ids = FindWindows(kAtMost, "^treesheet - seed");
    if (ids.size() != 1 && session.wait_for(2s) == std::future_status::ready) {
        const ProcessResult ended = session.get();
        FAIL() << "no interactive window; the program ended with " << ended.exitStatus << ": " << ended.standardError;
    }
    ASSERT_EQ(ids.size(), 1u) << "no interactive window";
    const std::string& id = ids[0];
    // A session that ended early (an internal error, say) fails the test at
    // once instead of leaving every later wait to run out.
    auto running = [&] { return session.wait_for(0s) != std::future_status::ready; };
    auto title = [&] {
        std::string text = X("xdotool getwindowname " + id);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    // Waits until the title holds text; the window sets it at once on a key.
    auto titleShows = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kAtMost;
        while (running() && title().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return title();
    };
    // The sheet a setting shows, painted here, as the window shows it (key colour and all).
    auto painted = [](const SheetSettings& settings, std::uint32_t seed) {
        RgbaImage image(settings.sheetWidth, settings.sheetHeight);
        DrawingSurface surface(image.pixels.data(), image.width, image.height);
        EXPECT_TRUE(PaintSheet(settings, PlanSheet(settings, seed), surface).PlanHeld());
        return image;
    };
    // Waits until the window shows the image outside the given cell (or all of it).
    auto shows = [&](const RgbaImage& image, int skipLeft, int skipTop) {
        const auto deadline = std::chrono::steady_clock::now() + kAtMost;
        std::size_t differing = 0;
        do {
            const std::string shot = Screenshot(id);
            if (shot.size() != image.pixels.size() * 3) continue;
            differing = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const bool skipped = x >= skipLeft && x < skipLeft + 64 && y >= skipTop && y < skipTop + 64;
                    const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
                    if (!skipped && Rgb(shot, at) != (image.pixels[at] & 0xFFFFFFu)) ++differing;
                }
            if (differing == 0) return true;
        } while (running() && std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << differing << " pixels differ from the expected sheet";
        return false;
    };

    SheetSettings settings;
    EXPECT_NE(titleShows("seed 7 - palette random").find("0 picked"), std::string::npos) << title();
    if (!running()) {
        const ProcessResult early = session.get();
        FAIL() << "the session ended with status " << early.exitStatus << ": " << early.standardError;
    }
    EXPECT_TRUE(shows(painted(settings, 7), -1000, -1000));

    // E turns every tree into the next species: each in turn, then random,
    // then broadleaf again.
    X("xdotool key --window " + id + " e");
    EXPECT_NE(titleShows("species conifer").find("seed 7 "), std::string::npos) << title();
    SheetSettings conifers = settings;
    TreeStyle coniferStyle = BuiltInStyle();
    coniferStyle.randomSpecies = {Species::Conifer};
    conifers.style = std::make_shared<const TreeStyle>(coniferStyle);
    EXPECT_TRUE(shows(painted(conifers, 7), -1000, -1000));
    X("xdotool key --window " + id + " e e e e e");
    EXPECT_NE(titleShows("species random").find("seed 7 "), std::string::npos) << title();
    X("xdotool key --window " + id + " e");
    EXPECT_NE(titleShows("species broadleaf").find("seed 7 "), std::string::npos) << title();
    EXPECT_TRUE(shows(painted(settings, 7), -1000, -1000));

    // P pins the first palette: title and pixels follow.
    X("xdotool key --window " + id + " p");
    EXPECT_NE(titleShows("palette green").find("seed 7"), std::string::npos) << title();
    settings.paletteChoice = 0;
    const RgbaImage green = painted(settings, 7);
    EXPECT_TRUE(shows(green, -1000, -1000));

    // V shows the trees in each state in turn: summer is the tree as it
    // stands; after the last state, the trees as they stand again.
    X("xdotool key --window " + id + " v");
    EXPECT_NE(titleShows("variant spring").find("palette green"), std::string::npos) << title();
    X("xdotool key --window " + id + " v");
    EXPECT_NE(titleShows("variant summer").find("palette green"), std::string::npos) << title();
    EXPECT_TRUE(shows(green, -1000, -1000));
    X("xdotool key --window " + id + " v v v v v v v v v");
    EXPECT_NE(titleShows("variant fall").find("palette green"), std::string::npos) << title();
    X("xdotool key --window " + id + " v");
    EXPECT_NE(titleShows("species broadleaf - cell").find("palette green"), std::string::npos) << title();
    EXPECT_TRUE(shows(green, -1000, -1000));

    // A click picks the tree in cell (1, 1): framed in the view only.
    X("xdotool mousemove --window " + id + " 100 100 click 1");
    EXPECT_NE(titleShows("1 picked").find("1 picked"), std::string::npos) << title();
    EXPECT_TRUE(shows(green, 64, 64));
    const std::string framed = Screenshot(id);
    ASSERT_EQ(framed.size(), green.pixels.size() * 3);
    EXPECT_EQ(Rgb(framed, 64 * 1024 + 64), 0xFFD700u) << "no frame around the picked tree";

    // Space moves to a new seed, Backspace back; the pick stays.
    X("xdotool key --window " + id + " space");
    const std::string moved = titleShows("seed ");
    const auto deadline = std::chrono::steady_clock::now() + kAtMost;
    while (title().find("seed 7 ") != std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(title().find("seed 7 "), std::string::npos) << "space kept the seed: " << title();
    X("xdotool key --window " + id + " BackSpace");
    EXPECT_NE(titleShows("seed 7 ").find("1 picked"), std::string::npos) << title();
    EXPECT_TRUE(shows(green, 64, 64));

    // Ctrl+S writes the picked tree and prints the command; Escape quits.
    X("xdotool key --window " + id + " ctrl+s");
    WaitForFile(out);
    // The window closes under xdotool's feet: its complaint goes with the output.
    X("xdotool key --window " + id + " Escape 2>&1");
    const ProcessResult result = session.get();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;

    // The file holds the tree, unframed, equal to its cell of the sheet.
    const testing::DecodedImage file = testing::DecodePng(ReadFile(out));
    ASSERT_EQ(file.width, 64);
    ASSERT_EQ(file.height, 64);
    RgbaImage keyed = green;
    KeyOutBackground(keyed);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(file.At(x, y), ReadPixel(keyed, 64 + x, 64 + y)) << x << ", " << y;

    // The printed command remakes the same bytes headless.
    const std::string& printed = result.standardOutput;
    ASSERT_EQ(CountLines(printed), 1) << printed;
    EXPECT_NE(printed.find("--trees 7:1:1"), std::string::npos) << printed;
    std::vector<std::string> words;
    std::istringstream split(printed);
    for (std::string word; split >> word;) words.push_back(word);
    const std::string first = ReadFile(out), firstAtlas = ReadFile(folder.File("picked.json"));
    std::filesystem::remove(out);
    const ProcessResult again = RunProcess(words);
    ASSERT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_TRUE(ReadFile(out) == first) << "the printed command made other bytes";
    EXPECT_EQ(nlohmann::json::parse(firstAtlas).at("frames").at("tree_000").at("recipe"), "7:1:1");
}

// A key that changes the settings drops the picks at once, with a note, so
// the title, the frames and Enter agree; a new seed keeps them. After the
// last drop (at a larger cell), Enter writes the whole sheet shown.
TEST_F(WindowTest, SettingsKeysDropPicksAndEnterWritesWhatIsShown) {
    TempFolder folder;
    const std::string out = folder.File("shown.png");
    auto session = std::async(std::launch::async, [&] {
        return RunProcess({kEnv, "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display_, TREESHEET_EXE,
                           "--interactive", "--seed", "7", "--width", "512", "--height", "256", "-o", out});
    });
    const std::vector<std::string> ids = FindWindows(kAtMost, "^treesheet - seed");
    ASSERT_EQ(ids.size(), 1u) << "no interactive window";
    const std::string& id = ids[0];
    auto running = [&] { return session.wait_for(0s) != std::future_status::ready; };
    auto title = [&] { return X("xdotool getwindowname " + id); };
    auto waitFor = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kAtMost;
        while (running() && title().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return title().find(text) != std::string::npos;
    };
    // Clicks until the tree is picked: a click on the sheet of the settings
    // before the key (the new one still painting) picks nothing.
    auto pick = [&] {
        const auto deadline = std::chrono::steady_clock::now() + kAtMost;
        while (running() && title().find(" 1 picked") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            X("xdotool mousemove --window " + id + " 20 20 click 1");
            std::this_thread::sleep_for(150ms);
        }
        return title().find(" 1 picked") != std::string::npos;
    };
    int drops = 0;
    for (const char* key : {"p", "l", "s", "b", "k", "k", "minus", "plus", "plus"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(pick()) << title();
        X("xdotool key --window " + id + " space");
        EXPECT_TRUE(waitFor(" 1 picked")) << "a new seed dropped the pick: " << title();
        X("xdotool key --window " + id + " " + key);
        EXPECT_TRUE(waitFor(" 0 picked")) << title();
        ++drops;
    }
    EXPECT_TRUE(waitFor("cell 80 ")) << title();
    X("xdotool key --window " + id + " Return");
    WaitForFile(out);
    X("xdotool key --window " + id + " Escape 2>&1");
    const ProcessResult result = session.get();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;

    // One note for each drop, then the command of the whole sheet at cell 80.
    std::istringstream lines(result.standardOutput);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(drops) + 1) << result.standardOutput;
    for (int i = 0; i < drops; ++i) EXPECT_NE(printed[i].find("1 picked trees dropped"), std::string::npos) << printed[i];
    EXPECT_EQ(printed.back().find("--trees"), std::string::npos) << printed.back();
    EXPECT_NE(printed.back().find("--cell-size 80"), std::string::npos) << printed.back();
    const testing::DecodedImage file = testing::DecodePng(ReadFile(out));
    EXPECT_EQ(file.width, 512);
    EXPECT_EQ(file.height, 256);
}

// What Ctrl+S writes and the command it prints, built in-process for runs
// the window can make: the printed command, run, writes the same bytes into
// every output.
TEST(WindowSave, PrintedCommandRemakesEveryOutput) {
    TempFolder folder;
    testing::WriteFile(folder.File("-forest.hex"), "1f3d1a\n2e5a26\n3f7a33\n58a046\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<TreeRecipe> picks;  // in the sheet of the settings the window starts with
        std::vector<std::string> outputs;
        std::optional<TreeState> variant = std::nullopt;  // the state the window shows
    };
    const std::vector<TreeRecipe> two = {{7, 1, 1}, {9, 0, 2}};
    const Case cases[] = {
        {"picked trees with frames, atlas and preview", {"--frames", "3"}, two, {"s.png", "s.json", "s.gif"}},
        {"picked trees at cell 8 with the default sway", {"--cell-size", "8", "--frames", "2"}, two, {"s.png", "s.json"}},
        {"palette file named with a dash, pixel look",
         {"--palette-file", folder.File("-forest.hex"), "--look", "pixel"}, two, {"s.png", "s.json"}},
        {"the whole sheet, laid out and bled", {"--margin", "2", "--spacing", "4", "--alpha-bleed"}, {}, {"s.png", "s.tsj"}},
        {"picked trees shown falling", {"--variants", "seasons"}, two, {"s.png", "s.json", "s.gif"}, TreeState::Fall},
        {"the whole sheet shown in winter", {}, {}, {"s.png", "s.tsj"}, TreeState::Winter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {"treesheet", "--interactive", "--width", "256", "--height", "192", "-o",
                                          folder.File("s.png")};
        for (const std::string& output : c.outputs) {
            if (output.ends_with(".gif")) words.insert(words.end(), {"--preview", folder.File(output)});
            if (output.ends_with(".json") || output.ends_with(".tsj")) words.insert(words.end(), {"--atlas", folder.File(output)});
        }
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<const char*> argv;
        for (const std::string& word : words) argv.push_back(word.c_str());
        const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(parsed.run) << parsed.errorLine;

        const RunOptions save =
            WindowSave(parsed.options, parsed.options.settings, 11, c.picks, parsed.options.settings, c.variant);
        if (c.variant) EXPECT_EQ(save.variants, std::vector<TreeState>{*c.variant});
        ASSERT_EQ(RunTreesheet(save), ExitStatus::kDone);
        std::vector<std::string> first;
        for (const std::string& output : c.outputs) {
            first.push_back(ReadFile(folder.File(output)));
            std::filesystem::remove(folder.File(output));
        }
        std::vector<std::string> printed;
        std::istringstream split(ReproducingCommand(TREESHEET_EXE, save, save.seed.value_or(0)));
        for (std::string word; split >> word;) printed.push_back(word);
        const ProcessResult again = RunProcess(printed);
        ASSERT_EQ(again.exitStatus, 0) << again.standardError;
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            EXPECT_FALSE(first[i].empty()) << c.outputs[i];
            EXPECT_TRUE(ReadFile(folder.File(c.outputs[i])) == first[i]) << c.outputs[i] << " differs";
        }
    }
}

// Without a display there is nothing to interact with: one line, exit 1.
TEST(NoWindow, InteractiveWithoutADisplayExitsOne) {
    const ProcessResult run = RunProcess({kEnv, "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                          TREESHEET_EXE, "--interactive"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
    EXPECT_NE(run.standardError.find("--interactive"), std::string::npos) << run.standardError;
}

// Without any display the default run still writes the sheet, unpaced,
// after one line saying why there is no window.
TEST(NoWindow, RunFallsBackToHeadlessWithOneLine) {
    TempFolder folder;
    const std::string exe = TREESHEET_EXE;
    const ProcessResult run = RunProcess({kEnv, "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                          exe, "--seed", "11", "--output", folder.File("a.png")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
    ASSERT_FALSE(run.standardError.empty());
    EXPECT_EQ(run.standardError.back(), '\n');
    EXPECT_NE(run.standardError.find("no window could be opened"), std::string::npos) << run.standardError;

    const ProcessResult headless = RunProcess({exe, "--headless", "--seed", "11", "--output", folder.File("b.png")});
    ASSERT_EQ(headless.exitStatus, 0);
    EXPECT_TRUE(ReadFile(folder.File("a.png")) == ReadFile(folder.File("b.png"))) << "the files differ";
}

// The loader tells a module it cannot find from one it finds but cannot load
// (a library the module needs is missing); either way the run goes on headless.
TEST(NoWindow, LoaderNamesAMissingModuleAndAMissingLibrary) {
    TempFolder folder;
    const std::string exe = folder.File("treesheet");
    std::filesystem::copy_file(TREESHEET_EXE, exe);
    struct Case {
        const char* name;
        bool placeModule;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"no module", false, {"was not found", TREESHEET_WINDOW_MODULE_FILE}},
        {"module needing a missing library", true,
         {"could not be loaded", "libtreesheet_gone.so", "No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placeModule) {
            std::filesystem::copy_file(TREESHEET_MODULE_NEEDING_GONE, folder.File(TREESHEET_WINDOW_MODULE_FILE));
        }
        const ProcessResult run = RunProcess({kEnv, "DISPLAY=:0", exe, "--seed", "3", "--output", folder.File("a.png")});
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(run.standardError.find(mention), std::string::npos) << run.standardError;
        }
        EXPECT_NE(run.standardError.find("generating headless"), std::string::npos) << run.standardError;
    }
}

}  // namespace
}  // namespace treesheet
