// Command-line parsing: accepted lines and the settings they give, refused
// lines and their one-line message, help and version, and the verbose line's
// arguments reading back as the same sheet.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/option_table.h"
#include "generator/sheet_run.h"
#include "input/style_file.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

// Runs the parser on a list of words as if typed after the program's name. Words go in unsplit and
// unquoted by a shell, so tests can pass an empty value, a blank or a line break. The pointers in
// argv borrow from args, which must stay alive and unchanged until the call returns.
ParsedCommandLine Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"treesheet"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // The array ends without a null pointer, so the count is its only bound. It includes the
    // program's name: for "--seed 5" it is 3.
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Writes a command line for failure messages. The brackets keep word boundaries and empty words
// visible: "--seed" with an empty value gives "[--seed] []", which plain joining would make look
// like a missing value.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        // Works even when the first word is empty, since its brackets already make the text
        // non-empty. No words at all give an empty string.
        if (!text.empty()) text += ' ';
        text.append("[").append(arg).append("]");
    }
    return text;
}

// Compares field by field so that a failure names the field that differs. A field without a line
// here goes unnoticed by the tests that rely on this function, so a new option needs one. The
// paths of the normal map and shadow and the layers are compared in
// ReproducingCommandNamesEveryOutputAgain instead.
void ExpectSameOptions(const RunOptions& actual, const RunOptions& expected) {
    EXPECT_EQ(actual.seed, expected.seed);
    EXPECT_EQ(actual.outputPath, expected.outputPath);
    // Fatal because the loop below indexes both lists by the actual size. A fatal failure leaves
    // this function only: the calling test goes on with its next statement, and the fields below
    // stay unchecked for that case.
    ASSERT_EQ(actual.atlases.size(), expected.atlases.size());
    for (std::size_t i = 0; i < actual.atlases.size(); ++i) {
        EXPECT_EQ(actual.atlases[i].path, expected.atlases[i].path);
        EXPECT_EQ(actual.atlases[i].format, expected.atlases[i].format);
    }
    EXPECT_EQ(actual.headless, expected.headless);
    EXPECT_EQ(actual.zoom, expected.zoom);
    EXPECT_EQ(actual.verbose, expected.verbose);
    const SheetSettings& a = actual.settings;
    const SheetSettings& e = expected.settings;
    EXPECT_EQ(a.sheetWidth, e.sheetWidth);
    EXPECT_EQ(a.sheetHeight, e.sheetHeight);
    // Exact equality on purpose: a cell size that passes through text and back must give the same
    // 32-bit real, not a close one.
    EXPECT_EQ(a.cellSize, e.cellSize);
    EXPECT_EQ(a.paletteChoice, e.paletteChoice);
    EXPECT_EQ(a.crownLayoutChoice, e.crownLayoutChoice);
    EXPECT_EQ(a.crownSizeChoice, e.crownSizeChoice);
    EXPECT_EQ(a.blobShapeChoice, e.blobShapeChoice);
    EXPECT_EQ(actual.layout.regrid, expected.layout.regrid);
    EXPECT_EQ(actual.layout.margin, expected.layout.margin);
    EXPECT_EQ(actual.layout.spacing, expected.layout.spacing);
    EXPECT_EQ(actual.layout.extrude, expected.layout.extrude);
    EXPECT_EQ(actual.layout.alphaBleed, expected.layout.alphaBleed);
    EXPECT_EQ(actual.frames, expected.frames);
    EXPECT_EQ(actual.sway, expected.sway);
    EXPECT_EQ(actual.fps, expected.fps);
    EXPECT_EQ(actual.previewPath, expected.previewPath);
    EXPECT_EQ(actual.trees, expected.trees);
    EXPECT_EQ(actual.treesColumns, expected.treesColumns);
    EXPECT_EQ(actual.treesRows, expected.treesRows);
    EXPECT_EQ(actual.interactive, expected.interactive);
    EXPECT_EQ(actual.imageName, expected.imageName);
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.jobs, expected.jobs);
}

// Each case describes its line as changes to a default RunOptions. That also checks the reverse:
// an option must not touch a compared field that its case leaves out, and an empty line or a lone
// "--" must give plain defaults.
TEST(CommandLineTest, AcceptedLinesSetTheirFields) {
    struct Case {
        std::vector<std::string> args;
        // Checks nothing itself: it writes the expected changes into a fresh default object, which
        // is then compared with the parsed one.
        std::function<void(RunOptions&)> expect;
    };
    // Some expected numbers are derived. A seed of -5 wraps to 4294967296 - 5 = 4294967291. Four
    // columns of the default 64-pixel cells make a width of 256, and 256 rows make 16384, the
    // longest edge allowed. Three columns of 40.5 pixels make 121.5, cut down to 121 whole pixels.
    // Cases that expect no change, such as "--palette random", show that the word gives the same
    // value as leaving the option out.
    const Case cases[] = {
        {{}, [](RunOptions&) {}},
        {{"--"}, [](RunOptions&) {}},
        // The seed is its 32 bits: negative values wrap.
        {{"--seed", "0"}, [](RunOptions& o) { o.seed = 0u; }},
        {{"-s", "-1"}, [](RunOptions& o) { o.seed = 4294967295u; }},
        {{"-s-2147483648"}, [](RunOptions& o) { o.seed = 2147483648u; }},
        {{"--seed=4294967295"}, [](RunOptions& o) { o.seed = 4294967295u; }},
        {{"--seed", "+0012"}, [](RunOptions& o) { o.seed = 12u; }},
        // Paths are taken as given; one that begins with a dash is spelled ./-name.
        {{"-o", "out dir/x.png", "--atlas", "./-frames.json", "--headless", "-v", "--zoom", "4"},
         [](RunOptions& o) {
             o.outputPath = "out dir/x.png";
             // The .json extension alone selects the hash form; the array form has to be asked for
             // with --atlas-format.
             o.atlases = {{"./-frames.json", AtlasFormat::kJsonHash}};
             o.headless = true;
             o.verbose = true;
             o.zoom = 4;
         }},
        {{"--width", "1", "--height", "16384"},
         [](RunOptions& o) { o.settings.sheetWidth = 1, o.settings.sheetHeight = 16384; }},
        // Exactly the largest sheet: 64000000 pixels.
        {{"--width", "8000", "--height", "8000"},
         [](RunOptions& o) { o.settings.sheetWidth = 8000, o.settings.sheetHeight = 8000; }},
        {{"--cell-size", "1"}, [](RunOptions& o) { o.settings.cellSize = 1.0f; }},
        {{"--cell-size", "1024"}, [](RunOptions& o) { o.settings.cellSize = 1024.0f; }},
        {{"--cell-size", "64.3"}, [](RunOptions& o) { o.settings.cellSize = 64.3f; }},
        {{"--cell-size=1e2"}, [](RunOptions& o) { o.settings.cellSize = 100.0f; }},
        {{"--cell-size", "+7.5"}, [](RunOptions& o) { o.settings.cellSize = 7.5f; }},
        {{"--palette", "deep-green"}, [](RunOptions& o) { o.settings.paletteChoice = 1; }},
        {{"--palette", "autumn"}, [](RunOptions& o) { o.settings.paletteChoice = 2; }},
        {{"--palette", "3"}, [](RunOptions& o) { o.settings.paletteChoice = 3; }},
        {{"--palette", "random"}, [](RunOptions&) {}},
        {{"--palette", "-1"}, [](RunOptions&) {}},
        {{"--layout", "cone"}, [](RunOptions& o) { o.settings.crownLayoutChoice = 2; }},
        {{"--layout", "0"}, [](RunOptions& o) { o.settings.crownLayoutChoice = 0; }},
        {{"--size-class", "4"}, [](RunOptions& o) { o.settings.crownSizeChoice = 4; }},
        {{"--size-class", "random"}, [](RunOptions&) {}},
        {{"--blob-shape", "ellipse"}, [](RunOptions& o) { o.settings.blobShapeChoice = 1; }},
        {{"--blob-shape", "tilted"}, [](RunOptions& o) { o.settings.blobShapeChoice = 2; }},
        {{"--blob-shape", "circle"}, [](RunOptions&) {}},
        // A lone dash is standard output; negative numbers are values.
        // (std::string(1, '-'), not "-": GCC 12 misreads the one-byte copy with -Wrestrict.)
        {{"-o", "-"}, [](RunOptions& o) { o.outputPath = std::string(1, '-'); }},
        {{"--seed", "-5"}, [](RunOptions& o) { o.seed = 4294967291u; }},
        {{"-vo", "x.png"}, [](RunOptions& o) { o.verbose = true, o.outputPath = "x.png"; }},
        // Whole cells instead of pixels.
        {{"--columns", "4", "--rows", "2"},
         [](RunOptions& o) { o.settings.sheetWidth = 256, o.settings.sheetHeight = 128; }},
        {{"--columns", "3", "--cell-size", "40.5", "--height", "99"},
         [](RunOptions& o) { o.settings.sheetWidth = 121, o.settings.sheetHeight = 99, o.settings.cellSize = 40.5f; }},
        {{"--rows", "256"}, [](RunOptions& o) { o.settings.sheetHeight = 16384; }},
        {{"--margin", "0"}, [](RunOptions& o) { o.layout.regrid = true; }},
        {{"--margin", "1", "--spacing", "4", "--extrude", "2", "--alpha-bleed"},
         [](RunOptions& o) { o.layout = {true, 1, 4, 2, true}; }},
        {{"--alpha-bleed"}, [](RunOptions& o) { o.layout.alphaBleed = true; }},
        // Swaying trees: 2 pixels of sway at 8 frames a second unless told.
        {{"--frames", "8"}, [](RunOptions& o) { o.frames = 8, o.sway = 2.0; }},
        {{"--frames", "2", "--sway", "16", "--fps", "60", "--preview", "p.WEBP"},
         [](RunOptions& o) { o.frames = 2, o.sway = 16.0, o.fps = 60, o.previewPath = "p.WEBP"; }},
        {{"--frames", "64", "--sway", "0", "--fps", "1", "--preview", "p.gif"},
         [](RunOptions& o) { o.frames = 64, o.sway = 0.0, o.fps = 1, o.previewPath = "p.gif"; }},
        // Picked trees: rows of the source sheet's columns unless told; then
        // --columns and --rows count squares, --width and --height the source.
        {{"--trees", "5:1:2, 4294967295:15:7 ,-1:0:0"},
         [](RunOptions& o) {
             // A seed in the list follows the same rule as --seed, so -1 becomes 4294967295.
             // Blanks around the commas are dropped. Column 15 and row 7 are the last ones of the
             // default sheet: 1024 / 64 = 16 columns and 512 / 64 = 8 rows, both counted from 0.
             o.trees = {{5, 1, 2}, {4294967295u, 15, 7}, {4294967295u, 0, 0}};
             // The grid takes its 16 columns from the source sheet, and three trees fit in one row
             // of that.
             o.treesColumns = 16, o.treesRows = 1;
         }},
        {{"--trees", "1:0:0,2:0:0,3:0:0", "--columns", "2", "--width", "128", "--height", "64"},
         [](RunOptions& o) {
             o.trees = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
             // Two columns for three trees need a second row, whose last square has no tree. The
             // width and height still describe the source sheet the trees are picked from, here 2
             // columns by 1 row, and not the sheet written.
             o.treesColumns = 2, o.treesRows = 2, o.settings.sheetWidth = 128, o.settings.sheetHeight = 64;
         }},
        {{"--trees", "1:0:0,2:0:0,3:0:0", "--rows", "3"},
         [](RunOptions& o) {
             o.trees = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
             // With only the rows given, the columns follow from the number of trees: three trees
             // over three rows need one column.
             o.treesColumns = 1, o.treesRows = 3;
         }},
        // The limits hold for the sheet written: one picked tree laid out
        // with spacing is small, however wide its source sheet.
        {{"--trees", "1:0:0", "--width", "16384", "--height", "64", "--spacing", "64"},
         [](RunOptions& o) {
             o.trees = {{1, 0, 0}};
             // 16384 / 64 = 256 columns. A full row of them with 64 pixels between would be 256 *
             // 64 + 255 * 64 = 32704 pixels wide, well over the limit, yet the line is accepted
             // because the single tree fills just one square.
             o.treesColumns = 256, o.treesRows = 1;
             o.settings.sheetWidth = 16384, o.settings.sheetHeight = 64;
             // The order is regrid, margin, spacing, extrude, alpha bleed. Giving --spacing is
             // enough to turn regrid on, as giving --margin is, even with a value of 0.
             o.layout = {true, 0, 64, 0, false};
         }},
        {{"--interactive", "--seed", "4"}, [](RunOptions& o) { o.interactive = true, o.seed = 4u; }},
        // Atlases in any number: the extension chooses, or --atlas-format before one.
        {{"--atlas", "a.json", "--atlas", "b.TSX", "--atlas-format", "json-array", "--atlas", "c.json", "--atlas",
          "d.tres", "--atlas-format", "godot3", "--atlas", "e.tres", "--atlas", "f.atlas", "--atlas-format", "tsj",
          "--atlas", "tiles.txt"},
         [](RunOptions& o) {
             // A format name holds for the next --atlas and is then used up: "json-array" applies
             // to c.json, and d.tres falls back to its extension, which means Godot 4. The same
             // extension with "godot3" before it gives the other format, and a name with an
             // unknown extension such as tiles.txt is accepted once a format is named. Extensions
             // match in any case, as b.TSX shows.
             o.atlases = {{"a.json", AtlasFormat::kJsonHash},   {"b.TSX", AtlasFormat::kTiledXml},
                          {"c.json", AtlasFormat::kJsonArray},  {"d.tres", AtlasFormat::kGodot4},
                          {"e.tres", AtlasFormat::kGodot3},     {"f.atlas", AtlasFormat::kLibgdx},
                          {"tiles.txt", AtlasFormat::kTiledJson}};
         }},
        // Only another image format's extension is refused: none, a dot in a
        // folder's name or .png in any case is a PNG's name.
        {{"-o", "trees"}, [](RunOptions& o) { o.outputPath = "trees"; }},
        {{"-o", "v1.jpg/trees"}, [](RunOptions& o) { o.outputPath = "v1.jpg/trees"; }},
        {{"-o", "Trees.PNG"}, [](RunOptions& o) { o.outputPath = "Trees.PNG"; }},
        {{"-o", "trees.jpg.png"}, [](RunOptions& o) { o.outputPath = "trees.jpg.png"; }},
        // The name every atlas gives its image; needed with standard output.
        {{"-o", "-", "--atlas", "a.json", "--image-name", "sprites/trees.png"},
         [](RunOptions& o) {
             o.outputPath = std::string(1, '-');
             o.atlases = {{"a.json", AtlasFormat::kJsonHash}};
             // An image sent to standard output has no file name that an atlas could refer to. The
             // same line without --image-name is refused in the next test.
             o.imageName = "sprites/trees.png";
         }},
        {{"--atlas", "a.atlas", "--image-name", "bäume 1.png"},
         [](RunOptions& o) {
             o.atlases = {{"a.atlas", AtlasFormat::kLibgdx}};
             // Blanks and letters beyond ASCII are kept as they are. The next test refuses names
             // that are not valid UTF-8 or that hold a line break.
             o.imageName = "bäume 1.png";
         }},
        // A batch: each sheet named by its seed or number.
        {{"--count", "3", "-j", "2", "-o", "t{seed}.png", "--atlas", "t{n}.json"},
         [](RunOptions& o) {
             // The parser keeps {seed} and {n} in the paths exactly as written; the expected
             // strings still hold the braces.
             o.count = 3, o.jobs = 2, o.outputPath = "t{seed}.png";
             o.atlases = {{"t{n}.json", AtlasFormat::kJsonHash}};
         }},
        {{"--count", "1", "--jobs", "256"}, [](RunOptions& o) { o.jobs = 256; }},
        {{"--trees", "5:1:2 # oak, not 9:9:9"},
         [](RunOptions& o) { o.trees = {{5, 1, 2}}, o.treesColumns = 16, o.treesRows = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        // Fatal, because the options of a refused line are not worth comparing. It ends the whole
        // test, so the cases after the first refused one are not reached; the streamed message
        // says why the parser refused.
        ASSERT_TRUE(parsed.run) << parsed.errorLine;
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kDone);
        EXPECT_EQ(parsed.errorLine, "");
        EXPECT_EQ(parsed.standardOutput, "");
        // Made anew for each case so that no change carries over from the one before.
        RunOptions expected;
        c.expect(expected);
        ExpectSameOptions(parsed.options, expected);
    }
}

// A refused line must not run, must print nothing to standard output and must give the
// bad-command-line status with one line of explanation. The cases ask for fragments of that line
// instead of the full text, so wording can change as long as the option, the value and the
// accepted range stay in it.
TEST(CommandLineTest, RefusedLinesGiveOneLineNamingOptionAndValue) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;  // each must appear in the line
    };
    // The totals in the messages can be worked out. 257 columns of 64 pixels are 16448, and 200 by
    // 200 cells are 12800 * 12800 = 163840000 pixels. 256 cells with 255 gaps of 64 are 16384 +
    // 16320 = 32704. An extrusion of 3 needs a spacing of 6, since both neighbours spread into the
    // same gap. The sway limit depends on the cell: 16 at the default 64 pixels, 2 at 8 pixels.
    const Case cases[] = {
        {{"--bogus"}, {"unknown option", "'--bogus'"}},
        {{"--bogus=3"}, {"unknown option", "'--bogus=3'"}},
        {{"stray.png"}, {"unexpected argument", "'stray.png'"}},
        {{"--headless", "--", "x"}, {"unexpected argument", "'x'"}},
        {{"--seed", "1", "2"}, {"unexpected argument", "'2'"}},
        {{"--seed"}, {"missing value", "--seed", "4294967295"}},
        {{"-o"}, {"missing value", "--output"}},
        {{"--output", "--headless"}, {"missing value", "--output", "'--headless'"}},
        {{"--output", "--atlas", "x.json"}, {"missing value", "--output", "'--atlas'"}},
        {{"-s", "-v"}, {"missing value", "--seed", "'-v'"}},
        {{"-s", "1", "--seed", "2"}, {"--seed", "'1'", "'2'"}},
        {{"--atlas", "a.json", "--atlas", "a.json"}, {"--atlas", "'a.json'", "given twice"}},
        {{"--atlas", "frames.txt"}, {"--atlas", "'frames.txt'", ".json", ".tsx", "--atlas-format", "json-array"}},
        {{"--atlas", "frames"}, {"--atlas", "'frames'", "no format"}},
        {{"--atlas-format", "xml", "--atlas", "a.json"}, {"--atlas-format", "'xml'", "json, json-array, tsx"}},
        {{"--atlas-format", "tsx"}, {"--atlas-format", "'tsx'", "no --atlas after it"}},
        {{"--atlas-format", "tsx", "--atlas-format", "tsj", "--atlas", "a.x"}, {"'tsx'", "'tsj'", "one --atlas"}},
        {{"--seed", "12abc"}, {"--seed", "'12abc'", "not a decimal integer", "-2147483648 to 4294967295"}},
        {{"--seed", "4294967296"}, {"--seed", "'4294967296'", "out of range"}},
        {{"--seed", "-2147483649"}, {"--seed", "'-2147483649'", "out of range"}},
        {{"--seed", "99999999999999999999999999"}, {"--seed", "out of range"}},
        {{"--seed", "0x10"}, {"--seed", "'0x10'"}},
        {{"--seed", " 5"}, {"--seed", "' 5'"}},
        {{"--seed", "5.0"}, {"--seed", "'5.0'"}},
        {{"--seed", ""}, {"empty value", "--seed"}},
        {{"--seed", "1\n2"}, {"--seed", "'1\\x0a2'"}},
        {{"--width", "0"}, {"--width", "'0'", "1 to 16384"}},
        {{"--width", "16385"}, {"--width", "'16385'", "out of range"}},
        {{"--height", "-3"}, {"--height", "'-3'"}},
        {{"--height", "tall"}, {"--height", "'tall'"}},
        {{"--width", "8001", "--height", "8000"}, {"--width 8001", "--height 8000", "64000000"}},
        {{"--width", "16384", "--height", "16384"}, {"--width", "--height", "268435456"}},
        {{"--cell-size", "nan"}, {"--cell-size", "'nan'", "not a finite number", "1 to 1024"}},
        {{"--cell-size", "inf"}, {"--cell-size", "'inf'", "not a finite number"}},
        {{"--cell-size", "-infinity"}, {"--cell-size", "'-infinity'"}},
        {{"--cell-size", "0.999"}, {"--cell-size", "'0.999'", "out of range"}},
        {{"--cell-size", "1024.5"}, {"--cell-size", "'1024.5'", "out of range"}},
        {{"--cell-size", "1e999"}, {"--cell-size", "'1e999'", "out of range"}},
        {{"--cell-size", "64px"}, {"--cell-size", "'64px'", "not a number"}},
        {{"--cell-size", "+-64"}, {"--cell-size", "'+-64'", "not a number"}},
        {{"--cell-size", "0x40"}, {"--cell-size", "'0x40'", "not a number"}},
        {{"--palette", "purple"}, {"--palette", "'purple'", "deep-green", "0..3"}},
        {{"--palette", "4"}, {"--palette", "'4'", "out of range"}},
        {{"--palette", "-2"}, {"--palette", "'-2'", "out of range"}},
        {{"--palette", "Autumn"}, {"--palette", "'Autumn'"}},
        {{"--layout", "3"}, {"--layout", "'3'", "scatter, disc, cone"}},
        {{"--layout", "round"}, {"--layout", "'round'"}},
        {{"--size-class", "5"}, {"--size-class", "'5'", "0..4"}},
        {{"--size-class", "large"}, {"--size-class", "'large'"}},
        {{"--blob-shape", "square"}, {"--blob-shape", "'square'", "circle, ellipse or tilted"}},
        {{"--blob-shape", "1"}, {"--blob-shape", "'1'"}},
        {{"--output", ""}, {"empty value", "--output"}},
        {{"--atlas="}, {"empty value", "--atlas", "a file path"}},
        // A value that looks like an option is a forgotten value.
        {{"--output=", "--atlas=a.json"}, {"empty value", "--output"}},
        {{"-o", "--seed=5"}, {"missing value", "--output", "'--seed=5'"}},
        {{"-o", "--bogus"}, {"missing value", "--output", "'--bogus'"}},
        {{"-o", "-sv"}, {"missing value", "--output", "'-sv'"}},
        {{"--atlas", "-frames.json"}, {"missing value", "--atlas", "'-frames.json'"}},
        {{"--output=--atlas"}, {"--output", "'--atlas'"}},
        {{"--atlas", "-"}, {"--atlas", "standard output"}},
        // Flags take no value and, like every option, come at most once.
        {{"--headless=false"}, {"--headless", "takes no value", "'false'"}},
        {{"--headless", "--headless"}, {"--headless", "2 times"}},
        {{"-v", "--verbose"}, {"--verbose", "2 times"}},
        {{"-vv"}, {"--verbose", "2 times"}},
        // Help and version only for an otherwise good line.
        {{"--bogus", "--version"}, {"unknown option", "'--bogus'"}},
        {{"--seed", "junk", "--help"}, {"--seed", "'junk'"}},
        {{"--version", "--zoom", "9"}, {"--zoom", "'9'"}},
        // Whole cells and layout.
        {{"--columns", "0"}, {"--columns", "'0'", "out of range"}},
        {{"--columns", "-2"}, {"--columns", "'-2'"}},
        {{"--rows", "1.5"}, {"--rows", "'1.5'", "not a decimal integer"}},
        {{"--columns", "4", "--width", "256"}, {"--columns", "--width", "give one of them"}},
        {{"--rows", "4", "--height", "256"}, {"--rows", "--height"}},
        {{"--columns", "257"}, {"--columns 257", "16448", "16384"}},
        {{"--columns", "200", "--rows", "200"}, {"163840000", "64000000"}},
        {{"--margin", "-1"}, {"--margin", "'-1'", "0 to 256"}},
        {{"--spacing", "257"}, {"--spacing", "'257'", "out of range"}},
        {{"--extrude", "65"}, {"--extrude", "'65'", "0 to 64"}},
        {{"--extrude", "1"}, {"--extrude 1", "--spacing of at least 2", "given --spacing 0"}},
        {{"--extrude", "3", "--spacing", "5"}, {"--extrude 3", "at least 6"}},
        {{"--columns", "256", "--spacing", "64"}, {"--margin", "--spacing", "32704", "16384"}},
        {{"--alpha-bleed=yes"}, {"--alpha-bleed", "takes no value"}},
        // Picked trees.
        {{"--trees", "5:1"}, {"--trees", "'5:1'", "SEED:COLUMN:ROW"}},
        {{"--trees", "5:x:2"}, {"'5:x:2'", "bad column", "0 to 15"}},
        {{"--trees", "5:16:0"}, {"'5:16:0'", "bad column"}},
        {{"--trees", "5:0:8"}, {"'5:0:8'", "bad row", "0 to 7"}},
        {{"--trees", "5:0:1:2"}, {"'5:0:1:2'", "three parts"}},
        {{"--trees", "4294967296:0:0"}, {"'4294967296:0:0'", "bad seed"}},
        {{"--trees", ",, ,"}, {"no trees"}},
        {{"--trees", "1:0:0", "--seed", "3"}, {"--trees", "--seed"}},
        {{"--trees", "1:0:0,2:0:0,3:0:0", "--columns", "1", "--rows", "2"}, {"3 trees", "1 x 2"}},
        {{"--trees", "1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0,1:0:0",
          "--cell-size", "1024", "--columns", "17"},
         {"--trees: 17 trees make a sheet of 17408 x 1024 pixels", "edges up to 16384"}},
        {{"--interactive", "--headless"}, {"--interactive", "--headless"}},
        {{"--interactive", "--trees", "1:0:0"}, {"--trees", "--interactive"}},
        // Swaying trees.
        {{"--frames", "1"}, {"--frames", "'1'", "2 to 64"}},
        {{"--frames", "0"}, {"--frames", "'0'"}},
        {{"--frames", "65"}, {"--frames", "'65'", "out of range"}},
        {{"--frames", "2.5"}, {"--frames", "'2.5'", "not a decimal integer"}},
        {{"--frames", "8", "--sway", "-1"}, {"--sway", "'-1'", "out of range", "0 to 16"}},
        {{"--frames", "8", "--sway", "nan"}, {"--sway", "'nan'", "not a finite number"}},
        {{"--frames", "8", "--sway", "16.5"}, {"--sway", "'16.5'", "out of range"}},
        {{"--frames", "8", "--cell-size", "8", "--sway", "2.5"}, {"--sway", "'2.5'", "0 to 2"}},
        {{"--frames", "8", "--fps", "0"}, {"--fps", "'0'", "1 to 60"}},
        {{"--frames", "8", "--fps", "61"}, {"--fps", "'61'"}},
        {{"--preview", "p.gif"}, {"--preview", "needs --frames"}},
        {{"--sway", "2"}, {"--sway", "needs --frames"}},
        {{"--fps", "12"}, {"--fps", "needs --frames"}},
        {{"--frames", "8", "--preview", "p.png"}, {"--preview", "'p.png'", ".gif or .webp"}},
        {{"--frames", "64", "--rows", "16"}, {"--frames 64", "16384", "fewer frames"}},
        // After "--" every word is an argument.
        {{"--", "--width", "5"}, {"unexpected argument", "'--width'", "after --"}},
        {{"--zoom", "0"}, {"--zoom", "'0'", "1 to 4"}},
        {{"--zoom", "5"}, {"--zoom", "'5'"}},
        {{"--zoom", "2x"}, {"--zoom", "'2x'"}},
        {{"--headless=maybe"}, {"--headless", "maybe"}},
        // Names that say what they hold.
        {{"-o", "forest.jpg"}, {"--output", "'forest.jpg'", ".jpg", "writes PNG", ".png"}},
        {{"-o", "out/Forest.WebP"}, {"--output", ".webp"}},
        {{"--output=trees.gif"}, {"--output", ".gif"}},
        {{"-o", "-", "--atlas", "a.json"}, {"--output -", "--atlas 'a.json'", "--image-name NAME"}},
        {{"--image-name", "trees.png"}, {"--image-name", "--atlas"}},
        {{"--atlas", "a.json", "--image-name", "a\nb"}, {"--image-name", "one line"}},
        {{"--atlas", "a.json", "--image-name", "\xff.png"}, {"--image-name", "UTF-8"}},
        {{"--atlas", "a.json", "--image-name="}, {"empty value", "--image-name"}},
        // A sheet too large names the options that made it so.
        {{"--columns", "200", "--rows", "200"}, {"--columns 200 x --rows 200 with cells of 64 pixels"}},
        {{"--columns", "150", "--height", "9600"}, {"--columns 150 x --height 9600", "92160000"}},
        {{"--width", "9000", "--rows", "150", "--cell-size", "64"}, {"--width 9000 x --rows 150", "86400000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        // Not fatal, unlike the check in the accepted test: the remaining checks read only text
        // and status, which exist either way, so one run reports all wrong cases together.
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kBadCommandLine);
        EXPECT_EQ(parsed.standardOutput, "");
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the line must begin with the program's name.
        EXPECT_EQ(parsed.errorLine.rfind("treesheet: ", 0), 0u) << parsed.errorLine;
        // Holds even when the value itself contains a line break, because the message writes it
        // escaped: the seed "1\n2" is shown as '1\x0a2'.
        EXPECT_EQ(parsed.errorLine.find('\n'), std::string::npos) << parsed.errorLine;
        // Fragments are looked for one by one, so their order in the line is not checked.
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(parsed.errorLine.find(mention), std::string::npos)
                << "missing \"" << mention << "\" in: " << parsed.errorLine;
        }
    }
}

// Godot 3's lights read a normal map's green as pointing down: a run with a
// godot3 atlas writes the map that way unless told otherwise (for every
// atlas of the run, as there is one map), and refuses the other way, which
// would light its trees from the wrong side. Without one, green up.
TEST(CommandLineTest, NormalConventionFollowsAGodot3Atlas) {
    // The format has to be named: a .tres path on its own is taken as Godot 4, which keeps green
    // up, as the first case below shows.
    const std::vector<std::string> godot3 = {"--atlas-format", "godot3", "--atlas", "g.tres"};
    // Takes its first list by value, so appending leaves the shared godot3 list unchanged for the
    // other cases.
    auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        std::optional<NormalConvention> convention;  // nothing: refused
    };
    // Covers the three sources of the convention: the default, the option, and a godot3 atlas. The
    // fourth case adds a JSON atlas to the godot3 one and still expects DirectX, since one map
    // serves both. Only the last case, where the option contradicts the atlas, is refused.
    const Case cases[] = {
        {{"--normal-map", "n.png", "--atlas", "a.json", "--atlas", "a.tres"}, NormalConvention::kOpenGl},
        {{"--normal-map", "n.png", "--atlas", "a.json", "--normal-convention", "directx"}, NormalConvention::kDirectX},
        {with(godot3, {"--normal-map", "n.png"}), NormalConvention::kDirectX},
        {with(godot3, {"--atlas", "a.json", "--normal-map", "n.png"}), NormalConvention::kDirectX},
        {with(godot3, {"--normal-map", "n.png", "--normal-convention", "directx"}), NormalConvention::kDirectX},
        {with(godot3, {"--normal-map", "n.png", "--normal-convention", "opengl"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        if (!c.convention) {
            EXPECT_FALSE(parsed.run);
            EXPECT_EQ(parsed.exitStatus, ExitStatus::kBadCommandLine);
            // The message must name both sides of the conflict, the option and the atlas with its
            // format, and the value that would be accepted.
            for (const char* mention : {"--normal-convention opengl", "--atlas 'g.tres' (godot3)", "directx"}) {
                EXPECT_NE(parsed.errorLine.find(mention), std::string::npos) << parsed.errorLine;
            }
            // A refused line has no convention to compare, and reading c.convention below would
            // dereference an empty optional.
            continue;
        }
        ASSERT_TRUE(parsed.run) << parsed.errorLine;
        EXPECT_EQ(parsed.options.layers.convention, *c.convention);
    }
    // Without a normal map there is nothing to write either way.
    const ParsedCommandLine plain = Parse(godot3);
    ASSERT_TRUE(plain.run) << plain.errorLine;
    // The godot3 atlas alone must not switch the map on; it only decides how a map that was asked
    // for is written.
    EXPECT_FALSE(plain.options.layers.normalMap);
}

// The help option comes after a valid --seed, so this also shows that help wins over an otherwise
// runnable line. Nothing is run, yet the status is that of success, and the text goes to standard
// output with no error line.
TEST(CommandLineTest, HelpListsEveryOptionDefaultAndExitStatus) {
    for (const char* flag : {"-h", "--help"}) {
        SCOPED_TRACE(flag);
        const ParsedCommandLine parsed = Parse({"--seed", "5", flag});
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kDone);
        EXPECT_EQ(parsed.errorLine, "");
        const std::string& help = parsed.standardOutput;
        // Plain substrings, so the layout of the help text may change freely. The numbers tie the
        // text to the defaults and limits the other tests rely on: 1024 by 512 pixels, cells of
        // 64, edges up to 16384.
        for (const char* mention :
             {"--help", "--version", "--seed", "--output", "--headless", "--width", "--height", "--cell-size",
              "--palette", "--layout", "--size-class", "--blob-shape", "--atlas", "--verbose", "--zoom",
              "default: 1024", "default: 512", "default: 64", "default: circle", "1 to 16384", "1 to 1024",
              "64000000", "Exit status", "0  done", "1  the output could not be written", "2  bad command line"}) {
            EXPECT_NE(help.find(mention), std::string::npos) << "missing \"" << mention << "\" in:\n" << help;
        }
        // That hint would send the reader to the very page being read.
        EXPECT_EQ(help.find("Run with --help"), std::string::npos);
    }
}

TEST(CommandLineTest, VersionNamesTheProgram) {
    const ParsedCommandLine parsed = Parse({"--version"});
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitStatus, ExitStatus::kDone);
    const std::string& text = parsed.standardOutput;
    // Something must stand between the name and the line end. This has to be fatal and come first:
    // for an empty text, size() - 1 wraps round to npos, which is also what find returns, so the
    // last check would pass on no output at all.
    ASSERT_GT(text.size(), std::string("treesheet \n").size());
    EXPECT_EQ(text.rfind("treesheet ", 0), 0u) << text;
    // The first line break is also the last character, so the output is exactly one complete line.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// The verbose line's arguments must make the same sheet: every setting,
// the cell size to the last bit of its 32-bit real, reads back unchanged.
TEST(CommandLineTest, ReproducingArgumentsReadBackAsTheSameSettings) {
    struct Case {
        SheetSettings settings;
        std::uint32_t seed;
        LayoutOptions layout;
    };
    // The cell sizes are chosen to expose lost digits. 64.3f and 1.1f have no exact binary form,
    // and 1023.99994f is the last 32-bit real below 1024, so printing it with too few digits would
    // read back as 1024. The last layout turns regrid on with all distances at 0, which must not
    // be confused with no regrid; the third has alpha bleed without regrid.
    const Case cases[] = {
        {SheetSettings{}, 0u, {}},
        {SheetSettings{1000, 300, 64.3f, 2, 0, 4, 2}, 4294967295u, {true, 3, 6, 2, true}},
        {SheetSettings{7, 16384, 1.1f, 3, 2, 0, 1}, 123456u, {false, 0, 0, 0, true}},
        {SheetSettings{1024, 512, 1023.99994f, 0, 1, 2, -1}, 2147483648u, {true, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        const std::string text = ReproducingArguments(c.settings, c.seed, c.layout);
        SCOPED_TRACE(text);
        std::vector<std::string> args;
        std::istringstream words(text);
        // Splits at white space and knows no quoting. That is enough here, because the arguments
        // made from these settings are option names, numbers and words without blanks.
        for (std::string word; words >> word;) args.push_back(word);
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_TRUE(parsed.run) << parsed.errorLine;
        // Built from the case and not from the parsed options, so a setting lost both when written
        // and when read still shows up. The fields not assigned here must come back as defaults.
        RunOptions expected;
        expected.settings = c.settings;
        expected.seed = c.seed;
        expected.layout = c.layout;
        ExpectSameOptions(parsed.options, expected);
    }
    // Out-of-range selectors mean "random" and are spelled so.
    const std::string text = ReproducingArguments(SheetSettings{1024, 512, 64.0f, 9, -5, 5, 7}, 1u);
    // The blob shape is spelled "circle" where the other three say "random", because --blob-shape
    // has no such word: it accepts only circle, ellipse and tilted.
    EXPECT_NE(text.find("--palette random --layout random --size-class random --blob-shape circle"),
              std::string::npos)
        << text;
}

// The command printed after a window's save writes the same files again:
// read back, it names every output as the run did, each atlas in its format
// and the normal map in its convention.
TEST(CommandLineTest, ReproducingCommandNamesEveryOutputAgain) {
    // The first line sets each output to something other than its default and mixes three atlas
    // formats, two of which cannot be told from the extension. The second leaves out -o and
    // --image-name, so the defaults must survive the round trip too, and gives --shadow the word
    // "baked" where the first gives a path.
    const std::vector<std::vector<std::string>> lines = {
        {"--seed", "4", "-o", "s.png", "--atlas-format", "json-array", "--atlas", "s.json", "--atlas", "s.tsx",
         "--atlas-format", "godot3", "--atlas", "s.tres", "--image-name", "img.png", "--frames", "2", "--preview",
         "s.gif", "--normal-map", "n.png", "--normal-convention", "directx", "--shadow", "sh.png"},
        {"--seed", "5", "--atlas", "t.atlas", "--shadow", "baked", "--normal-map", "m.png"},
    };
    for (const std::vector<std::string>& line : lines) {
        const ParsedCommandLine given = Parse(line);
        ASSERT_TRUE(given.run) << given.errorLine;
        const std::string text = ReproducingCommand("treesheet", given.options, 4);
        SCOPED_TRACE(text);
        std::vector<std::string> args;
        std::istringstream words(text);
        for (std::string word; words >> word;) args.push_back(word);
        // The command begins with the program's name, which is skipped here because Parse puts one
        // in front itself; kept, it would be refused as an unexpected argument.
        const ParsedCommandLine again = Parse(std::vector<std::string>(args.begin() + 1, args.end()));
        ASSERT_TRUE(again.run) << again.errorLine;
        const RunOptions& a = again.options;
        const RunOptions& e = given.options;
        EXPECT_EQ(a.outputPath, e.outputPath);
        // Compares paths and formats together, and in order.
        EXPECT_EQ(a.atlases, e.atlases);
        EXPECT_EQ(a.imageName, e.imageName);
        EXPECT_EQ(a.previewPath, e.previewPath);
        EXPECT_EQ(a.normalMapPath, e.normalMapPath);
        EXPECT_EQ(a.shadowPath, e.shadowPath);
        // Includes the normal map's convention, which the first line sets to directx next to a
        // godot3 atlas and the second leaves at its default.
        EXPECT_EQ(a.layers, e.layers);
    }
}

// A misspelt name gets the nearest known one, and only when it is near: an
// option, a selector's word, an atlas format or extension, a preview
// extension, a shipped style (whose refusal also lists every shipped style).
TEST(CommandLineTest, MisspeltNamesGetTheNearestKnownOne) {
    struct Case {
        std::vector<std::string> args;
        std::string suggestion;  // empty: none may be made
    };
    // The near misses cover a dropped letter (--colums), two letters swapped (--colmuns), a
    // capital (Autumn), and a swap in capitals (p.GFI). With "--colmuns=4" the whole word is
    // quoted, but the suggestion names only the option. The expected texts also fix the order in
    // which the accepted names are listed. The style cases rely on the working directory holding
    // no file of that name.
    const Case cases[] = {
        {{"--colums", "4"}, "unknown option '--colums'; did you mean --columns? see --help for the options"},
        {{"--colmuns=4"}, "'--colmuns=4'; did you mean --columns?"},
        {{"--palete", "autumn"}, "did you mean --palette?"},
        {{"--bogus"}, ""},
        {{"--x"}, ""},
        {{"--layout", "con"}, "for --layout: unknown name; accepted: random, scatter, disc, cone, or 0..2 (-1 = random); "
                              "did you mean cone?"},
        {{"--palette", "Autumn"}, "did you mean autumn?"},
        {{"--blob-shape", "square"}, ""},
        {{"--size-class", "x"}, ""},
        {{"--atlas-format", "jsn", "--atlas", "a.x"},
         "json, json-array, tsx, tsj, godot, godot3, libgdx, defold, kaplay, melonjs; did you mean json?"},
        {{"--atlas", "a.jsno"}, ", or --atlas-format NAME before it (json, json-array, tsx, tsj, godot, godot3, libgdx, defold, "
                                "kaplay, melonjs); did you mean .json?"},
        {{"--atlas", "a.txt"}, ""},
        {{"--frames", "8", "--preview", "p.GFI"}, "accepted: a .gif or .webp path; did you mean .gif?"},
        {{"--frames", "8", "--preview", "p.png"}, ""},
        {{"--style", "wintr"},
         "wintr: cannot read the style file: No such file or directory; did you mean winter? shipped styles: winter, "
         "cherry-blossom, dry-summer, dark-forest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        // Fatal, because a line that runs has no message in which to look for a suggestion.
        ASSERT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kBadCommandLine);
        // An empty suggestion is a check of its own: the phrase must not appear anywhere.
        // Searching for the empty string would succeed on every message and prove nothing.
        if (c.suggestion.empty()) {
            EXPECT_EQ(parsed.errorLine.find("did you mean"), std::string::npos) << parsed.errorLine;
        } else {
            EXPECT_NE(parsed.errorLine.find(c.suggestion), std::string::npos) << parsed.errorLine;
        }
    }
    // A style name too far from any shipped one still lists them.
    const ParsedCommandLine summer = Parse({"--style", "summer"});
    // Compared as a whole line, so a suggestion cannot slip in. "summer" is part of "dry-summer"
    // but four characters short of it, which is too far to be offered.
    EXPECT_EQ(summer.errorLine, "treesheet: summer: cannot read the style file: No such file or directory; shipped "
                                "styles: winter, cherry-blossom, dry-summer, dark-forest");
}

// The manual's examples are lines the program takes.
TEST(CommandLineTest, UsageExamplesAreAccepted) {
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(UsageExamples().empty());
    for (const UsageExample& example : UsageExamples()) {
        SCOPED_TRACE(Joined(example.arguments));
        const ParsedCommandLine parsed = Parse(example.arguments);
        // Asks whether the line was refused, not whether it runs: an example that only prints
        // something, as --help does, has run set to false and is still a good line.
        EXPECT_TRUE(parsed.refusal.ok()) << parsed.errorLine;
        EXPECT_EQ(parsed.exitStatus, ExitStatus::kDone);
    }
}

// "--palette autumn" is the same run as the built-in palette choice 2, and
// differs from the default of a palette drawn per cell.
TEST(CommandLineTest, PaletteByNameMakesTheSameSheetAsTheSetting) {
    // A sheet of 4 by 3 cells: quick to draw, with twelve cells whose palettes can differ when
    // each one draws its own.
    const ParsedCommandLine parsed =
        Parse({"--palette", "autumn", "--width", "128", "--height", "96", "--cell-size", "32"});
    ASSERT_TRUE(parsed.run) << parsed.errorLine;
    SheetSettings direct;
    direct.sheetWidth = 128;
    direct.sheetHeight = 96;
    direct.cellSize = 32.0f;
    // Copied before the palette is set, so it keeps the default of a palette drawn per cell. Moved
    // below the next line it would equal direct, and the last check of this test would fail.
    SheetSettings drawn = direct;
    direct.paletteChoice = 2;
    // The seed is the same for each sheet, so a difference in the pixels can come only from the
    // settings.
    auto render = [](const SheetSettings& settings) {
        RgbaImage image;
        GenerateSheet(settings, 4242u, image);
        return image.pixels;
    };
    const std::vector<std::uint32_t> fromCommandLine = render(parsed.options.settings);
    EXPECT_EQ(fromCommandLine, render(direct));
    // Guards the equality above: if the palette choice had no effect on the picture, that check
    // would pass whatever the parser did with the name.
    EXPECT_NE(fromCommandLine, render(drawn));
}

// Picked trees are checked against the grid the run will make: a single row
// is only as wide as its trees, whatever columns the source sheet has. The
// verbose line's arguments of picked trees, swaying or not, read back as the
// same run.
TEST(CommandLineTest, PickedTreesAreCheckedAgainstTheGridTheyMakeAndReadBack) {
    // A source of 16384 pixels with cells of 1000 counts as 17 columns, the last one cut off, so
    // column 16 is a valid pick. The two trees make a sheet of 2000 by 1000 pixels, well inside
    // the limit, although 17 columns would be 17000 pixels wide.
    const std::vector<std::string> twoWideCells = {"--trees", "1:0:0,2:16:0", "--width", "16384", "--cell-size", "1000"};
    const ParsedCommandLine two = Parse(twoWideCells);
    ASSERT_TRUE(two.run) << two.errorLine;
    EXPECT_EQ(two.options.treesColumns, 17);
    EXPECT_EQ(two.options.treesRows, 1);
    std::vector<std::string> seventeen = twoWideCells;
    // Replaces the value after --trees and keeps the rest of the line. One tree from each of the
    // 17 columns fills the row, and 17 * 1000 = 17000 pixels passes the limit of 16384.
    seventeen[1] = "0:0:0,1:1:0,2:2:0,3:3:0,4:4:0,5:5:0,6:6:0,7:7:0,8:8:0,9:9:0,10:10:0,11:11:0,12:12:0,13:13:0,"
                   "14:14:0,15:15:0,16:16:0";
    const ParsedCommandLine tooWide = Parse(seventeen);
    EXPECT_FALSE(tooWide.run);
    EXPECT_NE(tooWide.errorLine.find("17000 x 1000"), std::string::npos) << tooWide.errorLine;

    // The three lines let the grid follow from the source sheet, fix it with --rows, and add
    // swaying frames. Only the first element spells its type; the braces after it take theirs from
    // that one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--trees", "5:1:2,6:0:0,7:3:3"},
                                                 {"--trees", "5:1:2,6:0:0,7:3:3", "--rows", "3"},
                                                 {"--trees", "5:1:2,6:0:0,7:3:3", "--frames", "4"}}) {
        SCOPED_TRACE(Joined(args));
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_TRUE(parsed.run) << parsed.errorLine;
        // The text must not contain --seed, since each picked tree carries its own and the parser
        // refuses --trees together with --seed. Such a slip would show at the check of again.run.
        const std::string text = ReproducingArguments(parsed.options, 0);
        std::vector<std::string> words;
        std::istringstream split(text);
        for (std::string word; split >> word;) words.push_back(word);
        const ParsedCommandLine again = Parse(words);
        ASSERT_TRUE(again.run) << text << ": " << again.errorLine;
        // Compares the options as one value, so it is not tied to the list of fields in
        // ExpectSameOptions.
        EXPECT_TRUE(again.options == parsed.options) << text;
    }
}

}  // namespace
}  // namespace treesheet

namespace treesheet {
namespace {

// --look paints the style's trees in a look; the reproducing arguments carry
// it, and say it after a --style that may name a look of its own.
TEST(CommandLineTest, LookIsReadAndReproduced) {
    const ParsedCommandLine pixel = Parse({"--look", "pixel", "--seed", "3"});
    ASSERT_TRUE(pixel.run) << pixel.errorLine;
    EXPECT_EQ(pixel.options.settings.Style().look, TreeLook::Pixel);
    const std::string text = ReproducingArguments(pixel.options, 3u);
    // The leading blank makes sure the option starts a new word and does not run into the value
    // before it.
    EXPECT_NE(text.find(" --look pixel"), std::string::npos) << text;
    EXPECT_EQ(Parse({"--seed", "3"}).options.settings.Style().look, TreeLook::Default);
    // Without a style file the default look needs no mention, so the line stays short.
    EXPECT_EQ(ReproducingArguments(Parse({"--seed", "3"}).options, 3u).find("--look"), std::string::npos);

    RunOptions styled = Parse({"--seed", "3"}).options;
    // Set after parsing, so the parser does not have to open the file. The style's own look is
    // therefore still the default one, which is the case where leaving --look out would go wrong.
    styled.stylePath = "mine.toml";
    EXPECT_NE(ReproducingArguments(styled, 3u).find("--style mine.toml --look default"), std::string::npos);

    const ParsedCommandLine bad = Parse({"--look", "voxel"});
    EXPECT_FALSE(bad.run);
    EXPECT_NE(bad.errorLine.find("--look"), std::string::npos) << bad.errorLine;
    // The refusal lists the accepted names, so a user need not open the help.
    EXPECT_NE(bad.errorLine.find("default, pixel"), std::string::npos) << bad.errorLine;
}

// --species makes every tree one species or lets each draw its own: from
// the style's random_species when it lists more than one, else from every
// species. The verbose line says it whenever the trees are not all broadleaf.
TEST(CommandLineTest, SpeciesIsReadAndReproduced) {
    struct Case {
        std::vector<std::string> args;
        std::vector<Species> species;  // the style's random species after the line
        std::string said;              // in the reproducing arguments; empty: no --species
    };
    // Taken from the program's table, so a new species joins the expectation for "random" by
    // itself. The comparison is by order as well, so the parser must list them as the table does.
    std::vector<Species> every;
    for (const SpeciesEntry& entry : SpeciesTable()) every.push_back(entry.species);
    // Broadleaf is the default, so naming it gives the same options as leaving it out, and in both
    // cases the reproducing arguments stay silent. The line with --look checks that the two
    // options do not disturb each other's result.
    const Case cases[] = {
        {{}, {Species::Broadleaf}, ""},
        {{"--species", "broadleaf"}, {Species::Broadleaf}, ""},
        {{"--species", "palm"}, {Species::Palm}, " --species palm"},
        {{"--species", "dead", "--look", "pixel"}, {Species::Dead}, " --species dead"},
        {{"--species", "random"}, every, " --species random"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seed", "3"});
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_TRUE(parsed.run) << parsed.errorLine;
        // Comparing the whole list checks order and repeats too: a single chosen species must
        // leave a list with exactly one entry.
        EXPECT_EQ(parsed.options.settings.Style().randomSpecies, c.species);
        const std::string text = ReproducingArguments(parsed.options, 3u);
        if (c.said.empty()) {
            EXPECT_EQ(text.find("--species"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
        }
        // The arguments read back as the same species.
        std::vector<std::string> again;
        std::istringstream split(text);
        for (std::string word; split >> word;) again.push_back(word);
        // The second round trip is what counts for the silent cases: with no --species in the
        // text, the default must lead back to broadleaf alone.
        EXPECT_EQ(Parse(again).options.settings.Style().randomSpecies, c.species) << text;
    }
    // A style that draws from its own list keeps it under --species random.
    testing::TempFolder folder;
    // The folder object has to live until the parser has read the file, so it is declared before
    // the path and stays in scope to the end of the test.
    const std::string path = folder.File("mixed.toml");
    // Palm is listed twice on purpose. The expected list keeps both entries in the order written,
    // so removing duplicates would be caught.
    testing::WriteFile(path, "random_species = [\"palm\", \"palm\", \"bush\"]\n");
    const ParsedCommandLine styled = Parse({"--style", path, "--species", "random"});
    ASSERT_TRUE(styled.run) << styled.errorLine;
    EXPECT_EQ(styled.options.settings.Style().randomSpecies,
              (std::vector<Species>{Species::Palm, Species::Palm, Species::Bush}));
    // With a style and broadleaf trees, the line says so, since the style may list others.
    RunOptions broadleaf = Parse({"--seed", "3"}).options;
    broadleaf.stylePath = "mine.toml";
    // Checks the order as well as the words: the style comes first and the options that override
    // it follow.
    EXPECT_NE(ReproducingArguments(broadleaf, 3u).find("--style mine.toml --look default --species broadleaf"),
              std::string::npos);

    const ParsedCommandLine bad = Parse({"--species", "pine"});
    EXPECT_FALSE(bad.run);
    EXPECT_NE(bad.errorLine.find("--species"), std::string::npos) << bad.errorLine;
    EXPECT_NE(bad.errorLine.find("broadleaf, conifer, birch, palm, bush, dead or random"), std::string::npos)
        << bad.errorLine;
    // "conifr" lacks one letter and gets a suggestion, by the same rule as the names in
    // MisspeltNamesGetTheNearestKnownOne.
    EXPECT_NE(Parse({"--species", "conifr"}).errorLine.find("did you mean conifer?"), std::string::npos);
}

// --print-style prints a style the reader takes back as the style in use,
// whatever the palette file's name (a dash first, a number, "random", longer
// than a palette name may be, the name of a palette it already has) and up to
// the most palettes a style holds; one more is refused at the command line.
TEST(CommandLineTest, PrintedStyleReadsBackAsTheStyleInUse) {
    testing::TempFolder folder;
    // Sixty-three palettes, p0 to p62, leave room for exactly one more. The palette added from a
    // file makes 64, the most a style holds.
    std::string palettes63 = "name = \"many\"\n";
    for (int i = 0; i < 63; ++i) {
        palettes63 += "[[palette]]\nname = \"p" + std::to_string(i) + "\"\nbands = [[20, 62, 48], [34, 88, 66], [232, 238, 244]]\n";
    }
    testing::WriteFile(folder.File("many.toml"), palettes63);
    const std::string longName(100, 'x');
    // The cases with many.toml fill the style to its limit. There "p5.hex" also clashes with the
    // palette p5 already in it, and the long name shows that shortening works in a full style too.
    const struct {
        std::vector<std::string> style;
        std::string paletteFile;
    } cases[] = {
        {{}, "-forest.hex"}, {{}, "7.hex"}, {{}, "random.hex"}, {{}, longName + ".hex"}, {{}, "green.hex"},
        {{"--style", folder.File("many.toml")}, "p5.hex"}, {{"--style", folder.File("many.toml")}, longName + ".hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paletteFile);
        // Written before parsing, because the parser reads the palette file while it handles the
        // line. Cases with the same file name simply write it again.
        testing::WriteFile(folder.File(c.paletteFile), "1f3d1a\n2e5a26\n3f7a33\n");
        std::vector<std::string> args = c.style;
        args.insert(args.end(), {"--palette-file", folder.File(c.paletteFile)});
        const ParsedCommandLine run = Parse(args);
        ASSERT_TRUE(run.run) << run.errorLine;
        // Added only after the first parse, so the same words are parsed twice: once as a plain
        // run, which gives the style in use, and once to print it. The printed text is then judged
        // against the run and not against itself.
        args.emplace_back("--print-style");
        const ParsedCommandLine printed = Parse(args);
        // Fatal, and shows the error line: an empty text means the line was refused or printed
        // nothing, and reading it as a style would hide that cause.
        ASSERT_FALSE(printed.standardOutput.empty()) << printed.errorLine;
        // The reader starts from the built-in style, so an entry missing from the printed text
        // would leave the built-in value in place; the comparison below catches this for the
        // palettes.
        TreeStyle read = BuiltInStyle();
        const Status parsed = ParseStyle(printed.standardOutput, "printed", read);
        ASSERT_TRUE(parsed) << parsed.Message();
        // Compares the palettes only, which is where the name taken from the file ends up. The
        // other parts of the style are not checked here.
        EXPECT_TRUE(read.palettes == run.options.settings.Style().palettes);
    }
    // The extra entry brings the style to 64 palettes before the palette file is counted, so
    // adding 7.hex would make 65.
    testing::WriteFile(folder.File("one-more.toml"), palettes63 + "[[palette]]\nname = \"last\"\nbands = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]\n");
    const ParsedCommandLine full = Parse({"--style", folder.File("one-more.toml"), "--palette-file", folder.File("7.hex")});
    EXPECT_FALSE(full.run);
    // The refusal has to come from the command line, with its own status, before any sheet is
    // drawn or style printed.
    EXPECT_EQ(full.exitStatus, ExitStatus::kBadCommandLine) << full.errorLine;
    EXPECT_NE(full.errorLine.find("already has 64 palettes"), std::string::npos) << full.errorLine;
}

}  // namespace
}  // namespace treesheet
