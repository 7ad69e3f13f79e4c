// The JSON atlas: frames that tile the sheet in row-by-row order, cells cut
// by the sheet's edge, each frame's style, and how meta.image names the PNG;
// the array form and melonJS's form against the hash form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "atlas/atlas_json.h"
#include "output/output_stream.h"
#include "atlas/describe_sheet.h"
#include "generator/crown_painter.h"
#include "generator/sheet_run.h"
#include "tests/sheet_fixture.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Sheets are painted, written as JSON into memory and parsed back, so the checks read what a
// consumer of the atlas would read. MakeAtlas runs that route from settings and seed and keeps the
// painted cell records beside the parsed document, which lets a test compare a frame with the cell
// it came from. Tests that need a layout, the raw text or the array form call DescribeSheet or a
// fixture sheet and the writer themselves. The JSON type keeps members in written order, and the
// checks on frame order depend on that. Frame naming and image references are tested directly,
// without painting a sheet.
struct Atlas {
    OrderedJson json;
    std::vector<CellRecord> cells;  // in painting order: column by column
};

// Settings and seed must be the same for painting and describing, or the description would not
// match the cells. The write is checked with EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value; text that is not valid JSON then makes parse throw.
Atlas MakeAtlas(const SheetSettings& settings, std::uint32_t seed) {
    Atlas atlas;
    // GenerateSheet needs an image to paint into, but the pixels are dropped here; the cell
    // records are what the atlas is built from.
    RgbaImage image;
    atlas.cells = GenerateSheet(settings, seed, image).cells;
    MemoryStream text;
    EXPECT_TRUE(WriteJsonHashAtlas(DescribeSheet(settings, SheetLayout(settings, {}), seed, atlas.cells, "sheet.png"), "test", text).ok());
    atlas.json = OrderedJson::parse(text.buffer);
    return atlas;
}

TEST(AtlasTest, FramesTileTheSheetRowByRow) {
    struct Case {
        int width;
        int height;
        float cellSize;
        int columns;
        int rows;
        bool tiles;  // whole-pixel cells leave no gap; a fractional size leaves 1-pixel seams
    };
    // Columns and rows are the sheet's size over the cell size, rounded up. For 1000x500 at 64
    // that is 15.625 and 7.8125, so 16 by 8, with 1000 - 15 * 64 = 40 and 500 - 7 * 64 = 52 pixels
    // left for the last ones.
    const Case cases[] = {
        {1024, 512, 64.0f, 16, 8, true},
        {1000, 500, 64.0f, 16, 8, true},  // last column 40 wide, last row 52 high
        {100, 70, 30.0f, 4, 3, true},
        {40, 30, 64.0f, 1, 1, true},      // one cell cut on both sides
        {200, 100, 33.5f, 6, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " cell " +
                     std::to_string(c.cellSize));
        SheetSettings settings;
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        settings.cellSize = c.cellSize;
        const Atlas atlas = MakeAtlas(settings, 77u);
        const OrderedJson& meta = atlas.json.at("meta");
        EXPECT_EQ(meta.at("columns"), c.columns);
        EXPECT_EQ(meta.at("rows"), c.rows);
        EXPECT_EQ(meta.at("size"), (OrderedJson{{"w", c.width}, {"h", c.height}}));
        EXPECT_EQ(meta.at("cellSize").get<float>(), c.cellSize);

        // Cells are recorded column by column but frames come row by row, so index k means
        // different cells in the two lists. Looking cells up by place avoids that. The pointers
        // stay valid because atlas.cells is const and outlives the map.
        std::map<std::pair<int, int>, const CellRecord*> painted;
        for (const CellRecord& cell : atlas.cells) painted[{cell.column, cell.row}] = &cell;

        const OrderedJson& frames = atlas.json.at("frames");
        const auto count = static_cast<std::size_t>(c.columns * c.rows);
        ASSERT_EQ(frames.size(), count);
        // One counter per pixel, stored row by row, of how many frames cover it: 0 is a gap, 1 is
        // right and 2 or more is an overlap.
        std::vector<int> cover(static_cast<std::size_t>(c.width * c.height), 0);
        std::size_t k = 0;
        std::string previousName;
        for (const auto& [name, frame] : frames.items()) {
            SCOPED_TRACE(name);
            // Frame k is where a row-by-row grid slicer expects it.
            const int column = static_cast<int>(k % static_cast<std::size_t>(c.columns));
            // With 16 columns, frame 17 is column 1 of row 1.
            const int row = static_cast<int>(k / static_cast<std::size_t>(c.columns));
            EXPECT_EQ(name, FrameName(k, count));
            // Names must rise strictly as text too, so a tool that sorts them alphabetically gets
            // the same order. The empty starting name sorts before the first frame's.
            EXPECT_LT(previousName, name);
            EXPECT_EQ(frame.at("column"), column);
            EXPECT_EQ(frame.at("row"), row);
            const OrderedJson& box = frame.at("frame");
            const int x = box.at("x"), y = box.at("y"), w = box.at("w"), h = box.at("h");
            EXPECT_EQ(x, MakeCellFrame(settings, column, row).left);
            EXPECT_EQ(y, MakeCellFrame(settings, column, row).top);
            // A cut cell is described as a smaller whole sprite, not as a trimmed one: its source
            // size is the visible size and its offset is zero.
            EXPECT_EQ(frame.at("sourceSize"), (OrderedJson{{"w", w}, {"h", h}}));
            EXPECT_EQ(frame.at("spriteSourceSize"), (OrderedJson{{"x", 0}, {"y", 0}, {"w", w}, {"h", h}}));
            // These four stop the test before the loop below uses the box to index cover. A box
            // past the right edge would otherwise count pixels of the next row, and one past the
            // bottom would write beyond the vector.
            ASSERT_GT(w, 0);
            ASSERT_GT(h, 0);
            ASSERT_LE(x + w, c.width);
            ASSERT_LE(y + h, c.height);
            for (int py = y; py < y + h; ++py)
                for (int px = x; px < x + w; ++px) ++cover[static_cast<std::size_t>(py * c.width + px)];
            // The style belongs to the cell painted at that place.
            const CellRecord& cell = *painted.at({column, row});
            // The cell's style holds the palette as an index into the settings' palettes, while
            // the atlas writes that palette's name.
            EXPECT_EQ(frame.at("palette"), settings.Style().palettes[static_cast<std::size_t>(cell.style.palette)].name);
            EXPECT_EQ(frame.at("layout"), LayoutName(cell.style.layout));
            EXPECT_EQ(frame.at("sizeClass"), cell.style.sizeClass);
            previousName = name;
            ++k;
        }
        // ASSERT ends the test at the first wrong pixel; EXPECT could print hundreds of thousands
        // of failures for one shifted frame. With a fractional cell size a count of 0 is accepted
        // as a seam, and overlap alone is ruled out.
        for (std::size_t i = 0; i < cover.size(); ++i) {
            if (c.tiles) {
                ASSERT_EQ(cover[i], 1) << "pixel " << i % static_cast<std::size_t>(c.width) << ","
                                       << i / static_cast<std::size_t>(c.width);
            } else {
                ASSERT_LE(cover[i], 1) << "overlap at pixel " << i;
            }
        }
    }
}

TEST(AtlasTest, CutColumnHasItsVisibleSizeAndPivotAtTheTrunkBase) {
    // The cell size is left at its default, and the expected numbers below hold for a default of
    // 64.
    SheetSettings settings;
    settings.sheetWidth = 1000;
    settings.sheetHeight = 500;
    const Atlas atlas = MakeAtlas(settings, 5u);
    const OrderedJson& frames = atlas.json.at("frames");
    // Pivots are fractions of the visible frame, not of the whole cell, so a cut moves them. The
    // trunk stands 32 pixels in, which is 0.5 of a 64-pixel frame but 0.8 of one cut to 40. In a
    // row cut to 52 pixels the base at 60 gives about 1.15, a pivot below the frame's bottom edge.
    struct Case {
        const char* name;
        OrderedJson frame;
        double pivotX;
        double pivotY;
    };
    // The trunk's base lies 60 pixels below a cell's top at cell size 64.
    const Case cases[] = {
        {"tree_000", {{"x", 0}, {"y", 0}, {"w", 64}, {"h", 64}}, 0.5, 60.0 / 64},
        {"tree_015", {{"x", 960}, {"y", 0}, {"w", 40}, {"h", 64}}, 32.0 / 40, 60.0 / 64},
        {"tree_127", {{"x", 960}, {"y", 448}, {"w", 40}, {"h", 52}}, 32.0 / 40, 60.0 / 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderedJson& frame = frames.at(c.name);
        EXPECT_EQ(frame.at("frame"), c.frame);
        EXPECT_DOUBLE_EQ(frame.at("pivot").at("x").get<double>(), c.pivotX);
        EXPECT_DOUBLE_EQ(frame.at("pivot").at("y").get<double>(), c.pivotY);
        EXPECT_EQ(frame.at("anchor"), frame.at("pivot"));
    }
    const OrderedJson& meta = atlas.json.at("meta");
    EXPECT_EQ(meta.at("image"), "sheet.png");
    EXPECT_EQ(meta.at("seed"), 5u);
    EXPECT_EQ(meta.at("format"), "RGBA8888");
    // The scale is text in the JSON; the number 1 would not compare equal.
    EXPECT_EQ(meta.at("scale"), "1");
    EXPECT_EQ(meta.at("app"), "treesheet");
    EXPECT_FALSE(meta.at("version").get<std::string>().empty());
}

// The table of anchors the docs give, which the engine pages' formula
// follows, is what the atlas says at each cell size, in every cell of the
// sheet: in pixels from the frame's corner, and as the fractions written.
TEST(AtlasTest, TheDocumentedAnchorsAreTheAtlasAnchors) {
    const std::string section = testing::DocSection(testing::DocPage("formats.md"), "## Where a tree stands");
    std::set<int> sizes;
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        int cell = 0;
        double x = 0, y = 0, fx = 0, fy = 0;
        if (std::sscanf(line.c_str(), "| %d | %lf, %lf | %lf, %lf |", &cell, &x, &y, &fx, &fy) != 5) continue;
        SCOPED_TRACE(line);
        sizes.insert(cell);
        SheetSettings settings;
        settings.cellSize = static_cast<float>(cell);
        settings.sheetWidth = 3 * cell;
        settings.sheetHeight = 2 * cell;
        const Atlas atlas = MakeAtlas(settings, 9u);
        ASSERT_EQ(atlas.json.at("frames").size(), 6u);
        for (const auto& [name, frame] : atlas.json.at("frames").items()) {
            const double w = frame.at("frame").at("w"), h = frame.at("frame").at("h");
            EXPECT_EQ(w, cell);
            EXPECT_NEAR(frame.at("anchor").at("x").get<double>() * w, x, 1e-9) << name;
            EXPECT_NEAR(frame.at("anchor").at("y").get<double>() * h, y, 1e-9) << name;
            EXPECT_NEAR(frame.at("anchor").at("x").get<double>(), fx, 5e-6) << name;
            EXPECT_NEAR(frame.at("anchor").at("y").get<double>(), fy, 5e-6) << name;
        }
    }
    for (const int cell : {16, 20, 24, 31, 33, 64}) EXPECT_EQ(sizes.count(cell), 1u) << cell << " px is not in the table";
}

// Laid out again, every frame is a whole cell at a constant pitch, a cut cell
// included, and its anchor stays on the trunk's base within the frame.
TEST(AtlasTest, LaidOutFramesAreWholeCellsAtAConstantPitch) {
    SheetSettings settings;
    settings.sheetWidth = 1000;
    settings.sheetHeight = 300;
    settings.cellSize = 64.0f;
    RgbaImage image;
    const std::vector<CellRecord> cells = GenerateSheet(settings, 3u, image).cells;
    // The values are positional: the last four come back in meta below as margin 1, spacing 4,
    // extrude 2 and alphaBleed true.
    const LayoutOptions options{true, 1, 4, 2, true};
    MemoryStream text;
    ASSERT_TRUE(WriteJsonHashAtlas(DescribeSheet(settings, SheetLayout(settings, options), 3u, cells, "s.png"),
                                   "test", text)
                    .ok());
    const OrderedJson json = OrderedJson::parse(text.buffer);
    const OrderedJson& meta = json.at("meta");
    // 1000x300 at cell size 64 makes 16 columns and 5 rows. The width is two margins, 16 cells and
    // 15 gaps, 2 + 1024 + 60 = 1086, and the height 2 + 320 + 16 = 338. Extrusion adds nothing to
    // the size.
    EXPECT_EQ(meta.at("size"), (OrderedJson{{"w", 2 + 16 * 64 + 15 * 4}, {"h", 2 + 5 * 64 + 4 * 4}}));
    EXPECT_EQ(meta.at("margin"), 1);
    EXPECT_EQ(meta.at("spacing"), 4);
    EXPECT_EQ(meta.at("extrude"), 2);
    EXPECT_EQ(meta.at("alphaBleed"), true);
    EXPECT_EQ(meta.at("premultipliedAlpha"), false);
    int k = 0;
    for (const auto& [name, frame] : json.at("frames").items()) {
        const int column = k % 16, row = k / 16;
        // The pitch is 64 + 4 = 68 after a margin of 1, so frame 17, at column 1 and row 1, starts
        // at 69,69. The last column and row are 64 pixels too, though the sheet cuts them.
        EXPECT_EQ(frame.at("frame"), (OrderedJson{{"x", 1 + column * 68}, {"y", 1 + row * 68}, {"w", 64}, {"h", 64}})) << name;
        EXPECT_DOUBLE_EQ(frame.at("anchor").at("x").get<double>(), 0.5);
        EXPECT_DOUBLE_EQ(frame.at("anchor").at("y").get<double>(), 60.0 / 64);
        ++k;
    }
    // 16 * 5 frames; without this count an empty frame list would pass the loop unchecked.
    EXPECT_EQ(k, 80);
}

// The width is that of the highest index, count - 1, and at least three digits. A count of 1000
// ends at 999 and keeps three, 1001 ends at 1000 and needs four, and 64000000 ends at 63999999 and
// needs eight.
TEST(AtlasTest, FrameNamesArePaddedForTheCount) {
    EXPECT_EQ(FrameName(0, 1), "tree_000");
    EXPECT_EQ(FrameName(5, 128), "tree_005");
    EXPECT_EQ(FrameName(999, 1000), "tree_999");
    EXPECT_EQ(FrameName(7, 1001), "tree_0007");
    EXPECT_EQ(FrameName(12345, 64000000), "tree_00012345");
}

TEST(AtlasTest, ImageIsRelativeOnlyWhenSharingTheFolder) {
    testing::TempFolder folder;
    const std::string dir = folder.File("sheets");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.File("other").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.c_str(), folder.File("link").c_str()), 0);
    const std::string png = dir + "/trees.png";
    // The folders and the link exist, but the PNG and JSON files are never created, so resolving
    // has to work for a file still to be written.
    auto resolved = [](const std::string& path) {
        OutputTarget target;
        EXPECT_TRUE(ResolveOutputTarget(path, target).ok()) << path;
        return target;
    };
    struct Case {
        std::string atlas;
        std::string expected;
    };
    // Sharing a folder is judged after resolving, not by comparing the paths as text:
    // "other/../sheets" and "link" both lead to sheets and give the bare file name. An atlas in
    // another folder, the parent included, gets the PNG's full path.
    const Case cases[] = {
        {dir + "/trees.json", "trees.png"},
        {folder.File("other/../sheets/trees.json"), "trees.png"},
        {folder.File("link/trees.json"), "trees.png"},  // same folder through a link
        {folder.File("other/trees.json"), png},
        {folder.File("trees.json"), png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atlas);
        EXPECT_EQ(ImageReference(resolved(png), resolved(c.atlas)), c.expected);
    }
    // A PNG named through a linked folder is referred to by the folder as the kernel resolves it.
    EXPECT_EQ(ImageReference(resolved(folder.File("link/trees.png")), resolved(folder.File("other/t.json"))), png);
}

// The cell size reads as the verbose line spells it, not as its double.
TEST(AtlasTest, CellSizeIsItsShortestText) {
    SheetSettings settings;
    settings.sheetWidth = 512;
    settings.sheetHeight = 256;
    // 64.7 has no exact float; widened to double it is about 64.699997. Parsing would hide how the
    // number was spelled, so the raw text is searched.
    settings.cellSize = 64.7f;
    const Atlas atlas = MakeAtlas(settings, 1u);
    MemoryStream text;
    ASSERT_TRUE(WriteJsonHashAtlas(DescribeSheet(settings, SheetLayout(settings, {}), 1u, atlas.cells, "s.png"), "test", text).ok());
    const std::string json(text.buffer.begin(), text.buffer.end());
    // The comma after 64.7 pins the number's end, so a longer spelling such as 64.70001 does not
    // match.
    EXPECT_NE(json.find("\"cellSize\": 64.7,"), std::string::npos) << json.substr(json.size() - 300);
}

// The array form carries the hash form's frames in its order, each under its
// index as filename and with a duration, and the hash's meta plus one tag.
TEST(AtlasTest, ArrayFormIsTheHashInOrderWithTagsPhaserCanFollow) {
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet, testing::kCutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        const SheetDescription sheet = testing::MakeFixtureSheet(sheetCase, 21u, "trees.png").description;
        MemoryStream hashText, arrayText;
        ASSERT_TRUE(WriteJsonHashAtlas(sheet, "test", hashText).ok());
        ASSERT_TRUE(WriteJsonArrayAtlas(sheet, "test", arrayText, 40).ok());
        const OrderedJson hash = OrderedJson::parse(hashText.buffer);
        const OrderedJson array = OrderedJson::parse(arrayText.buffer);

        const OrderedJson& frames = array.at("frames");
        ASSERT_TRUE(frames.is_array());
        ASSERT_EQ(frames.size(), sheet.frames.size());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const FrameDescription& frame = sheet.frames[k];
            SCOPED_TRACE(frame.name);
            // A copy, so that the two members the array form adds can be checked and erased, and
            // the rest compared with the hash's frame as a whole. A member added to one form alone
            // then fails the test.
            OrderedJson members = frames[k];
            EXPECT_EQ(members.at("filename"), std::to_string(k));
            EXPECT_EQ(members.at("duration"), 40);
            EXPECT_EQ(members.at("frame"),
                      (OrderedJson{{"x", frame.x}, {"y", frame.y}, {"w", frame.width}, {"h", frame.height}}));
            members.erase("filename");
            members.erase("duration");
            EXPECT_EQ(members, hash.at("frames").at(frame.name));
        }

        OrderedJson meta = array.at("meta");
        // "to" is the last frame's index, inclusive, hence size - 1 here and the <= in the loop
        // below.
        const OrderedJson expectedTags = OrderedJson::array(
            {{{"name", "trees"}, {"from", 0}, {"to", sheet.frames.size() - 1}, {"direction", "forward"}}});
        EXPECT_EQ(meta.at("frameTags"), expectedTags);
        meta.erase("frameTags");
        EXPECT_EQ(meta, hash.at("meta"));

        // Phaser's createFromAseprite: for each tag, frames from..to are
        // looked up by their index as text, which must also be the frame's
        // name in the texture (the array form's filename).
        for (const OrderedJson& tag : array.at("meta").at("frameTags")) {
            for (int i = tag.at("from"); i <= tag.at("to").get<int>(); ++i) {
                ASSERT_EQ(frames.at(static_cast<std::size_t>(i)).at("filename"), std::to_string(i));
            }
        }
    }
    // The duration defaults to 125 ms, 8 frames a second.
    MemoryStream text;
    ASSERT_TRUE(WriteJsonArrayAtlas(testing::MakeFixtureSheet(testing::kPlainSheet, 1u, "t.png").description, "v", text).ok());
    EXPECT_EQ(OrderedJson::parse(text.buffer).at("frames").at(0).at("duration"), 125);
}

// melonJS's form: the hash's frames as a list, each named by its filename,
// the same animations, and the hash's meta saying melonJS made it and naming
// no image (melonJS files the image given beside it under "default").
TEST(AtlasTest, MelonJsFormIsTheHashListedByName) {
    const SheetDescription still = testing::MakeFixtureSheet(testing::kCutSheet, 21u, "trees.png").description;
    const SheetDescription swaying =
        testing::MakeSwayingFixtureSheet(testing::kLaidOutSheet, 5u, 3, 2.0, 12, "trees.png").description;
    for (const SheetDescription* sheet : {&still, &swaying}) {
        SCOPED_TRACE(sheet->framesPerTree);
        MemoryStream hashText, melonText;
        ASSERT_TRUE(WriteJsonHashAtlas(*sheet, "test", hashText).ok());
        ASSERT_TRUE(WriteMelonJsAtlas(*sheet, "test", melonText).ok());
        OrderedJson hash = OrderedJson::parse(hashText.buffer);
        OrderedJson melon = OrderedJson::parse(melonText.buffer);

        const OrderedJson& frames = melon.at("frames");
        ASSERT_TRUE(frames.is_array());
        ASSERT_EQ(frames.size(), sheet->frames.size());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            OrderedJson members = frames[k];
            const std::string name = members.at("filename");
            EXPECT_EQ(name, sheet->frames[k].name);
            members.erase("filename");
            EXPECT_EQ(members, hash.at("frames").at(name)) << name;
        }
        EXPECT_EQ(melon.contains("animations"), sheet->framesPerTree > 1);
        if (sheet->framesPerTree > 1) {
            EXPECT_EQ(melon.at("animations"), hash.at("animations"));
        }
        EXPECT_EQ(melon.at("meta").at("app"), "melonJS");
        EXPECT_FALSE(melon.at("meta").contains("image"));
        hash.at("meta").erase("image");
        hash.at("meta").at("app") = "melonJS";
        EXPECT_EQ(melon.at("meta"), hash.at("meta"));
    }
}

}  // namespace
}  // namespace treesheet
