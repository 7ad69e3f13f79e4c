// Style files: the printed built-in style reads back as itself and paints the
// same bytes; a user's colours follow the band rule; the random lists and the
// alternate set keep the plan's draws; every bad file is one line with its
// place; the shipped styles read.
#include "input/style_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include <set>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "output/png_writer.h"
#include "sheet/streamed_sheet.h"
#include "tests/clean_line.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

// Goes on after a failed parse, because a function that returns a value cannot use ASSERT. The
// caller then compares whatever style was left, and the EXPECT has already printed the parser's
// message. The style starts default-constructed, so the check on empty text also shows that
// ParseStyle fills in the built-in values itself.
TreeStyle Parsed(const std::string& text) {
    TreeStyle style;
    const Status problem = ParseStyle(text, "s.toml", style);
    EXPECT_TRUE(problem.ok()) << problem.Message();
    return style;
}

// Paints through the streamed writer with one plan, no layout options and one fixed encoder
// setting. Two calls can therefore differ in their bytes only through the settings or the seed.
// The cell records are dropped, so tests that need them call GenerateSheet instead.
std::vector<unsigned char> Png(const SheetSettings& settings, std::uint32_t seed) {
    MemoryStream png;
    std::vector<CellRecord> cells;
    EXPECT_TRUE(WriteSheetPng(settings, PlanSheet(settings, seed), SheetLayout(settings, {}), 5, png, cells));
    return png.buffer;
}

// Takes the built-in style through text and back, then paints with both copies. Equality of the
// structs alone would miss a field that the comparison leaves out but the painter uses, and the
// picture bytes would show it.
TEST(StyleFileTest, PrintedBuiltInStyleReadsBackAndPaintsTheSameBytes) {
    const std::string printed = StyleToToml(BuiltInStyle());
    const TreeStyle read = Parsed(printed);
    EXPECT_TRUE(read == BuiltInStyle());
    // Printing what was read must give the same text again. This catches a value that compares
    // equal but is written in another form the second time.
    EXPECT_EQ(StyleToToml(read), printed);
    // An empty file is the built-in style too.
    EXPECT_TRUE(Parsed("") == BuiltInStyle());

    // The fields stand in the order of SheetSettings' own members, because the braces below fill
    // it by position. Moving a member there without moving it here would put a value in the wrong
    // setting.
    struct Case {
        std::int32_t width, height;
        float cellSize;
        std::int32_t palette, layout, size, shape;
        std::uint32_t seed;
    };
    // The sizes cover whole and cut cells: 256 / 64 is exactly 4 columns, while 200 / 40.5 is
    // about 4.9 and 64 / 12 about 5.3. The last seed, 4000000000, does not fit a signed 32-bit
    // integer, so narrowing it on the way would change the number.
    const Case cases[] = {{256, 128, 64.0f, -1, -1, -1, -1, 1}, {200, 120, 40.5f, 3, -1, 2, 2, 77},
                          {96, 64, 12.0f, -1, 2, -1, 1, 4000000000u}};
    for (const Case& c : cases) {
        SheetSettings builtIn{c.width, c.height, c.cellSize, c.palette, c.layout, c.size, c.shape};
        SheetSettings fromFile = builtIn;
        // The settings hold the style through a shared pointer to const, so this makes a copy that
        // nobody can change while the sheet is painted. Everything else in the two settings is
        // equal, which leaves the style as the one possible cause of a difference.
        fromFile.style = std::make_shared<const TreeStyle>(read);
        EXPECT_EQ(Png(fromFile, c.seed), Png(builtIn, c.seed)) << "seed " << c.seed;
    }
}

// With no jitter and no shift, every crown pixel is a band colour of the
// style (or of its alternate set): the colours a user writes are the colours
// painted.
TEST(StyleFileTest, AUserStylesColoursAreTheColoursPainted) {
    // Each random choice that could blur a colour is narrowed to one result. The trunk's ranges
    // are one wide and are expected to paint 10 and 200, so a draw such as 10.7 must lose its
    // fraction. Shift and jitter are zero, and the layout and size class lists hold one entry
    // each. The alternate set stays random at 0.25.
    const TreeStyle style = Parsed(R"(
name = "test"
[trunk]
green = [10.0, 11.0]
red = [200.0, 201.0]
blue = 5
[crown]
brightness_shift = [0, 0]
blob_jitter = [0, 0]
random_layouts = ["cone"]
random_size_classes = [4]
[[palette]]
name = "flag"
bands = [[250, 10, 10], [10, 250, 10], [10, 10, 250]]
alternate_bands = [[128, 128, 0], [0, 128, 128], [128, 0, 128]]
alternate_chance = 0.25
)");
    SheetSettings settings;
    settings.sheetWidth = 256;
    settings.sheetHeight = 128;
    settings.style = std::make_shared<const TreeStyle>(style);
    RgbaImage image;
    // The sheet size and the seed matter here: among the cells, some must draw the main bands and
    // some the alternate ones. With a seed that gave one set alone, three expected colours would
    // be missing and the test would fail although the painter was right.
    const SheetRun run = GenerateSheet(settings, 3, image);
    ASSERT_TRUE(run.PlanHeld());
    std::set<std::uint32_t> colours;
    for (std::uint32_t p : image.pixels) {
        // Zero pixels are the empty ones and are left out. The mask drops the top byte and keeps
        // red, green and blue, so red 200, green 10, blue 5 becomes 0xC80A05.
        if (p != 0) colours.insert(p & 0xFFFFFFu);
    }
    const std::set<std::uint32_t> expected = {0xC80A05u,  // the trunk: red 200, green 10, blue 5
                                              0xFA0A0Au, 0x0AFA0Au, 0x0A0AFAu, 0x808000u, 0x008080u, 0x800080u};
    // Equality of the sets tests both directions: no pixel has a colour the style did not give,
    // and every given colour turns up somewhere on the sheet.
    EXPECT_EQ(colours, expected);
    for (const CellRecord& cell : run.cells) {
        // The records must agree with the pixels. With one layout, one size class and one palette
        // to draw from, each cell must hold exactly these values; palette 0 is the first one in
        // the file.
        EXPECT_EQ(cell.style.layout, CrownLayout::Cone);
        EXPECT_EQ(cell.style.sizeClass, 4);
        EXPECT_EQ(cell.style.palette, 0);
    }
}

// A random cell draws over the style's lists, in their order: a list of one
// still makes its draw, so pinning by list and by selector paint alike.
TEST(StyleFileTest, RandomListsDrawOverTheirEntries) {
    const TreeStyle onlyDisc = Parsed("[crown]\nrandom_layouts = [\"disc\"]\n");
    SheetSettings listed;
    listed.sheetWidth = 192;
    listed.sheetHeight = 128;
    listed.style = std::make_shared<const TreeStyle>(onlyDisc);
    // The second settings differ in two places: the style goes back to the built-in one and the
    // selector picks the layout instead. Selector values count from 0 in the order scatter, disc,
    // cone, so 1 is the disc.
    SheetSettings pinned = listed;
    pinned.style = BuiltInStylePointer();
    pinned.crownLayoutChoice = 1;
    // Equal bytes need equal numbers of random steps. If a list of one skipped its draw, the
    // values drawn after it in that cell would all move by one step and the trees would differ
    // from the pinned sheet.
    EXPECT_EQ(Png(listed, 12), Png(pinned, 12));

    // Palettes chosen by name from the file's own palettes, a palette without
    // an alternate set making no alternate draw (the plan checks every cell).
    const TreeStyle two = Parsed(R"(
[crown]
random_palettes = ["b", "a", "b"]
[[palette]]
name = "a"
base = [10, 20, 30]
[[palette]]
name = "b"
bands = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
alternate_base = [40, 40, 40]
alternate_chance = 1.0
)");
    ASSERT_EQ(two.palettes.size(), 2u);
    // Names become indexes into the file's palettes, in the order of the tables and not of the
    // list. \"a\" is the first table and gets 0, \"b\" the second and gets 1, so b, a, b reads as
    // 1, 0, 1. The repeated entry is kept, which gives \"b\" two draws in three.
    EXPECT_EQ(two.randomPalettes, (std::vector<std::int32_t>{1, 0, 1}));
    SheetSettings settings = listed;
    settings.style = std::make_shared<const TreeStyle>(two);
    RgbaImage image;
    const SheetRun run = GenerateSheet(settings, 8, image);
    // The two palettes use up different numbers of random steps, since \"b\" has an alternate set
    // and \"a\" has none. The plan must count them as the painter does, or a cell ends off its
    // planned place and this fails.
    ASSERT_TRUE(run.PlanHeld());
    std::set<std::int32_t> used;
    for (const CellRecord& cell : run.cells) used.insert(cell.style.palette);
    // Both palettes must appear, otherwise the plan check above would have covered just one of the
    // two kinds.
    EXPECT_EQ(used, (std::set<std::int32_t>{0, 1}));
}

// Each entry is a small file with one fault and the pieces its message must contain. Pieces are
// searched for separately, so the wording around them can change, but the place, the offending
// value and the accepted values have to stay.
TEST(StyleFileTest, BadStylesAreOneLineWithTheirPlace) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> mentions;
    };
    // Places read as file, line, column, both counted from 1. In the entry with the letter after
    // 7, the text \"blue = 7\" fills columns 1 to 8 of the fourth line, so the letter is at 4:9.
    // Where an entry names a line alone, the column is left open.
    const Case cases[] = {
        {"not TOML", "[trunk\n", {"s.toml:1:", "not TOML"}},
        // Letters beyond ASCII are fine in strings and comments, and nowhere
        // else; wherever the reader stumbles on one, it shows the letter itself.
        {"a letter beyond ASCII outside a string", "# B\xc3\xa4ume\nname = \"\xc3\xbc\"\n[trunk]\nblue = 7\xd0\xa2\n",
         {"s.toml:4:9:", "not TOML", "saw '\xd0\xa2'"}},
        {"a letter beyond ASCII after a number", "[[palette]]\nname = \"x\"\nbase = [30, 70, 3\"\"\"\xcd\xa2]\n",
         {"s.toml:3:", "not TOML"}},
        {"a letter beyond ASCII after a backslash", "name = \"\"\"\\\xef\xbb\x84\"\"\"\n",
         {"s.toml:1:12:", "unknown escape sequence '\\\xef\xbb\x84'"}},
        {"a character of private-use plane 16", "# \xf4\x80\x80\x80\n", {"s.toml:1:3:", "private-use plane 16"}},
        {"unknown key", "[trunk]\ncolour = 3\n", {"s.toml:2:1:", "unknown key 'colour' in [trunk]", "accepted: green"}},
        {"unknown top-level key", "leaves = 1\n", {"s.toml:1:1:", "'leaves'"}},
        {"wrong type", "[trunk]\nblue = \"none\"\n", {"s.toml:2:8:", "blue", "not an integer"}},
        {"real where an integer goes", "[trunk]\nblue = 1.5\n", {"blue", "not an integer"}},
        {"colour above 255", "[[palette]]\nname = \"x\"\nbase = [1, 2, 300]\n", {"s.toml:3:", "300", "0 to 255"}},
        {"colour below 0", "[[palette]]\nname = \"x\"\nbands = [[1,2,3],[4,5,-6],[7,8,9]]\n", {"-6", "0 to 255"}},
        {"two colours", "[[palette]]\nname = \"x\"\nbase = [1, 2]\n", {"base", "2 values"}},
        {"empty palette list", "palette = []\n", {"palette", "1 to 64"}},
        {"chance above 1", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\nalternate_base = [4,5,6]\nalternate_chance = 1.5\n",
         {"s.toml:5:", "alternate_chance", "0 to 1"}},
        {"chance without a set", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\nalternate_chance = 0.5\n",
         {"alternate_chance without"}},
        {"set without a chance", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\nalternate_base = [4,5,6]\n",
         {"needs alternate_chance"}},
        {"range upside down", "[crown]\nbrightness_shift = [5, -5]\n", {"s.toml:2:", "brightness_shift", "lower end is above"}},
        {"real range upside down", "[trunk]\nred = [80.0, 60.0]\n", {"red", "lower end is above"}},
        {"both base and bands", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\nbands = [[1,2,3],[1,2,3],[1,2,3]]\n",
         {"exactly one of base"}},
        {"no name", "[[palette]]\nbase = [1,2,3]\n", {"without a name"}},
        {"name random", "[[palette]]\nname = \"random\"\nbase = [1,2,3]\n", {"'random'", "cannot be typed"}},
        {"name a number", "[[palette]]\nname = \"7\"\nbase = [1,2,3]\n", {"'7'"}},
        {"name twice", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\n[[palette]]\nname = \"x\"\nbase = [1,2,3]\n",
         {"s.toml:5:", "given twice"}},
        {"unknown random palette", "[crown]\nrandom_palettes = [\"blue\"]\n", {"unknown palette 'blue'", "green"}},
        {"empty random layouts", "[crown]\nrandom_layouts = []\n", {"random_layouts is empty"}},
        {"unknown layout", "[crown]\nrandom_layouts = [\"round\"]\n", {"unknown layout 'round'", "scatter, disc, cone"}},
        {"size class 5", "[crown]\nrandom_size_classes = [5]\n", {"random_size_classes", "0 to 4"}},
        {"factor out of range", "[trunk]\nhalf_width = [0.05, 0.9]\n", {"half_width", "0 to 0.5"}},
        // Names the file gives are shown escaped, so a line break or a terminal
        // control sequence in them cannot break or colour the message.
        {"line break in a key", "\"a\\nb\" = 1\n", {"unknown key 'a\\x0ab'"}},
        {"escape in a palette name", "[[palette]]\nname = \"\\u001b[31m\"\nbase = [1,2,3]\n", {"'\\x1b[31m'"}},
        {"line break in a layout", "[crown]\nrandom_layouts = [\"a\\rb\"]\n", {"unknown layout 'a\\x0db'"}},
        {"control character where TOML stumbles", "[crown]\nblob_jitter =i\x1dtter = 1\n", {"s.toml:2:", "not TOML"}},
        {"line break in a palette choice", "[crown]\nrandom_palettes = [\"a\\nb\"]\n", {"unknown palette 'a\\x0ab'"}},
        // Escapes read as written: one that names a character of plane 16
        // could not be told from an escaped letter, so it is refused.
        {"escape into plane 16", "name = \"x\\U001000E9\"\n", {"s.toml:1:10:", "'\\U001000E9'", "plane 16"}},
        {"escape into plane 16 in a key", "\"\\U0010ffff\" = 1\n", {"s.toml:1:2:", "plane 16"}},
        // Keys deep enough to overflow the reader's stack are refused before it
        // reads them, with their place: dotted keys, quoted parts, headers.
        {"deep dotted key", "name = \"x\"\n" + [] {
             std::string key = "a";
             // Gives 180001 parts, far above the limit of 32. The key stands on the second line
             // because a good line comes first, which shows that the search for deep keys runs
             // through the whole text and counts lines on the way.
             for (int i = 0; i < 180000; ++i) key += ".a";
             return key + " = 1\n";
         }(), {"s.toml:2:1:", "more than 32 dotted parts"}},
        {"deep quoted key", "[trunk]\n" + [] {
             std::string key = "\"a\"";
             // Makes 41 quoted parts with blanks around the dots. TOML allows both, so a count
             // that looked for bare names joined directly by dots would let this key through.
             for (int i = 0; i < 40; ++i) key += " . \"a\"";
             return key + " = 1\n";
         }(), {"s.toml:2:1:", "dotted parts"}},
        {"deep header", [] {
             std::string key = "[a";
             // A header is counted like a key. Its place is column 2, where the name starts after
             // the bracket.
             for (int i = 0; i < 30000; ++i) key += ".a";
             return key + "]\n";
         }(), {"s.toml:1:2:", "dotted parts"}},
        {"deep array of tables header", "[[" + std::string(40, 'b') + [] {
             std::string key;
             // The long first part and 33 more make 34 parts, just over the limit. The first
             // part's 40 letters count as one, and the place is column 3, behind the two brackets.
             for (int i = 0; i < 33; ++i) key += ".b";
             return key + "]]\n";
         }(), {"s.toml:1:3:", "dotted parts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a known style so that the comparison at the end of the loop can tell whether
        // a refused file left part of itself behind. ParseStyle must leave its output as it was
        // whenever it fails.
        TreeStyle style = BuiltInStyle();
        const Status problem = ParseStyle(c.text, "s.toml", style);
        // Stops here if the text was accepted, since the checks below look into a failure's
        // message.
        ASSERT_FALSE(problem.ok());
        EXPECT_TRUE(testing::IsOneCleanLine(problem.Message())) << problem.Message();
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(problem.Message().find(mention), std::string::npos)
                << "missing \"" << mention << "\" in: " << problem.Message();
        }
        EXPECT_TRUE(style == BuiltInStyle()) << "a refused file changed the style";
    }
}

// Species: the random list (weights by repetition), each species' shape
// ranges, and palettes named for a part and species, printed and read back
// as the same style; the crown palettes and their random list stay as they
// were when only species palettes are given; bad values refused with their place.
TEST(StyleFileTest, SpeciesListsShapesAndPalettesReadAndPrintBack) {
    // Sets two species' shapes in part and one in full, so the checks below can separate given
    // values from those that stay built in. The \"larch\" palette names no part and serves as a
    // crown palette; \"silver-bark\" names the trunk.
    const TreeStyle read = Parsed(R"(
random_species = ["conifer", "conifer", "birch", "dead"]
[species.conifer]
tiers = [4, 6]
width = [0.4, 0.5]
[species.palm]
lean = [-0.1, 0.3]
[species.dead]
limbs = [1, 1]
[[palette]]
name = "larch"
bands = [[40, 60, 20], [80, 110, 40], [120, 150, 70]]
species = ["conifer", "birch"]
[[palette]]
name = "silver-bark"
base = [70, 70, 68]
part = "trunk"
species = ["birch"]
)");
    // Repeats and order survive reading. Conifer fills two of the four entries, so it comes up in
    // half of the draws on average, and birch and dead in a quarter each.
    EXPECT_EQ(read.randomSpecies, (std::vector<Species>{Species::Conifer, Species::Conifer, Species::Birch, Species::Dead}));
    // Looks a shape range up by its key in the file. A key that is not found gives the pair -1,
    // -1, which no check below expects, so a missing key fails as an ordinary mismatch instead of
    // reading through a null pointer.
    auto range = [](const TreeStyle& style, Species species, std::string_view key) {
        const RealRange* found = style.shapes.Named(species, key);
        return found != nullptr ? *found : RealRange{-1.0, -1.0};
    };
    // Whole-number ranges such as tiers are stored in the same real type as widths. That they were
    // written as integers is checked while reading, as the entry with 2.5 tiers further down
    // shows.
    EXPECT_EQ(range(read, Species::Conifer, "tiers"), (RealRange{4, 6}));
    EXPECT_EQ(range(read, Species::Conifer, "width"), (RealRange{0.4, 0.5}));
    EXPECT_EQ(range(read, Species::Palm, "lean"), (RealRange{-0.1, 0.3}));
    EXPECT_EQ(range(read, Species::Dead, "limbs"), (RealRange{1, 1}));
    EXPECT_EQ(range(read, Species::Birch, "clumps"), range(BuiltInStyle(), Species::Birch, "clumps"));
    // Pins the actual built-in value. The comparison before it would also hold if both lookups
    // missed the key and returned the same pair of -1.
    EXPECT_EQ(range(BuiltInStyle(), Species::Birch, "clumps"), (RealRange{3, 5}));
    // Only species palettes given: the crown palettes and their random list are the built-in ones.
    EXPECT_EQ(read.palettes, BuiltInStyle().palettes);
    EXPECT_EQ(read.randomPalettes, BuiltInStyle().randomPalettes);
    // Must stop the test when it fails, because the next checks index the vector.
    ASSERT_EQ(read.speciesPalettes.size(), 2u);
    // Species palettes keep the order of the file. The trunk palette's index 1 is used again
    // below, where each birch must record exactly that number.
    EXPECT_EQ(read.speciesPalettes[1].part, PalettePart::Trunk);
    EXPECT_EQ(read.speciesPalettes[0].species, (std::vector<Species>{Species::Conifer, Species::Birch}));
    const std::string printed = StyleToToml(read);
    EXPECT_TRUE(Parsed(printed) == read) << printed;
    EXPECT_EQ(StyleToToml(Parsed(printed)), printed);

    // The style paints what it says: conifers and birches in larch, birches on silver bark, no palms.
    SheetSettings settings;
    // 512 by 128 in cells of 32 gives 16 columns and 4 rows, 64 trees. With four entries in the
    // random list that leaves room for every listed species to appear, which the final check on
    // the set needs.
    settings.sheetWidth = 512;
    settings.sheetHeight = 128;
    settings.cellSize = 32.0f;
    settings.style = std::make_shared<const TreeStyle>(read);
    RgbaImage image;
    const SheetRun run = GenerateSheet(settings, 9, image);
    ASSERT_TRUE(run.PlanHeld());
    std::set<Species> seen;
    for (const CellRecord& cell : run.cells) {
        seen.insert(cell.style.species);
        const Palette& crown = CrownPaletteOf(cell.style, read);
        if (cell.style.species == Species::Conifer || cell.style.species == Species::Birch) {
            EXPECT_EQ(crown.name, "larch");
        }
        // The record holds an index into speciesPalettes, or -1 where no trunk palette applies.
        // Birch is the one species that \"silver-bark\" names, so conifers and dead trees must
        // show -1.
        EXPECT_EQ(cell.style.speciesTrunkPalette, cell.style.species == Species::Birch ? 1 : -1);
    }
    // Palm has a shape range in the file but is not in the random list. Giving a species a shape
    // must not make it eligible for drawing.
    EXPECT_EQ(seen, (std::set<Species>{Species::Conifer, Species::Birch, Species::Dead}));

    struct Bad {
        const char* name;
        std::string text;
        std::vector<std::string> mentions;
    };
    // An error in a list points at the entry: in random_species = [\"oak\"] the opening quote of
    // oak is column 19. The last entry gives \"pine\" as a crown palette and no species palette at
    // all, so the clash is with a built-in species palette that stays in force.
    const Bad bad[] = {
        {"unknown species", "random_species = [\"oak\"]\n", {"s.toml:1:19:", "unknown species 'oak'", "broadleaf, conifer"}},
        {"empty species list", "random_species = []\n", {"s.toml:1:", "random_species is empty"}},
        {"species list not a list", "random_species = \"palm\"\n", {"random_species", "not a list"}},
        {"unknown species table", "[species.oak]\ntiers = [2, 3]\n", {"s.toml:1:", "species.oak", "conifer, birch, palm"}},
        {"broadleaf has no species table", "[species.broadleaf]\n", {"species.broadleaf", "accepted: conifer"}},
        {"unknown shape key", "[species.palm]\nheight = [1, 2]\n", {"s.toml:2:1:", "unknown key 'height'", "lean, fronds"}},
        {"tiers out of range", "[species.conifer]\ntiers = [1, 3]\n", {"s.toml:2:", "species.conifer.tiers", "2 to 8"}},
        {"a real for tiers", "[species.conifer]\ntiers = [2.5, 3]\n", {"species.conifer.tiers", "not an integer"}},
        {"lean upside down", "[species.palm]\nlean = [0.3, -0.3]\n", {"species.palm.lean", "lower end is above"}},
        {"bush taller than wide", "[species.bush]\nheight = [0.5, 1.2]\n", {"species.bush.height", "0.25 to 0.9"}},
        {"unknown part", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\npart = \"leaf\"\n", {"s.toml:4:", "unknown part 'leaf'", "crown, trunk"}},
        {"palette for an unknown species", "[[palette]]\nname = \"x\"\nbase = [1,2,3]\nspecies = [\"fern\"]\n",
         {"s.toml:4:", "unknown species 'fern'"}},
        {"a species palette as a random palette", "[crown]\nrandom_palettes = [\"pine\"]\n", {"unknown palette 'pine'"}},
        {"one name for a crown and a species palette",
         "[[palette]]\nname = \"x\"\nbase = [1,2,3]\n[[palette]]\nname = \"pine\"\nbase = [1,2,3]\n",
         {"'pine'", "a crown palette and a species palette"}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        TreeStyle style = BuiltInStyle();
        const Status problem = ParseStyle(c.text, "s.toml", style);
        ASSERT_FALSE(problem.ok());
        EXPECT_TRUE(testing::IsOneCleanLine(problem.Message())) << problem.Message();
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(problem.Message().find(mention), std::string::npos)
                << "missing \"" << mention << "\" in: " << problem.Message();
        }
    }
}

// A season's palettes: given ones replace the built-in palettes of their
// season (the other seasons keep theirs), print and read back, colour that
// season's variant; the built-in style prints as before, with none of them.
TEST(StyleFileTest, SeasonPalettesReplaceTheirSeasonsOwn) {
    // Gives palettes for two seasons and none for spring, which serves as the untouched one. The
    // winter palette also names a species, to show which of the two keys decides where it is kept.
    const TreeStyle read = Parsed(R"(
[[palette]]
name = "scarlet"
bands = [[150, 0, 0], [200, 0, 0], [240, 0, 0]]
season = "autumn"
[[palette]]
name = "frosted-birch"
base = [60, 64, 70]
species = ["birch"]
season = "winter"
)");
    // Collects the names of one season's palettes in stored order, so a comparison notices a
    // leftover built-in palette as well as a missing new one.
    auto named = [](const TreeStyle& style, Season season) {
        std::vector<std::string> names;
        for (const Palette& palette : style.seasonPalettes) {
            if (palette.season == season) names.push_back(palette.name);
        }
        return names;
    };
    EXPECT_EQ(named(read, Season::Autumn), std::vector<std::string>{"scarlet"});
    EXPECT_EQ(named(read, Season::Winter), std::vector<std::string>{"frosted-birch"});
    EXPECT_EQ(named(read, Season::Spring), named(BuiltInStyle(), Season::Spring));
    // Without this the comparison above could hold between two empty lists and prove nothing about
    // spring being kept.
    EXPECT_FALSE(named(read, Season::Spring).empty());
    EXPECT_EQ(read.palettes, BuiltInStyle().palettes);
    // A palette with a season goes into the season list even if it names a species too. If
    // \"frosted-birch\" were also counted as a species palette, it would replace the built-in ones
    // here.
    EXPECT_EQ(read.speciesPalettes, BuiltInStyle().speciesPalettes);
    const std::string printed = StyleToToml(read);
    EXPECT_NE(printed.find("season = \"autumn\""), std::string::npos) << printed;
    EXPECT_TRUE(Parsed(printed) == read) << printed;
    EXPECT_EQ(StyleToToml(Parsed(printed)), printed);
    // The built-in style does have season palettes, as the spring check shows, but its text leaves
    // them out. Reading a text without them therefore has to bring the built-in ones back, or the
    // printed style would no longer equal its source.
    EXPECT_EQ(StyleToToml(BuiltInStyle()).find("season ="), std::string::npos);

    // A broadleaf's autumn leaves are the given scarlet.
    SheetSettings settings;
    // Two cells of 32 side by side, of which just the left one is painted below. The right half
    // stays background.
    settings.sheetWidth = 64;
    settings.sheetHeight = 32;
    settings.cellSize = 32.0f;
    settings.style = std::make_shared<const TreeStyle>(read);
    std::vector<std::uint32_t> pixels(64 * 32);
    // The surface draws straight into the vector's memory. The vector must keep its size while the
    // surface is in use, and 64 * 32 must match the width and height given here.
    DrawingSurface surface(pixels.data(), 64, 32);
    // The background goes first, because it covers the whole surface and would wipe out a tree
    // painted before it.
    PaintBackground(surface, settings);
    ASSERT_TRUE(PaintPlannedCell(surface, settings, PlanSheet(settings, 4), 0, 0, 0.0, {TreeState::Autumn}).has_value());
    std::size_t opaque = 0, scarlet = 0;
    for (std::size_t i = 0; i < 32 * 64; ++i) {
        const std::uint32_t p = KeyedOut(pixels[i]);
        // Takes the left cell's solid pixels. The remainder by 64 is the column: index 70 is
        // column 6 of the second row and counts, index 40 is column 40 of the first row and is
        // skipped. A top byte of 0 after keying marks a pixel without paint.
        if ((i % 64) >= 32 || (p >> 24) == 0) continue;
        ++opaque;
        // Shifts bind tighter than the masks, and the whole condition is the test for the 1 or 0
        // added. The given bands have red 150 to 240 and no green or blue, so the limits of 110
        // and 50 leave room for shifts in brightness while still excluding browns and greys with
        // more green or blue.
        scarlet += (p >> 16 & 0xFF) > 110 && (p >> 8 & 0xFF) < 50 && (p & 0xFF) < 50 ? 1 : 0;
    }
    // The trunk and other dark parts are solid too, so a share of a third is asked for and not
    // all. If nothing was painted, both counts are 0 and 0 > 0 fails, so an empty cell cannot
    // pass.
    EXPECT_GT(scarlet, opaque / 3) << scarlet << " of " << opaque;

    struct Bad {
        const char* text;
        const char* mention;
    };
    // These mentions hold the place and the start of the message in one piece, so the column is
    // checked too: the value after season = begins at column 10. The second entry is refused at
    // its season key, since each key is valid alone and only the pair is not.
    for (const Bad& bad : {Bad{"[[palette]]\nname = \"x\"\nbase = [1,2,3]\nseason = \"monsoon\"\n", "s.toml:4:10: season: unknown season 'monsoon'; accepted: none, spring, autumn, winter"},
                           Bad{"[[palette]]\nname = \"x\"\nbase = [1,2,3]\npart = \"trunk\"\nseason = \"winter\"\n",
                               "s.toml:5:10: palette 'x': a season's palette colours the crown"}}) {
        const std::string text = bad.text, mention = bad.mention;
        TreeStyle style = BuiltInStyle();
        const Status problem = ParseStyle(text, "s.toml", style);
        ASSERT_FALSE(problem.ok()) << text;
        EXPECT_TRUE(testing::IsOneCleanLine(problem.Message())) << problem.Message();
        EXPECT_NE(problem.Message().find(mention), std::string::npos) << problem.Message();
    }
}

// The painting keys: the look, the outline, the light (a direction or an
// angle) and the shadow's opacity, printed and read back as the same style;
// bad values refused.
TEST(StyleFileTest, LookOutlineAndLightReadAndPrintBack) {
    struct Good {
        const char* text;
        TreeLook look;
        OutlineKind outline;
        std::array<double, 2> light;
    };
    // Each entry gives one or two keys and the full expected result, so it also shows that the
    // others keep their defaults: default look, selective outline, light from -1, -1. Angles run
    // anticlockwise from the right while y grows downwards, so 90 points up as 0, -1 and 180
    // points left as -1, 0.
    const Good goods[] = {
        {"look = \"pixel\"\n", TreeLook::Pixel, OutlineKind::Selective, {-1.0, -1.0}},
        {"look = \"default\"\noutline = \"none\"\n", TreeLook::Default, OutlineKind::None, {-1.0, -1.0}},
        {"light = [1, -0.5]\n", TreeLook::Default, OutlineKind::Selective, {1.0, -0.5}},
        {"light = 180\n", TreeLook::Default, OutlineKind::Selective, {-1.0, 0.0}},
        {"light = 90.0\n", TreeLook::Default, OutlineKind::Selective, {0.0, -1.0}},
        {"outline = \"coloured\"\n", TreeLook::Default, OutlineKind::Coloured, {-1.0, -1.0}},
        {"look = \"pixel\"\noutline = \"black\"\n", TreeLook::Pixel, OutlineKind::Black, {-1.0, -1.0}},
        {"outline = \"selective\"\n", TreeLook::Default, OutlineKind::Selective, {-1.0, -1.0}},
    };
    for (const Good& good : goods) {
        SCOPED_TRACE(good.text);
        const TreeStyle read = Parsed(good.text);
        EXPECT_EQ(read.look, good.look);
        EXPECT_EQ(read.outline, good.outline);
        // Compared exactly, so quarter turns must come out as whole numbers. A plain cosine of 90
        // degrees in doubles is about 6e-17 and would fail here.
        EXPECT_EQ(read.light, good.light);
        const std::string printed = StyleToToml(read);
        EXPECT_TRUE(Parsed(printed) == read) << printed;
        EXPECT_EQ(StyleToToml(Parsed(printed)), printed);
    }
    const TreeStyle turned = Parsed("light = 135\n");
    // The components of 135 degrees have no short decimal form. The printed text must carry enough
    // digits to give back the same doubles, because the styles are compared exactly.
    EXPECT_TRUE(Parsed(StyleToToml(turned)) == turned);
    // An angle gives a direction of length 1: 135 degrees is about -0.707, -0.707. The default -1,
    // -1 points the same way but is longer, so a listed direction is kept as written and not
    // scaled.
    EXPECT_NEAR(turned.light[0], -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(turned.light[1], -std::sqrt(0.5), 1e-12);
    // The cast shadow's opacity goes with the light, and the contact shadow.
    const TreeStyle dark = Parsed("shadow_opacity = 0.6\ncontact_shadow = true\n");
    EXPECT_EQ(dark.shadowOpacity, 0.6);
    // The field has three states: unset, true and false. Reading the key must fill it even where
    // the value agrees with what the look would choose, so that a later change of look does not
    // undo it.
    EXPECT_EQ(dark.contactShadow, std::optional<bool>(true));
    EXPECT_TRUE(Parsed(StyleToToml(dark)) == dark);
    // Left out, the look decides: the pixel look's trees stand on one, the default look's not; the key overrides.
    EXPECT_FALSE(BuiltInStyle().contactShadow.has_value());
    EXPECT_FALSE(StandsOnContactShadow(BuiltInStyle()));
    const TreeStyle pixel = Parsed("look = \"pixel\"\n");
    EXPECT_TRUE(StandsOnContactShadow(pixel));
    // The key was not in the file, so it has to be unset again after printing and reading.
    // Printing the look's own choice as if the user had given it would break this comparison.
    EXPECT_TRUE(Parsed(StyleToToml(pixel)) == pixel);
    EXPECT_FALSE(StandsOnContactShadow(Parsed("look = \"pixel\"\ncontact_shadow = false\n")));
    // The broad-leaved crown forms a tree draws from, in their order, one of them pinning it.
    const TreeStyle forms = Parsed("[crown]\nrandom_forms = [\"weeping\", \"oak\", \"weeping\"]\n");
    EXPECT_EQ(forms.randomCrownForms, (std::vector<CrownForm>{CrownForm::Weeping, CrownForm::Oak, CrownForm::Weeping}));
    EXPECT_TRUE(Parsed(StyleToToml(forms)) == forms);
    // By default the random list is as long as the table of forms, so a form added to the table
    // needs an entry in the built-in list as well.
    EXPECT_EQ(BuiltInStyle().randomCrownForms.size(), CrownFormTable().size());

    struct Bad {
        const char* text;
        std::vector<std::string> mentions;
    };
    // The light takes two kinds of value, so it has several ways to be wrong: a list of the wrong
    // length, a list holding something that is not a number, the zero vector, which has no
    // direction, and an angle outside its range.
    const Bad bads[] = {
        {"look = \"voxel\"\n", {"s.toml:1:", "unknown look 'voxel'", "default, pixel"}},
        {"look = 1\n", {"look", "not a string"}},
        {"outline = \"thick\"\n", {"unknown outline 'thick'", "selective, coloured, black, none"}},
        {"light = [0, 0]\n", {"light", "points nowhere"}},
        {"light = [1, 2, 3]\n", {"light", "3 values"}},
        {"light = 400\n", {"light", "-360 to 360"}},
        {"light = \"left\"\n", {"light", "not a list"}},
        {"light = [1, \"up\"]\n", {"light", "not a number"}},
        {"shadow_opacity = 1.5\n", {"shadow_opacity", "0 to 1"}},
        {"shadow_opacity = \"dark\"\n", {"shadow_opacity"}},
        {"contact_shadow = 1\n", {"contact_shadow", "true or false"}},
        {"[crown]\nrandom_forms = []\n", {"random_forms is empty", "round, oak, column, umbrella, weeping, ovate"}},
        {"[crown]\nrandom_forms = [\"palm\"]\n", {"unknown form 'palm'", "round, oak"}},
        {"[crown]\nrandom_forms = \"oak\"\n", {"random_forms", "not a list"}},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.text);
        TreeStyle style = BuiltInStyle();
        const Status problem = ParseStyle(bad.text, "s.toml", style);
        ASSERT_FALSE(problem.ok());
        EXPECT_TRUE(testing::IsOneCleanLine(problem.Message())) << problem.Message();
        for (const std::string& mention : bad.mentions) {
            EXPECT_NE(problem.Message().find(mention), std::string::npos)
                << "missing \"" << mention << "\" in: " << problem.Message();
        }
        // The same promise as for the other bad files: a refusal leaves the caller's style
        // untouched.
        EXPECT_TRUE(style == BuiltInStyle());
    }
}

// Every number's range is exact: its ends read (a range's two ends may be
// equal), one step beyond either end is refused naming the key.
TEST(StyleFileTest, EveryRangeReadsToItsEndsAndNoFurther) {
    // An unfinished palette table on purpose. Each case that uses it adds the colours, and the
    // table would be refused without them.
    const std::string palette = "[[palette]]\nname = \"x\"\n";
    struct Case {
        std::string text;
        const char* key;
        bool (*read)(const TreeStyle&);  // what must have been read; null: refused
    };
    // Most keys come in pairs, the last value that reads and the first that does not: blue takes
    // 255 and refuses 256. Real ranges are probed with a fraction beyond the end, such as 256.5.
    // The reals compared with == are whole numbers or halves, which float and double hold exactly.
    const Case cases[] = {
        {"[trunk]\ngreen = [0.0, 256.0]\n", "green",
         [](const TreeStyle& s) { return s.trunkGreen.min == 0.0 && s.trunkGreen.max == 256.0; }},
        {"[trunk]\ngreen = [-0.5, 10.0]\n", "green", nullptr},
        {"[trunk]\nred = [60.0, 60.0]\n", "red",
         [](const TreeStyle& s) { return s.trunkRed.min == 60.0 && s.trunkRed.max == 60.0; }},
        {"[trunk]\nred = [10.0, 256.5]\n", "red", nullptr},
        {"[trunk]\nblue = 255\n", "blue", [](const TreeStyle& s) { return s.trunkBlue == 255; }},
        {"[trunk]\nblue = 0\n", "blue", [](const TreeStyle& s) { return s.trunkBlue == 0; }},
        {"[trunk]\nblue = 256\n", "blue", nullptr},
        {"[trunk]\nblue = -1\n", "blue", nullptr},
        {"[trunk]\nhalf_width = [0.0, 0.5]\n", "half_width",
         [](const TreeStyle& s) { return s.halfWidthMinFactor == 0.0f && s.halfWidthMaxFactor == 0.5f; }},
        {"[trunk]\nhalf_width = [-0.01, 0.2]\n", "half_width", nullptr},
        {"[trunk]\nhalf_width_floor = 1\n", "half_width_floor",
         [](const TreeStyle& s) { return s.halfWidthFloor == 1; }},
        {"[trunk]\nhalf_width_floor = 256\n", "half_width_floor",
         [](const TreeStyle& s) { return s.halfWidthFloor == 256; }},
        {"[trunk]\nhalf_width_floor = 0\n", "half_width_floor", nullptr},
        {"[trunk]\nhalf_width_floor = 257\n", "half_width_floor", nullptr},
        {"[trunk]\nhalf_width_gap = 0\n", "half_width_gap", [](const TreeStyle& s) { return s.halfWidthGap == 0; }},
        {"[trunk]\nhalf_width_gap = 256\n", "half_width_gap", [](const TreeStyle& s) { return s.halfWidthGap == 256; }},
        {"[trunk]\nhalf_width_gap = -1\n", "half_width_gap", nullptr},
        {"[trunk]\nhalf_width_gap = 257\n", "half_width_gap", nullptr},
        {"[crown]\nbrightness_shift = [-255, 255]\n", "brightness_shift",
         [](const TreeStyle& s) { return s.brightnessShift.min == -255 && s.brightnessShift.max == 255; }},
        {"[crown]\nbrightness_shift = [5, 5]\n", "brightness_shift",
         [](const TreeStyle& s) { return s.brightnessShift.min == 5 && s.brightnessShift.max == 5; }},
        {"[crown]\nbrightness_shift = [-256, 0]\n", "brightness_shift", nullptr},
        {"[crown]\nbrightness_shift = [0, 256]\n", "brightness_shift", nullptr},
        {"[crown]\nblob_jitter = [-64, 64]\n", "blob_jitter",
         [](const TreeStyle& s) { return s.blobJitter.min == -64 && s.blobJitter.max == 64; }},
        {"[crown]\nblob_jitter = [-65, 0]\n", "blob_jitter", nullptr},
        {"[crown]\nblob_jitter = [0, 65]\n", "blob_jitter", nullptr},
        {"[crown]\nblob_jitter_step = 0\n", "blob_jitter_step",
         [](const TreeStyle& s) { return s.blobJitterStep == 0; }},
        {"[crown]\nblob_jitter_step = 64\n", "blob_jitter_step",
         [](const TreeStyle& s) { return s.blobJitterStep == 64; }},
        {"[crown]\nblob_jitter_step = -1\n", "blob_jitter_step", nullptr},
        {"[crown]\nblob_jitter_step = 65\n", "blob_jitter_step", nullptr},
        {"[crown]\nrandom_size_classes = [0, 4]\n", "random_size_classes",
         [](const TreeStyle& s) { return s.randomSizeClasses == std::vector<std::int32_t>{0, 4}; }},
        {"[crown]\nrandom_size_classes = [-1]\n", "random_size_classes", nullptr},
        {palette + "base = [0, 0, 255]\n", "base",
         [](const TreeStyle& s) { return s.palettes[0].bands[0] == Rgb{0, 0, 255}; }},
        {palette + "base = [0, 256, 0]\n", "base", nullptr},
        {palette + "bands = [[255, 0, 0], [0, 255, 0], [0, 0, 255]]\n", "bands",
         [](const TreeStyle& s) { return s.palettes[0].bands[2] == Rgb{0, 0, 255}; }},
        {palette + "bands = [[255, 0, 0], [0, 255, 0], [0, 0, -1]]\n", "bands", nullptr},
        {palette + "base = [1, 2, 3]\nalternate_base = [4, 5, 6]\nalternate_chance = 0.0\n", "alternate_chance",
         [](const TreeStyle& s) { return s.palettes[0].alternateChance == 0.0; }},
        {palette + "base = [1, 2, 3]\nalternate_base = [4, 5, 6]\nalternate_chance = 1.0\n", "alternate_chance",
         [](const TreeStyle& s) { return s.palettes[0].alternateChance == 1.0; }},
        {palette + "base = [1, 2, 3]\nalternate_base = [4, 5, 6]\nalternate_chance = -0.1\n", "alternate_chance",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TreeStyle style = BuiltInStyle();
        const auto problem = ParseStyle(c.text, "s.toml", style);
        // A null reader marks a refusal. The message must then name the key and speak of a range,
        // so a file turned down for some other reason, such as a slip in the test's own text, does
        // not count as a pass.
        if (c.read == nullptr) {
            ASSERT_FALSE(problem.ok());
            EXPECT_NE(problem.Message().find(c.key), std::string::npos) << problem.Message();
            EXPECT_NE(problem.Message().find("range"), std::string::npos) << problem.Message();
        } else {
            ASSERT_TRUE(problem.ok()) << problem.Message();
            EXPECT_TRUE(c.read(style));
        }
    }

    // 64 palettes are the most a style holds.
    std::string most, tooMany;
    // Builds both texts in one pass: palettes p0 to p63 go into the first, and p0 to p64 into the
    // second. They differ by one table, so the count alone can decide between them.
    for (int i = 0; i < 65; ++i) {
        const std::string one = "[[palette]]\nname = \"p" + std::to_string(i) + "\"\nbase = [1, 2, 3]\n";
        if (i < 64) most += one;
        tooMany += one;
    }
    TreeStyle style;
    ASSERT_TRUE(ParseStyle(most, "s.toml", style).ok());
    EXPECT_EQ(style.palettes.size(), 64u);
    // The style still holds the 64 palettes read just before. The limit applies to the file's own
    // tables, 65 here, and not to a sum with what the style had.
    const Status refused = ParseStyle(tooMany, "s.toml", style);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.Message().find("65 palettes; accepted: 1 to 64"), std::string::npos) << refused.Message();

    // The species' own palettes count apart: 64 crown palettes and 64 of
    // theirs read; one more of theirs is refused.
    std::string own;
    for (int i = 0; i < 65; ++i) {
        own += "[[palette]]\nname = \"s" + std::to_string(i) + "\"\nbase = [1, 2, 3]\nspecies = [\"palm\"]\n";
        // At i = 63 the text holds 64 species palettes and is read together with the 64 crown
        // palettes, 128 tables in all. The names start with s here and with p there because a
        // crown palette and a species palette may not share a name.
        if (i == 63) {
            ASSERT_TRUE(ParseStyle(most + own, "s.toml", style).ok());
            EXPECT_EQ(style.palettes.size(), 64u);
            EXPECT_EQ(style.speciesPalettes.size(), 64u);
        }
    }
    // Read without the crown palettes, so the one thing over its limit is the number of species
    // palettes, now 65.
    const Status ownTooMany = ParseStyle(own, "s.toml", style);
    ASSERT_FALSE(ownTooMany.ok());
    EXPECT_NE(ownTooMany.Message().find("65 palettes for species or the trunk; accepted: at most 64"), std::string::npos)
        << ownTooMany.Message();
}

// The counterpart to the refused letters: the same kinds of character must pass where TOML allows
// them, and the check for deep keys must not count dots inside strings or comments.
TEST(StyleFileTest, LettersBeyondAsciiReadInStringsAndComments) {
    TreeStyle style;
    // When editing these texts, mind that a hex escape in C++ takes in every hex digit that
    // follows, so a letter from a to f straight after one needs the literal split in two.
    const std::string text = "# F\xc3\xbcr den Winter \xef\xbb\x84\nname = \"\"\"B\xc3\xa4ume \\\n   im \\\"Schnee\\\" \\\n\n"
                             "\xe2\x9d\x84 \xf0\x9f\x8c\xb2\"\"\"\n[trunk]\nblue = 7 # \xc2\xa0\xc3\xa4\n";
    const Status problem = ParseStyle(text, "s.toml", style);
    ASSERT_TRUE(problem.ok()) << problem.Message();
    // In a multi-line string a backslash at the end of a line removes the break and all blank
    // space up to the next character. The three spaces before im and the empty line before the
    // snowflake vanish, and the single space written before each backslash is what remains.
    EXPECT_EQ(style.name, "B\xc3\xa4ume im \"Schnee\" \xe2\x9d\x84 \xf0\x9f\x8c\xb2");
    EXPECT_EQ(style.trunkBlue, 7);
    // Escaped characters read as they are written, beyond plane 16's
    // neighbours too; dotted keys and numbers within the limit are fine.
    const auto escaped = ParseStyle("name = \"\\u00e9\\U000F0000 a.b\"\n\"trunk\" . blue = 7 # x.y.z\n[crown]\n"
                                    "brightness_shift = [-1, 1]\n",
                                    "s.toml", style);
    ASSERT_TRUE(escaped.ok()) << escaped.Message();
    // The escapes become UTF-8: 00e9 is the two bytes c3 a9, and F0000, in plane 15 just below the
    // refused plane, is f3 b0 80 80. The text a.b inside the string stays as it is.
    EXPECT_EQ(style.name, "\xc3\xa9\xf3\xb0\x80\x80 a.b");
}

TEST(StyleFileTest, ShippedStylesRead) {
    // A new style file has to be added to this list to be covered; the folder is not searched.
    for (const char* name : {"winter", "cherry-blossom", "dry-summer", "dark-forest"}) {
        SCOPED_TRACE(name);
        TreeStyle style;
        std::string content;
        // The path is built from the source folder set at compile time, so the test does not
        // depend on the directory it is started in. The file's text comes back beside the style,
        // and the hash below is taken from it.
        const Status problem = ReadStyleFile(std::string(TREESHEET_SOURCE_DIR) + "/styles/" + name + ".toml", style, content);
        ASSERT_TRUE(problem.ok()) << problem.Message();
        // The name key inside each file must equal the file's name without its ending, so renaming
        // a file means changing the key too.
        EXPECT_EQ(style.name, name);
        EXPECT_FALSE(style == BuiltInStyle());
        EXPECT_EQ(ContentHash(content).size(), 16u);
    }
}

}  // namespace
}  // namespace treesheet
