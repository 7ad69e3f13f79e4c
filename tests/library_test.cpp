// The C interface against the program: for a table of settings, the sheet and
// a tree painted through treesheet.h are the pixels of the program's PNG; a
// value is refused with the command line's own message; two handles paint at
// once (the suite carries the threads label).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/option_table.h"
#include "base/text.h"
#include "tests/test_support.h"
#include "library/settings_all.h"
#include "treesheet.h"

namespace treesheet {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Frees the settings when the scope ends, so a test that leaves early through a failed ASSERT
// still releases them.
struct Handle {
    ts_settings* settings = ts_settings_new();
    ~Handle() { ts_settings_free(settings); }
};

// The settings as the program's arguments: each NAME VALUE as --NAME VALUE,
// a flag (empty value) alone.
std::vector<std::string> ProgramArguments(const Settings& settings) {
    std::vector<std::string> arguments;
    for (const auto& [name, value] : settings) {
        arguments.push_back("--" + name);
        if (!value.empty()) arguments.push_back(value);
    }
    return arguments;
}

// The arguments as one line, for a failure's trace.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    return line;
}

// The program's PNG for the arguments, decoded; fails the test when the run fails.
testing::DecodedImage ProgramImage(const testing::TempFolder& folder, std::vector<std::string> arguments) {
    // The name is fixed, so a second run in the same folder overwrites the first PNG. The first
    // image has to be decoded before the next call, as it is here on return.
    const std::string png = folder.File("program.png");
    std::vector<std::string> command = {TREESHEET_EXE, "--headless", "-o", png};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const testing::ProcessResult run = testing::RunProcess(command);
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns
    // an image.
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    return testing::DecodePng(testing::ReadFile(png));
}

// The library's RGBA rows as 0xAARRGGBB pixels, the decoded PNG's form.
std::vector<std::uint32_t> AsPixels(const std::vector<std::uint8_t>& rgba, int width, int height, std::size_t stride) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows start stride bytes apart, not width * 4, so the padding after each row is
            // stepped over.
            const std::uint8_t* p = &rgba[y * stride + x * 4];
            // The bytes are widened before the shift, since an alpha of 255 shifted by 24 would
            // not fit a signed int. The bytes 2E 4A 1F FF become 0xFF2E4A1F.
            pixels.push_back(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
        }
    }
    return pixels;
}

// When the size call is refused, pixels stays empty and status holds the refusal. After a refused
// paint, pixels is still filled from the buffer, so status has to be looked at first.
struct LibraryPainted {
    int status = TS_OK;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Paints the sheet (or the tree at column, row) with a stride wider than a
// row, so rows that ran into each other would show.
LibraryPainted PaintThroughLibrary(const ts_settings* settings, std::uint32_t seed, bool tree = false, int column = 0,
                                   int row = 0) {
    LibraryPainted painted;
    // The size is asked first because the buffer and its stride are built from it. A tree is
    // measured by its own call, as its image is one square and not the sheet.
    painted.status = tree ? ts_tree_size(settings, &painted.width, &painted.height)
                          : ts_sheet_size(settings, &painted.width, &painted.height);
    if (painted.status != TS_OK) return painted;
    // Twelve bytes are three spare pixels per row: a tree 64 pixels wide gets a stride of 64 * 4 +
    // 12 = 268.
    const std::size_t stride = static_cast<std::size_t>(painted.width) * 4 + 12;
    // The whole buffer starts as 0xA5, so the loop below can tell whether a paint call wrote into
    // the padding.
    std::vector<std::uint8_t> rgba(stride * painted.height, 0xA5);
    painted.status = tree ? ts_paint_tree(settings, seed, column, row, rgba.data(), stride)
                          : ts_paint_sheet(settings, seed, rgba.data(), stride);
    for (int y = 0; y < painted.height; ++y) {
        for (std::size_t pad = painted.width * 4; pad < stride; ++pad) EXPECT_EQ(rgba[y * stride + pad], 0xA5);
    }
    painted.pixels = AsPixels(rgba, painted.width, painted.height, stride);
    return painted;
}

// Sets the values in the order given and stops at the first one refused. The ASSERT leaves only
// this function: the calling test goes on with whatever was set, so it has to check its own
// results.
void Apply(ts_settings* settings, const Settings& values) {
    for (const auto& [name, value] : values) {
        // A flag goes in as an empty string, which turns it on. A null pointer would instead put
        // the option back to its default.
        ASSERT_EQ(ts_settings_set(settings, name.c_str(), value.c_str()), TS_OK)
            << name << " " << value << ": " << ts_last_error(settings);
    }
}

// One row of the table. A setting's value that starts with @ names a file the test writes into its
// own folder, and treeColumn and treeRow pick the square painted alone in the second half of the
// test.
struct PixelCase {
    std::string label;
    Settings settings;
    std::uint32_t seed;
    int treeColumn, treeRow;
};

// A failing case is named by its label, not by its bytes.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.label; }

class LibraryPixelsTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(LibraryPixelsTest, SheetAndTreeAreTheProgramsPixels) {
    const PixelCase& c = GetParam();
    testing::TempFolder folder;
    testing::WriteFile(folder.File("warm.hex"), "# warm\nf4d35e\nee964b\nf95738\n0d3b66\n3a5a40\nfaf0ca\n");
    testing::WriteFile(folder.File("strip.png"), testing::PngStrip({0xFF2E4A1Fu, 0xFF5C8A3Au, 0xFF9BC25Bu, 0xFFD9E8A1u}));
    Settings settings = c.settings;
    for (auto& [name, value] : settings) {
        if (value.starts_with("@")) value = folder.File(value.substr(1));
    }
    Handle handle;
    Apply(handle.settings, settings);

    const LibraryPainted sheet = PaintThroughLibrary(handle.settings, c.seed);
    ASSERT_EQ(sheet.status, TS_OK) << ts_last_error(handle.settings);
    std::vector<std::string> arguments = ProgramArguments(settings);
    bool picked = false;
    for (const auto& [name, value] : settings) picked = picked || name == "trees";
    if (!picked) arguments.insert(arguments.end(), {"--seed", std::to_string(c.seed)});
    const testing::DecodedImage program = ProgramImage(folder, arguments);
    ASSERT_EQ(sheet.width, program.width);
    ASSERT_EQ(sheet.height, program.height);
    EXPECT_TRUE(sheet.pixels == program.pixels) << c.label << ": the sheet differs from the program's PNG";

    // One tree: as --trees makes its square, without the sheet's layout.
    const LibraryPainted tree = PaintThroughLibrary(handle.settings, c.seed, true, c.treeColumn, c.treeRow);
    ASSERT_EQ(tree.status, TS_OK) << ts_last_error(handle.settings);
    std::vector<std::string> treeArguments;
    for (const auto& [name, value] : settings) {
        if (name == "margin" || name == "spacing" || name == "extrude" || name == "frames" || name == "sway" ||
            name == "fps" || name == "trees" || name == "variants" ||
            (picked && (name == "columns" || name == "rows"))) {
            continue;
        }
        treeArguments.push_back("--" + name);
        if (!value.empty()) treeArguments.push_back(value);
    }
    treeArguments.insert(treeArguments.end(), {"--trees", std::to_string(c.seed) + ":" + std::to_string(c.treeColumn) +
                                                              ":" + std::to_string(c.treeRow)});
    if (std::find(treeArguments.begin(), treeArguments.end(), "--columns") != treeArguments.end()) {
        // --columns and --rows count squares with --trees: the source sheet's
        // size is given in pixels instead.
        int width = 0, height = 0;
        Handle sizes;
        Settings source;
        for (const auto& [name, value] : settings) {
            if (name == "cell-size") source.emplace_back(name, value);
            if (name == "columns" || name == "rows") source.emplace_back(name, value);
        }
        Apply(sizes.settings, source);
        ASSERT_EQ(ts_sheet_size(sizes.settings, &width, &height), TS_OK);
        std::vector<std::string> replaced;
        for (std::size_t i = 0; i < treeArguments.size(); ++i) {
            if (treeArguments[i] == "--columns") {
                replaced.insert(replaced.end(), {"--width", std::to_string(width)});
                ++i;
            } else if (treeArguments[i] == "--rows") {
                replaced.insert(replaced.end(), {"--height", std::to_string(height)});
                ++i;
            } else {
                replaced.push_back(treeArguments[i]);
            }
        }
        treeArguments = replaced;
    }
    const testing::DecodedImage programTree = ProgramImage(folder, treeArguments);
    ASSERT_EQ(tree.width, programTree.width);
    ASSERT_EQ(tree.height, programTree.height);
    EXPECT_TRUE(tree.pixels == programTree.pixels) << c.label << ": the tree differs from the program's square";
}

// Between them, the cases set every option the library takes (checked below).
const std::vector<PixelCase> kPixelCases = {
    PixelCase{"default", {}, 7, 3, 2},
    PixelCase{"whole cells, palette, cut by nothing", {{"cell-size", "48"}, {"palette", "green"}, {"columns", "8"},
                                                       {"rows", "4"}}, 2026, 7, 3},
    PixelCase{"a shipped style by name, its palette, the pixel look",
              {{"style", "winter"}, {"palette", "snowy-oak"}, {"look", "pixel"}, {"cell-size", "32"},
               {"width", "256"}, {"height", "128"}}, 42, 1, 1},
    PixelCase{"laid out again, extruded and bled",
              {{"columns", "6"}, {"rows", "3"}, {"margin", "1"}, {"spacing", "2"}, {"extrude", "1"},
               {"alpha-bleed", ""}}, 99, 5, 2},
    PixelCase{"swaying frames", {{"frames", "4"}, {"sway", "3"}, {"fps", "12"}, {"cell-size", "40"},
                                 {"width", "120"}, {"height", "80"}}, 5, 2, 1},
    PixelCase{"picked trees", {{"trees", "7:1:1,2026:3:0,42:15:7"}, {"columns", "2"}, {"alpha-bleed", ""}}, 7, 15, 7},
    PixelCase{"cut cells, palette files and quantizing",
              {{"width", "300"}, {"height", "100"}, {"palette-file", "@strip.png"}, {"quantize", "@warm.hex"}},
              11, 4, 1},
    PixelCase{"blob shape, layout, size class, a fractional cell",
              {{"blob-shape", "tilted"}, {"layout", "cone"}, {"size-class", "2"}, {"cell-size", "37.5"},
               {"width", "400"}, {"height", "150"}}, 4294967295u, 9, 3},
    PixelCase{"species at random, shadows baked under the trees, bled",
              {{"species", "random"}, {"shadow", "baked"}, {"columns", "5"}, {"rows", "3"}, {"alpha-bleed", ""}},
              8, 4, 2},
    PixelCase{"variants, the leafy ones swaying, laid out again",
              {{"variants", "winter,stump,fall"}, {"frames", "2"}, {"cell-size", "32"}, {"columns", "3"},
               {"rows", "2"}, {"spacing", "2"}, {"species", "random"}}, 13, 2, 1},
    PixelCase{"swaying pixel-look conifers, each frame's shadow baked",
              {{"look", "pixel"}, {"species", "conifer"}, {"shadow", "baked"}, {"frames", "3"}, {"columns", "4"},
               {"rows", "2"}}, 21, 3, 1},
    PixelCase{"pixel-look trees of every species standing on contact shadows, swaying",
              {{"look", "pixel"}, {"species", "random"}, {"shadow", "contact"}, {"frames", "2"}, {"columns", "4"},
               {"rows", "2"}}, 33, 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Settings, LibraryPixelsTest, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

// One tree in one state is the square of that frame the program writes
// for the tree picked in that state alone; a name or frame that is none is
// refused, and nothing is written past the one square.
TEST(LibraryTest, ATreeInAStateIsTheProgramsSquareOfIt) {
    testing::TempFolder folder;
    Handle handle;
    const Settings settings = {{"cell-size", "32"}, {"width", "128"}, {"height", "64"}, {"species", "random"},
                               {"frames", "3"}, {"variants", "hit"}};
    Apply(handle.settings, settings);
    int width = 0, height = 0;
    ASSERT_EQ(ts_tree_size(handle.settings, &width, &height), TS_OK);
    ASSERT_EQ(width, 32);
    const struct {
        const char* variant;
        int frame;
    } cases[] = {{"fall", 5}, {"fall", 0}, {"winter", 2}, {"stump", 0}, {"summer", 1}};
    for (const auto& c : cases) {
        const std::size_t stride = 32 * 4 + 8;
        std::vector<std::uint8_t> rgba(stride * 32 + 64, 0xA5);
        ASSERT_EQ(ts_paint_tree_variant(handle.settings, 77, 3, 1, c.variant, c.frame, rgba.data(), stride), TS_OK)
            << c.variant << " " << c.frame << ": " << ts_last_error(handle.settings);
        for (std::size_t k = stride * 31 + 32 * 4; k < rgba.size(); ++k) ASSERT_EQ(rgba[k], 0xA5) << c.variant;
        const testing::DecodedImage program =
            ProgramImage(folder, {"--cell-size", "32", "--width", "128", "--height", "64", "--species", "random",
                                  "--frames", "3", "--trees", "77:3:1", "--variants", c.variant});
        std::vector<std::uint32_t> square;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) square.push_back(program.pixels[static_cast<std::size_t>(y) * program.width + c.frame * 32 + x]);
        }
        EXPECT_EQ(AsPixels(rgba, 32, 32, stride), square) << c.variant << " " << c.frame;
    }
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    const struct {
        const char* variant;
        int frame;
        int status;
        const char* said;
    } refused[] = {
        {"seasons", 0, TS_BAD_VALUE, "no variant is named 'seasons'"},
        {"fall", 6, TS_BAD_INPUT, "frame 6 of fall, which has 6 frames (0 to 5)"},
        {"stump", 1, TS_BAD_INPUT, "frame 1 of stump, which has 1 frame (0 to 0)"},
        {"winter", -1, TS_BAD_INPUT, "frame -1 of winter"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(ts_paint_tree_variant(handle.settings, 77, 3, 1, c.variant, c.frame, rgba.data(), 32 * 4), c.status);
        EXPECT_NE(std::string(ts_last_error(handle.settings)).find(c.said), std::string::npos)
            << ts_last_error(handle.settings);
    }
    EXPECT_EQ(ts_paint_tree_variant(handle.settings, 77, 3, 1, nullptr, 0, rgba.data(), 32 * 4), TS_INVALID_ARGUMENT);
    EXPECT_EQ(ts_paint_tree_variant(handle.settings, 77, 4, 1, "fall", 0, rgba.data(), 32 * 4), TS_BAD_INPUT);
    // The pixel look paints every state too, each the program's square of it.
    ASSERT_EQ(ts_settings_set(handle.settings, "look", "pixel"), TS_OK);
    ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK);
    for (const char* variant : {"winter", "fall"}) {
        ASSERT_EQ(ts_paint_tree_variant(handle.settings, 77, 3, 1, variant, 0, rgba.data(), 32 * 4), TS_OK)
            << ts_last_error(handle.settings);
        const testing::DecodedImage program =
            ProgramImage(folder, {"--cell-size", "32", "--width", "128", "--height", "64", "--species", "random",
                                  "--frames", "3", "--trees", "77:3:1", "--variants", variant, "--look", "pixel"});
        std::vector<std::uint32_t> square;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) square.push_back(program.pixels[static_cast<std::size_t>(y) * program.width + x]);
        }
        EXPECT_EQ(AsPixels(rgba, 32, 32, 32 * 4), square) << variant;
    }
}

// An option the library takes but no case paints would be taken untested,
// as the options of the run once were.
TEST(LibraryTest, ThePixelCasesSetEveryOptionTheLibraryTakes) {
    for (const OptionDef& option : OptionTable()) {
        if (option.shapes == Shapes::kRun) continue;
        const std::string name = option.longName.substr(2);
        bool set = false;
        for (const PixelCase& c : kPixelCases) {
            for (const auto& [given, value] : c.settings) set = set || given == name;
        }
        EXPECT_TRUE(set) << option.longName << " is taken by the library, and no pixel case sets it";
    }
}

// What the command line says of a line, without the program's name. The
// output it would write lies in a folder of the test's own.
std::string ProgramRefusal(const std::vector<std::string>& arguments) {
    const testing::TempFolder folder;
    std::vector<std::string> command = {TREESHEET_EXE, "--headless", "-o", folder.File("refused.png")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const testing::ProcessResult run = testing::RunProcess(command);
    // Status 2 is the program's exit for a refused command line. Any other status fails the
    // calling test here, before the messages are compared.
    EXPECT_EQ(run.exitStatus, 2) << run.standardError;
    std::string line = run.standardError;
    // The prefix is 11 characters long, counting the colon and the space.
    if (line.starts_with("treesheet: ")) line.erase(0, 11);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

TEST(LibraryTest, AValueIsRefusedWithTheCommandLinesMessage) {
    const testing::TempFolder folder;
    // The status tells the kinds of refusal apart: a known option with a wrong value, a style or
    // file that cannot be read, a pick without its row (5:1), and an unknown option name. 16385 is
    // one above the largest width accepted.
    const struct {
        std::string name, value;
        int status;
    } cases[] = {
        {"cell-size", "0", TS_BAD_VALUE},      {"cell-size", "big", TS_BAD_VALUE},
        {"width", "16385", TS_BAD_VALUE},      {"palette", "purple", TS_BAD_VALUE},
        {"layout", "spiral", TS_BAD_VALUE},    {"look", "pixels", TS_BAD_VALUE},
        {"style", "wintr", TS_CANNOT_READ},    {"trees", "5:1", TS_BAD_INPUT},
        {"cell-sise", "48", TS_BAD_REQUEST},   {"margin", "-1", TS_BAD_VALUE},
        {"palette-file", folder.File("missing.gpl"), TS_CANNOT_READ},
    };
    for (const auto& c : cases) {
        Handle handle;
        EXPECT_EQ(ts_settings_set(handle.settings, c.name.c_str(), c.value.c_str()), c.status) << c.name << " " << c.value;
        // The message is read before the next call on the handle, because a call that succeeds
        // leaves it empty, as checked below.
        EXPECT_EQ(ts_last_error(handle.settings), ProgramRefusal({"--" + c.name, c.value})) << c.name << " " << c.value;
        // Nothing refused is kept: the sheet is the default one.
        int width = 0, height = 0;
        EXPECT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK);
        EXPECT_EQ(std::string(ts_last_error(handle.settings)), "");
        // The default sheet is 16 by 8 squares of 64 pixels.
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 512);
    }
}

TEST(LibraryTest, TheWholeSetIsCheckedWhenSizedOrPainted) {
    // Each alone is fine; together they break the sheet's limit, or wait
    // for a partner that never comes.
    const std::vector<Settings> sets = {
        {{"width", "16384"}, {"height", "16384"}},
        {{"sway", "2"}},
        {{"extrude", "2"}, {"spacing", "3"}},
        {{"columns", "4"}, {"width", "100"}},
    };
    for (const Settings& set : sets) {
        Handle handle;
        Apply(handle.settings, set);
        int width = 0, height = 0;
        const int status = ts_sheet_size(handle.settings, &width, &height);
        EXPECT_NE(status, TS_OK);
        EXPECT_EQ(ts_last_error(handle.settings), ProgramRefusal(ProgramArguments(set)));
        // Room for one pixel is enough: the paint call has to refuse the set with the same status
        // as the size call, before the short stride or the buffer comes into play.
        std::vector<std::uint8_t> rgba(4);
        EXPECT_EQ(ts_paint_sheet(handle.settings, 1, rgba.data(), 4), status);
    }
}

// One handle is carried through every step, so each expectation rests on the settings left by the
// steps before it.
TEST(LibraryTest, SettingsWaitForTheirPartnersReplaceAndReset) {
    Handle handle;
    // A value only another option makes right waits for it.
    ASSERT_EQ(ts_settings_set(handle.settings, "sway", "3"), TS_OK) << ts_last_error(handle.settings);
    ASSERT_EQ(ts_settings_set(handle.settings, "frames", "2"), TS_OK);
    // The style set first, its palette is taken.
    ASSERT_EQ(ts_settings_set(handle.settings, "style", "dark-forest"), TS_OK) << ts_last_error(handle.settings);
    Apply(handle.settings, {{"columns", "4"}, {"rows", "2"}});
    int width = 0, height = 0;
    ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK) << ts_last_error(handle.settings);
    // With frames, each tree gets a row of its own and its frames run across: 4 by 2 squares are 8
    // trees, so 8 rows of 2 frames.
    EXPECT_EQ(width, 2 * 64);
    EXPECT_EQ(height, 8 * 64);
    // Set again, an option is replaced; null takes it back to its default.
    ASSERT_EQ(ts_settings_set(handle.settings, "frames", "3"), TS_OK);
    ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK);
    EXPECT_EQ(width, 3 * 64);
    // Between these two calls sway stands without frames. That is accepted while setting and would
    // be refused only when sizing, so the size is asked after both are reset.
    ASSERT_EQ(ts_settings_set(handle.settings, "frames", nullptr), TS_OK);
    ASSERT_EQ(ts_settings_set(handle.settings, "sway", nullptr), TS_OK);
    ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK) << ts_last_error(handle.settings);
    // Without frames the squares return to their 4 columns and 2 rows, 256 by 128 pixels.
    EXPECT_EQ(width, 4 * 64);
    EXPECT_EQ(height, 2 * 64);
    // Flags: on with "", "true" or "1", off with "false" or "0", nothing else.
    for (const char* on : {"", "true", "1"}) EXPECT_EQ(ts_settings_set(handle.settings, "alpha-bleed", on), TS_OK);
    for (const char* off : {"false", "0"}) EXPECT_EQ(ts_settings_set(handle.settings, "alpha-bleed", off), TS_OK);
    EXPECT_EQ(ts_settings_set(handle.settings, "alpha-bleed", "yes"), TS_BAD_VALUE);
    EXPECT_NE(std::string(ts_last_error(handle.settings)).find("--alpha-bleed"), std::string::npos);
}

// A value the command line would take for the option, so that only the
// option itself can be the reason for a refusal.
std::string TakenValue(const OptionDef& option) {
    switch (option.kind) {
        case ValueKind::kNone: return "";
        case ValueKind::kInteger: return std::to_string(option.min);
        case ValueKind::kReal: return ShortestText(static_cast<float>(option.realMin));
        case ValueKind::kWord: return option.words.front();
        case ValueKind::kInputFile:
        case ValueKind::kOutputFile: return option.extensions.empty() ? "x.png" : "x" + option.extensions.front();
        case ValueKind::kTreeList: return "7:1:1";
        case ValueKind::kText: return "x";
    }
    return "x";
}

// Every option of the run is refused naming it, whatever its value, and
// leaves nothing behind: the next call sizes the default sheet and says
// nothing of it. An option that shapes the sheet only by its words takes
// those and refuses a file.
TEST(LibraryTest, OptionsOfTheRunAreRefusedNamingThem) {
    for (const OptionDef& option : OptionTable()) {
        const std::string name = option.longName.substr(2);
        SCOPED_TRACE(option.longName);
        Handle handle;
        if (option.shapes == Shapes::kSheetByWord) {
            for (const std::string& word : option.words) {
                EXPECT_EQ(ts_settings_set(handle.settings, name.c_str(), word.c_str()), TS_OK)
                    << ts_last_error(handle.settings);
            }
            EXPECT_EQ(ts_settings_set(handle.settings, name.c_str(), "x.png"), TS_NOT_A_SETTING);
            EXPECT_EQ(ts_last_error(handle.settings),
                      option.longName + " 'x.png' is not a sheet setting: it names a file beside the sheet; accepted: " +
                          ListedWords(option.words, " or "));
            continue;
        }
        if (option.shapes != Shapes::kRun) continue;
        for (const std::string& value : {TakenValue(option), std::string("1")}) {
            EXPECT_EQ(ts_settings_set(handle.settings, name.c_str(), value.c_str()), TS_NOT_A_SETTING) << value;
            const std::string message = ts_last_error(handle.settings);
            EXPECT_TRUE(message.starts_with(option.longName + " is not a sheet setting")) << message;
        }
        int width = 0, height = 0;
        EXPECT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK) << ts_last_error(handle.settings);
        EXPECT_STREQ(ts_last_error(handle.settings), "");
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 512);
    }
}

TEST(LibraryTest, BadArgumentsAreRefused) {
    Handle handle;
    EXPECT_EQ(ts_settings_set(nullptr, "width", "5"), TS_INVALID_ARGUMENT);
    EXPECT_EQ(ts_settings_set(handle.settings, nullptr, "5"), TS_INVALID_ARGUMENT);
    int width = 0, height = 0;
    EXPECT_EQ(ts_sheet_size(handle.settings, nullptr, &height), TS_INVALID_ARGUMENT);
    std::vector<std::uint8_t> row(1024 * 4 * 512);
    EXPECT_EQ(ts_paint_sheet(handle.settings, 1, nullptr, 4096), TS_INVALID_ARGUMENT);
    EXPECT_EQ(ts_paint_sheet(handle.settings, 1, row.data(), 4095), TS_INVALID_ARGUMENT);
    EXPECT_EQ(ts_tree_size(handle.settings, &width, &height), TS_OK);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(ts_paint_tree(handle.settings, 1, 16, 0, row.data(), 256), TS_BAD_INPUT);
    EXPECT_NE(std::string(ts_last_error(handle.settings)).find("bad column"), std::string::npos);
    EXPECT_EQ(ts_paint_tree(handle.settings, 1, 0, -1, row.data(), 256), TS_BAD_INPUT);
    EXPECT_STREQ(ts_status_text(TS_OK), "done");
    EXPECT_STREQ(ts_status_text(TS_BAD_VALUE), "bad value");
    EXPECT_STREQ(ts_status_text(TS_NOT_A_SETTING), "not a sheet setting");
    EXPECT_STREQ(ts_status_text(999), "unknown status");
    EXPECT_STREQ(ts_status_text(-1), "unknown status");
}

// Words the command line could never read as one option are refused, each
// naming what is wrong, and leave the handle as it was: an empty name, a
// name holding its value after '=' (the command line's --name=value), a name
// with its dashes, an empty value where a value is needed.
TEST(LibraryTest, MisshapenNamesAndEmptyValuesAreRefusedNamingTheProblem) {
    const struct {
        const char* name;
        const char* value;
        int status;
        std::string message;  // empty: the program's own refusal of --name value
    } cases[] = {
        {"", "48", TS_BAD_REQUEST, "no option name: give an option's long name without its dashes, as cell-size"},
        {"", nullptr, TS_BAD_REQUEST, "no option name: give an option's long name without its dashes, as cell-size"},
        {"cell-size=48", nullptr, TS_BAD_REQUEST,
         "option name 'cell-size=48' holds '=': give the name and the value apart (name 'cell-size', value '48')"},
        {"cell-size=48", "32", TS_BAD_REQUEST,
         "option name 'cell-size=48' holds '=': give the name and the value apart (name 'cell-size', value '48')"},
        {"=", "", TS_BAD_REQUEST, "option name '=' holds '=': give the name and the value apart (name '', value '')"},
        {"--cell-size", "48", TS_BAD_REQUEST,
         "option name '--cell-size' begins with '-': give the long name without its dashes ('cell-size')"},
        {"-", "48", TS_BAD_REQUEST, "option name '-' begins with '-': give the long name without its dashes"},
        {"cell-size", "", TS_BAD_REQUEST, ""},
        {"palette", "", TS_BAD_REQUEST, ""},
        {"shadow", "", TS_BAD_REQUEST, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.value ? c.value : "(null)"));
        Handle handle;
        ASSERT_EQ(ts_settings_set(handle.settings, "width", "256"), TS_OK);
        EXPECT_EQ(ts_settings_set(handle.settings, c.name, c.value), c.status);
        EXPECT_EQ(ts_last_error(handle.settings),
                  c.message.empty() ? ProgramRefusal({"--" + std::string(c.name), c.value}) : c.message);
        int width = 0, height = 0;
        ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK) << ts_last_error(handle.settings);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 512);
    }
}

// What an unknown name is said to be near is always a setting: a handle
// never advises an option it refuses, before or after refusing one.
TEST(LibraryTest, AnUnknownNamesNearestNameIsASetting) {
    Handle handle;
    for (const OptionDef& option : OptionTable()) {
        const std::string name = option.longName.substr(2);
        if (name.size() < 4) continue;
        SCOPED_TRACE(option.longName);
        // A refused option of the run first, then its name misspelt.
        if (option.shapes == Shapes::kRun) {
            ASSERT_EQ(ts_settings_set(handle.settings, name.c_str(), "1"), TS_NOT_A_SETTING);
        }
        const std::string misspelt = name.substr(0, name.size() - 1) + "q";
        ASSERT_EQ(ts_settings_set(handle.settings, misspelt.c_str(), "1"), TS_BAD_REQUEST);
        const std::string message = ts_last_error(handle.settings);
        EXPECT_TRUE(message.starts_with("unknown option '--" + misspelt + "'")) << message;
        EXPECT_TRUE(message.ends_with("see --help for the options")) << message;
        const std::size_t at = message.find("did you mean --");
        if (option.shapes != Shapes::kRun) {
            // The setting itself is the nearest there is.
            EXPECT_NE(at, std::string::npos) << message;
        }
        if (at == std::string::npos) continue;
        const std::size_t from = at + std::strlen("did you mean --");
        const std::string suggested = message.substr(from, message.find('?', from) - from);
        const auto known = std::find_if(OptionTable().begin(), OptionTable().end(),
                                        [&](const OptionDef& o) { return o.longName == "--" + suggested; });
        ASSERT_NE(known, OptionTable().end()) << message;
        EXPECT_NE(known->shapes, Shapes::kRun) << message << ": the library refuses --" << suggested;
    }
}

// A baked shadow is painted: every pixel of a tree is as without it, and
// the ground around the trees takes the shadow's colour.
TEST(LibraryTest, ABakedShadowIsPaintedUnderTheTrees) {
    const Settings sheet = {{"columns", "4"}, {"rows", "2"}, {"cell-size", "48"}};
    Handle plain, shadowed;
    Apply(plain.settings, sheet);
    Apply(shadowed.settings, sheet);
    Apply(shadowed.settings, {{"shadow", "baked"}});
    const LibraryPainted without = PaintThroughLibrary(plain.settings, 19);
    const LibraryPainted with = PaintThroughLibrary(shadowed.settings, 19);
    ASSERT_EQ(without.status, TS_OK);
    ASSERT_EQ(with.status, TS_OK) << ts_last_error(shadowed.settings);
    ASSERT_EQ(with.pixels.size(), without.pixels.size());
    std::size_t shaded = 0;
    for (std::size_t i = 0; i < with.pixels.size(); ++i) {
        if (without.pixels[i] >> 24 == 0xFF) {
            ASSERT_EQ(with.pixels[i], without.pixels[i]) << "a tree pixel changed at " << i;
        } else if (with.pixels[i] >> 24 != 0) {
            ++shaded;
        }
    }
    // Each of the eight trees casts a shadow of its own.
    EXPECT_GT(shaded, 8u * 20u);
    // Taken back to its default, the shadow goes.
    ASSERT_EQ(ts_settings_set(shadowed.settings, "shadow", nullptr), TS_OK);
    EXPECT_TRUE(PaintThroughLibrary(shadowed.settings, 19).pixels == without.pixels);
}

// A stride so large that a row's offset wraps round would write before the
// buffer: every painting call refuses it, naming it, with nothing written
// (under AddressSanitizer a write would be caught where it lands).
TEST(LibraryTest, StridesWhoseRowsWouldOverflowAreRefusedWithNothingWritten) {
    Handle handle;
    Apply(handle.settings, {{"width", "128"}, {"height", "64"}, {"cell-size", "32"}});
    const struct {
        const char* what;
        bool tree;
        std::size_t rowBytes, rows;
    } calls[] = {{"sheet", false, 128 * 4, 64}, {"tree", true, 32 * 4, 32}};
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    for (const auto& call : calls) {
        // Rows that land just before the buffer (the stride is minus a row),
        // far beyond it, and the first stride whose last row's offset wraps.
        for (const std::size_t stride : {kLargest, kLargest - call.rowBytes + 1, kLargest / 2 + 1,
                                         (kLargest - call.rowBytes) / (call.rows - 1) + 1}) {
            SCOPED_TRACE(std::string(call.what) + ", stride " + std::to_string(stride));
            constexpr std::size_t kGuard = 64 * 1024;
            std::vector<std::uint8_t> memory(kGuard + call.rowBytes * call.rows + kGuard, 0x5A);
            std::uint8_t* rgba = memory.data() + kGuard;
            const int status = call.tree ? ts_paint_tree(handle.settings, 3, 1, 1, rgba, stride)
                                         : ts_paint_sheet(handle.settings, 3, rgba, stride);
            EXPECT_EQ(status, TS_INVALID_ARGUMENT);
            EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](std::uint8_t byte) { return byte == 0x5A; }));
            const std::string message = ts_last_error(handle.settings);
            EXPECT_TRUE(message.starts_with("a row stride of " + std::to_string(stride) + " bytes")) << message;
            EXPECT_NE(message.find("at least " + std::to_string(call.rowBytes)), std::string::npos) << message;
        }
        // The tightest stride there is still paints.
        std::vector<std::uint8_t> rgba(call.rowBytes * call.rows);
        EXPECT_EQ(call.tree ? ts_paint_tree(handle.settings, 3, 1, 1, rgba.data(), call.rowBytes)
                            : ts_paint_sheet(handle.settings, 3, rgba.data(), call.rowBytes),
                  TS_OK);
    }
}

// The web module's entry: options given at once are read together, as the
// command line reads its line, so their order does not matter; a refusal
// is the program's, about the option its message names, with nothing kept.
TEST(LibraryTest, OptionsSetAtOnceAreReadInAnyOrder) {
    struct SetAll {
        int status;
        std::size_t refused;
    };
    auto setAll = [](ts_settings* settings, const Settings& given) {
        std::vector<const char*> names, values;
        for (const auto& [name, value] : given) {
            names.push_back(name.c_str());
            values.push_back(value.c_str());
        }
        SetAll result{};
        result.status = tsw_settings_set_all(settings, names.data(), values.data(), given.size(), &result.refused);
        return result;
    };
    const std::vector<Settings> taken = {
        {{"palette", "snowy-pine"}, {"style", "winter"}, {"width", "256"}, {"height", "128"}},
        {{"trees", "7:20:1,3:0:0"}, {"width", "2048"}},
        {{"columns", "300"}, {"cell-size", "10"}, {"rows", "2"}},
        {{"sway", "3"}, {"frames", "2"}, {"columns", "2"}, {"rows", "1"}},
    };
    for (const Settings& given : taken) {
        const std::vector<std::string> arguments = ProgramArguments(given);
        SCOPED_TRACE(Joined(arguments));
        // The program's size, for the words in the given order.
        testing::TempFolder folder;
        const testing::DecodedImage program = ProgramImage(folder, arguments);
        for (const Settings& order : {given, Settings(given.rbegin(), given.rend())}) {
            Handle handle;
            const SetAll set = setAll(handle.settings, order);
            ASSERT_EQ(set.status, TS_OK) << ts_last_error(handle.settings);
            int width = 0, height = 0;
            ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK) << ts_last_error(handle.settings);
            EXPECT_EQ(width, program.width);
            EXPECT_EQ(height, program.height);
        }
    }
    const struct {
        Settings given;
        int status;
        std::size_t refused;
    } refused[] = {
        {{{"style", "winter"}, {"palette", "purple"}}, TS_BAD_VALUE, 1},
        {{{"palette", "purple"}, {"cell-size", "0"}}, TS_BAD_VALUE, 1},
        {{{"extrude", "2"}, {"spacing", "3"}}, TS_BAD_REQUEST, 0},
        {{{"width", "300"}, {"count", "2"}}, TS_NOT_A_SETTING, 1},
        {{{"width", "300"}, {"cell-size=48", ""}}, TS_BAD_REQUEST, 1},
    };
    for (const auto& c : refused) {
        const std::vector<std::string> arguments = ProgramArguments(c.given);
        SCOPED_TRACE(Joined(arguments));
        Handle handle;
        ASSERT_EQ(ts_settings_set(handle.settings, "height", "256"), TS_OK);
        const SetAll set = setAll(handle.settings, c.given);
        EXPECT_EQ(set.status, c.status);
        EXPECT_EQ(set.refused, c.refused);
        if (c.status != TS_NOT_A_SETTING && c.given.back().first.find('=') == std::string::npos) {
            EXPECT_EQ(ts_last_error(handle.settings), ProgramRefusal(arguments));
        }
        // Nothing of a refused set is kept.
        int width = 0, height = 0;
        ASSERT_EQ(ts_sheet_size(handle.settings, &width, &height), TS_OK);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 256);
    }
}

TEST(LibraryTest, TheAtlasIsTheProgramsJson) {
    const std::vector<Settings> sets = {
        {{"style", "winter"}, {"columns", "3"}, {"rows", "2"}, {"margin", "1"}, {"spacing", "2"}},
        {{"frames", "3"}, {"fps", "10"}, {"columns", "2"}, {"rows", "1"}},
        {{"trees", "7:1:1,42:15:7"}, {"look", "pixel"}},
        {{"shadow", "baked"}, {"columns", "2"}, {"rows", "2"}},
    };
    for (const Settings& set : sets) {
        testing::TempFolder folder;
        std::vector<std::string> command = {TREESHEET_EXE, "--headless", "-o", folder.File("forest.png"), "--atlas",
                                            folder.File("forest.json")};
        const std::vector<std::string> arguments = ProgramArguments(set);
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (set.front().first != "trees") command.insert(command.end(), {"--seed", "31"});
        ASSERT_EQ(testing::RunProcess(command).exitStatus, 0);
        Handle handle;
        Apply(handle.settings, set);
        std::size_t length = 0;
        ASSERT_EQ(ts_atlas_json(handle.settings, 31, "forest.png", nullptr, 0, &length), TS_INVALID_ARGUMENT);
        std::string json(length + 1, '\0');
        ASSERT_EQ(ts_atlas_json(handle.settings, 31, "forest.png", json.data(), json.size(), &length), TS_OK)
            << ts_last_error(handle.settings);
        json.resize(length);
        EXPECT_EQ(json, testing::ReadFile(folder.File("forest.json")));
    }
}

// The text needs its length and a byte for its terminating zero: a buffer of
// exactly the text's length is refused with nothing written in it, one byte
// more takes the text and its zero and nothing beyond.
TEST(LibraryTest, AnAtlasBufferOfExactlyTheTextsLengthIsRefusedUntouched) {
    Handle handle;
    Apply(handle.settings, {{"columns", "3"}, {"rows", "2"}});
    std::size_t length = 0;
    ASSERT_EQ(ts_atlas_json(handle.settings, 5, "t.png", nullptr, 0, &length), TS_INVALID_ARGUMENT);
    ASSERT_GT(length, 0u);
    constexpr std::size_t kGuard = 16;
    std::string buffer(length + kGuard, '#');
    std::size_t told = 0;
    EXPECT_EQ(ts_atlas_json(handle.settings, 5, "t.png", buffer.data(), length, &told), TS_INVALID_ARGUMENT);
    EXPECT_EQ(told, length);
    EXPECT_EQ(buffer, std::string(length + kGuard, '#'));
    EXPECT_NE(std::string(ts_last_error(handle.settings)).find(std::to_string(length + 1) + " bytes"),
              std::string::npos)
        << ts_last_error(handle.settings);
    ASSERT_EQ(ts_atlas_json(handle.settings, 5, "t.png", buffer.data(), length + 1, &told), TS_OK);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(buffer.substr(length + 1), std::string(kGuard - 1, '#'));
    EXPECT_EQ(std::strlen(buffer.c_str()), length);
}

// Two handles painting at once on their own threads (each also starts a
// painting thread of its own) paint what each paints alone.
TEST(LibraryThreadsTest, TwoHandlesPaintAtOnce) {
    // The two handles differ in look, layout and seed, so anything one took from the other would
    // show in the pixels.
    const Settings first = {{"cell-size", "48"}, {"columns", "8"}, {"rows", "4"}, {"palette", "autumn"}};
    const Settings second = {{"look", "pixel"}, {"frames", "3"}, {"columns", "4"}, {"rows", "2"}, {"alpha-bleed", ""}};
    Handle a, b;
    Apply(a.settings, first);
    Apply(b.settings, second);
    // Both are painted one after the other first, which gives the images that the rounds below are
    // held against.
    const LibraryPainted aloneA = PaintThroughLibrary(a.settings, 3);
    const LibraryPainted aloneB = PaintThroughLibrary(b.settings, 4);
    ASSERT_EQ(aloneA.status, TS_OK);
    ASSERT_EQ(aloneB.status, TS_OK);
    for (int round = 0; round < 3; ++round) {
        LibraryPainted togetherA, togetherB;
        // Each thread uses only its own handle and writes only its own result. togetherB belongs
        // to the other thread until the join, so it must not be read earlier.
        std::thread other([&] { togetherB = PaintThroughLibrary(b.settings, 4); });
        togetherA = PaintThroughLibrary(a.settings, 3);
        other.join();
        EXPECT_TRUE(togetherA.pixels == aloneA.pixels);
        EXPECT_TRUE(togetherB.pixels == aloneB.pixels);
    }
}

}  // namespace
}  // namespace treesheet
