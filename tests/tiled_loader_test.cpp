// Our Tiled tilesets read by Tiled 1.8 itself: its exporter reads the .tsx
// and the .tsj back to the same tileset, properties and all (each tile's
// species on a sheet of many species), and its
// rasteriser draws a map that uses them, every tile equal to its frame pixel
// for pixel and every tree object standing on its trunk's base; swaying
// trees placed by their first frames play their frames as time goes on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generator/sheet_settings.h"
#include "atlas/tiled_tileset.h"
#include "tests/sheet_fixture.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using Json = nlohmann::json;
using testing::DecodedImage;
using testing::FixtureSheet;
using testing::MakeFixtureSheet;
using testing::MakeSwayingFixtureSheet;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

// Tiled's programs, headless, keeping their state inside the test's folder.
ProcessResult RunTiledTool(const char* program, std::vector<std::string> args, const TempFolder& folder) {
    if (std::string(program).find("NOTFOUND") != std::string::npos || program[0] == '\0') {
        ADD_FAILURE() << "Tiled is not installed: run scripts/install-deps.sh";
        return {};
    }
    args.insert(args.begin(), program);
    const std::string home = folder.Path();
    return RunProcess(args, [home] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    });
}

std::string Written(Status (*write)(const SheetDescription&, OutputStream&), const SheetDescription& sheet) {
    MemoryStream out;
    const Status status = write(sheet, out);
    EXPECT_TRUE(status.ok()) << status.Message();
    return std::string(out.buffer.begin(), out.buffer.end());
}

// The sheet, its .tsx and its .tsj side by side in folder.
struct WrittenTileset {
    FixtureSheet fixture;
    Json tsj;  // our JSON tileset, parsed
};

WrittenTileset WriteTilesets(FixtureSheet fixture, const TempFolder& folder) {
    WrittenTileset written{std::move(fixture), {}};
    WriteFile(folder.File("trees.png"), written.fixture.png);
    WriteFile(folder.File("trees.tsx"), Written(WriteTiledTilesetXml, written.fixture.description));
    const std::string tsj = Written(WriteTiledTilesetJson, written.fixture.description);
    WriteFile(folder.File("trees.tsj"), tsj);
    written.tsj = Json::parse(tsj);
    return written;
}

TEST(TiledLoaderTest, TiledReadsBothFormsBackToTheSameTileset) {
    struct Case {
        testing::SheetCase sheet;
        std::uint32_t seed;
        bool everySpecies;  // each tree draws its species, which each tile then names
    };
    // The largest seed, which Tiled's 32-bit int properties could not hold.
    for (const Case& c : {Case{testing::kPlainSheet, 4294967295u, false}, Case{testing::kLaidOutSheet, 77u, false},
                          Case{testing::kPlainSheet, 12u, true}}) {
        SCOPED_TRACE(c.sheet.name);
        TempFolder folder;
        const WrittenTileset written = WriteTilesets(
            MakeFixtureSheet(c.sheet, c.seed, "trees.png", c.everySpecies ? testing::EverySpecies() : std::vector<Species>{}),
            folder);
        // The species sheet's tiles each name their tree's species, and more than one kind shows.
        std::set<std::string> kinds;
        const auto& frames = written.fixture.description.frames;
        for (std::size_t k = 0; c.everySpecies && k < frames.size(); ++k) {
            const std::string want(SpeciesName(frames[k].cell.style.species));
            std::string named;
            for (const Json& property : written.tsj.at("tiles").at(k).at("properties")) {
                if (property.at("name") == "species") named = property.at("value").get<std::string>();
            }
            EXPECT_EQ(named, want) << frames[k].name;
            kinds.insert(named);
        }
        if (c.everySpecies) {
            EXPECT_GE(kinds.size(), 3u);
        }
        for (const char* source : {"trees.tsx", "trees.tsj"}) {
            SCOPED_TRACE(source);
            const std::string exported = folder.File(std::string("exported-") + source + ".json");
            const ProcessResult run =
                RunTiledTool(TREESHEET_TILED, {"--export-tileset", "json", folder.File(source), exported}, folder);
            ASSERT_EQ(run.exitStatus, 0) << run.standardError;
            const Json tiled = Json::parse(ReadFile(exported));
            // Everything we say, Tiled says back: sizes, grid, image, the
            // alignment and offset, the tileset's and every tile's typed
            // properties (a seed above 2^31 still a string).
            for (const auto& [key, value] : written.tsj.items()) {
                EXPECT_EQ(tiled.value(key, Json()), value) << key;
            }
            EXPECT_EQ(tiled.at("tiles").size(), written.fixture.description.frames.size());
        }
    }
}

// A sheet of variants as the program writes it: Tiled reads back each
// tile's tree and state, and the animations of the states of several frames.
TEST(TiledLoaderTest, TiledReadsEachTilesTreeAndVariant) {
    TempFolder folder;
    const ProcessResult made = RunProcess({testing::kExe, "--headless", "--seed", "5", "--columns", "2", "--rows", "1",
                                           "--cell-size", "32", "--variants", "winter,hit,fall", "-o",
                                           folder.File("v.png"), "--atlas", folder.File("v.tsx"), "--atlas",
                                           folder.File("v.tsj")});
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    const Json ours = Json::parse(ReadFile(folder.File("v.tsj")));
    for (const char* source : {"v.tsx", "v.tsj"}) {
        SCOPED_TRACE(source);
        const std::string exported = folder.File(std::string("exported-") + source + ".json");
        const ProcessResult run =
            RunTiledTool(TREESHEET_TILED, {"--export-tileset", "json", folder.File(source), exported}, folder);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        const Json tiled = Json::parse(ReadFile(exported));
        ASSERT_EQ(tiled.at("tiles").size(), 22u);
        EXPECT_EQ(tiled.at("tiles"), ours.at("tiles"));
        // Tree 1's first fall frame: its tree, state and frame, and the fall.
        std::map<std::string, Json> properties;
        for (const Json& property : tiled.at("tiles").at(16).at("properties")) properties[property.at("name")] = property;
        EXPECT_EQ(properties.at("tree").at("value"), 1);
        EXPECT_EQ(properties.at("tree").at("type"), "int");
        EXPECT_EQ(properties.at("variant").at("value"), "fall");
        EXPECT_EQ(properties.at("variantFrame").at("value"), 0);
        EXPECT_EQ(tiled.at("tiles").at(16).at("animation").size(), 6u);
    }
}

// Where a tree tile stands a tree: drawn with the frame's anchor on the
// object's position. Objects sit one per map cell, the base 2 pixels right of
// and 3 below where a plain cell would put it, so a tile offset a pixel off
// shows.
struct TreeObject {
    int tile;
    double x, y;
};

std::string MapText(const std::string& tilesetSource, int tileSize, int columns, int rows,
                    const std::vector<int>& layerTiles, const std::vector<TreeObject>& objects) {
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
                      std::to_string(columns) + "\" height=\"" + std::to_string(rows) + "\" tilewidth=\"" +
                      std::to_string(tileSize) + "\" tileheight=\"" + std::to_string(tileSize) +
                      "\" infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"" + std::to_string(objects.size() + 1) +
                      "\">\n <tileset firstgid=\"1\" source=\"" + tilesetSource + "\"/>\n";
    map += " <layer id=\"1\" name=\"tiles\" width=\"" + std::to_string(columns) + "\" height=\"" +
           std::to_string(rows) + "\">\n  <data encoding=\"csv\">\n";
    for (std::size_t i = 0; i < layerTiles.size(); ++i) {
        map += std::to_string(layerTiles[i] + 1);  // a global id: the tileset's first is 1; 0 is empty
        map += i + 1 < layerTiles.size() ? "," : "\n";
    }
    map += "</data>\n </layer>\n <objectgroup id=\"2\" name=\"trees\">\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        map += "  <object id=\"" + std::to_string(i + 1) + "\" gid=\"" + std::to_string(objects[i].tile + 1) +
               "\" x=\"" + std::to_string(objects[i].x) + "\" y=\"" + std::to_string(objects[i].y) + "\" width=\"" +
               std::to_string(tileSize) + "\" height=\"" + std::to_string(tileSize) + "\"/>\n";
    }
    map += " </objectgroup>\n</map>\n";
    return map;
}

// A transparent canvas with frames pasted on it, in sheet pixels.
struct Canvas {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0u) {}
    void Paste(const DecodedImage& sheet, const FrameDescription& frame, int left, int top) {
        for (int v = 0; v < frame.height; ++v) {
            for (int u = 0; u < frame.width; ++u) {
                const int x = left + u, y = top + v;
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const std::uint32_t p = sheet.At(frame.x + u, frame.y + v);
                if (p >> 24 != 0) pixels[static_cast<std::size_t>(y) * width + x] = p;
            }
        }
    }
};

// Every rendered pixel as the canvas has it; a transparent one only needs to
// be transparent (its colour is not kept).
void ExpectRendered(const DecodedImage& rendered, const Canvas& expected) {
    ASSERT_EQ(rendered.width, expected.width);
    ASSERT_EQ(rendered.height, expected.height);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::uint32_t want = expected.pixels[static_cast<std::size_t>(y) * expected.width + x];
            const std::uint32_t got = rendered.At(x, y);
            const bool same = want >> 24 == 0 ? got >> 24 == 0 : got == want;
            if (!same && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got << " instead of " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TiledLoaderTest, RenderedTilesAndTreeObjectsMatchTheSheet) {
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        TempFolder folder;
        const WrittenTileset written = WriteTilesets(MakeFixtureSheet(sheetCase, 5u, "trees.png"), folder);
        const SheetDescription& sheet = written.fixture.description;
        const DecodedImage image = testing::DecodePng(written.fixture.png);
        const int tile = written.tsj.at("tilewidth");
        const int offsetX = written.tsj.at("tileoffset").at("x");
        const int offsetY = written.tsj.at("tileoffset").at("y");
        const int count = static_cast<int>(sheet.frames.size());
        // A map one cell wider and taller than the sheet's grid, so that
        // shifted tiles and objects stay on it.
        const int columns = sheet.columns + 1, rows = sheet.rows + 1;

        // The tile layer shows the tiles in reverse order, each where the
        // map's cell is, moved by the tileset's offset.
        std::vector<int> layer(static_cast<std::size_t>(columns * rows), -1);
        Canvas tiles(columns * tile, rows * tile);
        std::vector<TreeObject> objects;
        Canvas trees(columns * tile, rows * tile);
        for (int k = 0; k < count; ++k) {
            const int column = k % sheet.columns, row = k / sheet.columns;
            const int shown = count - 1 - k;
            layer[static_cast<std::size_t>(row * columns + column)] = shown;
            tiles.Paste(image, sheet.frames[static_cast<std::size_t>(shown)], column * tile + offsetX,
                        row * tile + offsetY);
            // The object's position is the base; the frame goes where its
            // anchor lands on it.
            const FrameDescription& frame = sheet.frames[static_cast<std::size_t>((k * 7 + 3) % count)];
            const TreeObject object{(k * 7 + 3) % count, column * tile + frame.anchorX * tile + 2,
                                    row * tile + frame.anchorY * tile + 3};
            objects.push_back(object);
            trees.Paste(image, frame, static_cast<int>(object.x - frame.anchorX * frame.width),
                        static_cast<int>(object.y - frame.anchorY * frame.height));
        }

        for (const char* source : {"trees.tsx", "trees.tsj"}) {
            SCOPED_TRACE(source);
            const std::string map = folder.File(std::string("map-") + source + ".tmx");
            WriteFile(map, MapText(source, tile, columns, rows, layer, objects));
            struct Render {
                const char* hidden;
                const Canvas& expected;
            };
            for (const Render& render : {Render{"trees", tiles}, Render{"tiles", trees}}) {
                SCOPED_TRACE(std::string("hiding ") + render.hidden);
                const std::string out = folder.File(std::string("render-") + source + "-" + render.hidden + ".png");
                const ProcessResult run = RunTiledTool(
                    TREESHEET_TMXRASTERIZER, {"--no-smoothing", "--hide-layer", render.hidden, map, out}, folder);
                ASSERT_EQ(run.exitStatus, 0) << run.standardError;
                ExpectRendered(testing::DecodePng(ReadFile(out)), render.expected);
            }
        }
    }
}

// The Tiled page's command, as written, at cell sizes whose trunk bases lie
// on whole pixels, halves and other fractions: a tree object placed on a map
// is drawn standing on its trunk's base, to the pixel Tiled's whole-pixel
// tile offset can reach (half a pixel off where the base falls between two).
TEST(TiledLoaderTest, ThePagesTreeObjectsStandOnTheirBaseAtEveryCellSize) {
    const std::vector<std::string> commands = testing::CodeBlocks(testing::DocPage("engines/tiled.md"), "sh");
    ASSERT_GE(commands.size(), 1u);
    for (const int cell : {16, 20, 31, 33, 64}) {
        SCOPED_TRACE("cell size " + std::to_string(cell));
        TempFolder folder;
        const ProcessResult made = testing::RunDocCommand(
            commands[0], folder.Path(), "--cell-size " + std::to_string(cell) + " --atlas forest.json");
        ASSERT_EQ(made.exitStatus, 0) << made.standardError;
        const Json atlas = Json::parse(ReadFile(folder.File("forest.json")));
        const Json& frame = atlas["frames"]["tree_012"];
        // One tree object on an empty tile layer of a 3 x 3 map.
        const int x = 3 * cell / 2, y = 2 * cell + 3;
        const std::string map = folder.File("map.tmx");
        WriteFile(map, MapText("forest.tsx", cell, 3, 3, std::vector<int>(9, -1), {{12, double(x), double(y)}}));
        const std::string out = folder.File("map.png");
        const ProcessResult run =
            RunTiledTool(TREESHEET_TMXRASTERIZER, {"--no-smoothing", "--hide-layer", "tiles", map, out}, folder);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        const DecodedImage shown = testing::DecodePng(ReadFile(out));
        ASSERT_EQ(shown.width, 3 * cell);
        const testing::FrameRect rect{frame["frame"]["x"], frame["frame"]["y"], frame["frame"]["w"], frame["frame"]["h"]};
        EXPECT_EQ(testing::FewestDifferingNear(shown, testing::DecodePng(ReadFile(folder.File("forest.png"))), rect,
                                               x - frame["anchor"]["x"].get<double>() * rect.width,
                                               y - frame["anchor"]["y"].get<double>() * rect.height, 0u),
                  0);
    }
}

// A sheet written as pages (--max-size), with a tileset of each page as the
// program writes them: a map using every page's tileset, each from its first
// global id on, rendered by tmxrasterizer, shows every tile (through the .tsx
// files and through the .tsj files) as the pixels of the same frame in the
// sheet made without pages, moved by its tileset's offset.
TEST(TiledLoaderTest, AMapOfEveryPagesTilesetShowsTheSheetsFrames) {
    TempFolder folder;
    const std::vector<std::string> sheet = {testing::kExe, "--headless", "--seed", "46", "--columns", "5", "--rows",
                                            "3", "--cell-size", "48", "--margin", "1", "--spacing", "2"};
    std::vector<std::string> args = sheet;
    args.insert(args.end(), {"-o", folder.File("whole.png"), "--atlas", folder.File("whole.json")});
    ProcessResult run = RunProcess(args);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    args = sheet;
    args.insert(args.end(), {"--max-size", "128", "-o", folder.File("paged.png"), "--atlas", folder.File("paged.tsx"),
                             "--atlas", folder.File("paged.tsj")});
    run = RunProcess(args);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;

    const Json whole = Json::parse(ReadFile(folder.File("whole.json")));
    const DecodedImage image = testing::DecodePng(ReadFile(folder.File("whole.png")));
    // Two 48 px frames a row and two rows a page: four pages of fifteen trees.
    constexpr int kPages = 4;
    constexpr int kTile = 48;
    const int columns = 6, rows = 4;  // the map: one cell to spare each way
    std::vector<int> layer(static_cast<std::size_t>(columns * rows), -1);
    Canvas tiles(columns * kTile, rows * kTile);
    std::vector<Json> tilesets;
    int firstId = 0;  // of the page's tileset, counting from 0
    int frame = 0;    // in the sheet's order, which pages keep
    for (int page = 0; page < kPages; ++page) {
        tilesets.push_back(Json::parse(ReadFile(folder.File("paged-" + std::to_string(page) + ".tsj"))));
        const Json& tileset = tilesets.back();
        EXPECT_EQ(tileset["image"], "paged-" + std::to_string(page) + ".png");
        EXPECT_LE(tileset["imagewidth"].get<int>(), 128);
        EXPECT_LE(tileset["imageheight"].get<int>(), 128);
        // The last page's grid may end in blank tiles: a tile per frame is described.
        const int frames = static_cast<int>(tileset["tiles"].size());
        for (int local = 0; local < frames; ++local, ++frame) {
            const int column = frame % (columns - 1), row = frame / (columns - 1);
            layer[static_cast<std::size_t>(row * columns + column)] = firstId + local;
            const Json& r = whole["frames"][FrameName(static_cast<std::size_t>(frame), 15)]["frame"];
            FrameDescription sheetFrame;
            sheetFrame.x = r["x"];
            sheetFrame.y = r["y"];
            sheetFrame.width = r["w"];
            sheetFrame.height = r["h"];
            tiles.Paste(image, sheetFrame, column * kTile + tileset["tileoffset"]["x"].get<int>(),
                        row * kTile + tileset["tileoffset"]["y"].get<int>());
        }
        firstId += tileset["tilecount"].get<int>();
    }
    ASSERT_EQ(frame, 15);

    for (const char* extension : {".tsx", ".tsj"}) {
        SCOPED_TRACE(extension);
        std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
                          "renderorder=\"right-down\" width=\"" + std::to_string(columns) + "\" height=\"" +
                          std::to_string(rows) + "\" tilewidth=\"48\" tileheight=\"48\" infinite=\"0\" "
                          "nextlayerid=\"2\" nextobjectid=\"1\">\n";
        int gid = 1;
        for (int page = 0; page < kPages; ++page) {
            map += " <tileset firstgid=\"" + std::to_string(gid) + "\" source=\"paged-" + std::to_string(page) +
                   extension + "\"/>\n";
            gid += tilesets[static_cast<std::size_t>(page)]["tilecount"].get<int>();
        }
        map += " <layer id=\"1\" name=\"tiles\" width=\"" + std::to_string(columns) + "\" height=\"" +
               std::to_string(rows) + "\">\n  <data encoding=\"csv\">\n";
        for (std::size_t i = 0; i < layer.size(); ++i) {
            map += std::to_string(layer[i] + 1) + (i + 1 < layer.size() ? "," : "\n");
        }
        map += "</data>\n </layer>\n</map>\n";
        const std::string path = folder.File(std::string("map") + extension + ".tmx");
        WriteFile(path, map);
        const std::string out = folder.File(std::string("render") + extension + ".png");
        const ProcessResult render = RunTiledTool(TREESHEET_TMXRASTERIZER, {"--no-smoothing", path, out}, folder);
        ASSERT_EQ(render.exitStatus, 0) << render.standardError;
        ExpectRendered(testing::DecodePng(ReadFile(out)), tiles);
    }
}

// The frame tmxrasterizer --advance-animations shows after ms milliseconds.
// Tiled moves a tile's animation on once the frame's time is used up, not as
// it runs out: frame k shows from just after k durations up to and including
// k + 1 durations.
int TiledFrameAfter(int ms, int durationMs, int frames) {
    if (ms == 0) return 0;
    return (ms - 1) / durationMs % frames;
}

// Swaying trees placed on a map by their first frames' tiles, on a tile layer
// and as tree objects, play there: advanced by any time, tmxrasterizer draws
// every tree as its frame of that time. Rendered on both sides of every
// frame's end and past the loop's, so a duration a millisecond off, frames in
// the wrong order or another tree's frames show.
TEST(TiledLoaderTest, FirstFrameTilesPlayTheirTreesFrames) {
    constexpr int kFrames = 4;
    constexpr int kFps = 12;
    constexpr int kDurationMs = 83;  // 1000 / 12, rounded
    std::vector<int> times = {0};
    for (int k = 1; k <= kFrames; ++k) {
        times.push_back(k * kDurationMs);
        times.push_back(k * kDurationMs + 1);
    }
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        TempFolder folder;
        const WrittenTileset written =
            WriteTilesets(MakeSwayingFixtureSheet(sheetCase, 29u, kFrames, 4.0, kFps, "trees.png"), folder);
        const SheetDescription& sheet = written.fixture.description;
        const DecodedImage image = testing::DecodePng(written.fixture.png);
        const int tile = written.tsj.at("tilewidth");
        const int offsetX = written.tsj.at("tileoffset").at("x");
        const int offsetY = written.tsj.at("tileoffset").at("y");
        // The trees as the still sheet has them; each a row of frames here.
        const int stillColumns = ColumnCount(sheet.settings);
        const int trees = static_cast<int>(sheet.frames.size()) / kFrames;
        ASSERT_EQ(trees * kFrames, static_cast<int>(sheet.frames.size()));
        for (int k = 0; k < trees; ++k) {
            for (int f = 0; f < kFrames; ++f) {
                const FrameDescription& frame = sheet.frames[static_cast<std::size_t>(k * kFrames + f)];
                ASSERT_TRUE(frame.tree == k && frame.frame == f) << frame.name;
            }
        }
        // Tree k's first frame on the tile layer in the still sheet's cell of
        // tree k, and as an object standing in that cell of a second grid
        // below, one empty row between them.
        const int stillRows = (trees + stillColumns - 1) / stillColumns;
        const int columns = stillColumns + 1, rows = 2 * stillRows + 2;
        std::vector<int> layer(static_cast<std::size_t>(columns * rows), -1);
        std::vector<TreeObject> objects;
        for (int k = 0; k < trees; ++k) {
            const int column = k % stillColumns, row = k / stillColumns;
            layer[static_cast<std::size_t>(row * columns + column)] = k * kFrames;
            const FrameDescription& first = sheet.frames[static_cast<std::size_t>(k * kFrames)];
            objects.push_back({k * kFrames, column * tile + first.anchorX * tile + 2,
                               (row + stillRows + 1) * tile + first.anchorY * tile + 3});
        }

        for (const char* source : {"trees.tsx", "trees.tsj"}) {
            SCOPED_TRACE(source);
            const std::string map = folder.File(std::string("map-") + source + ".tmx");
            WriteFile(map, MapText(source, tile, columns, rows, layer, objects));
            for (const int ms : times) {
                SCOPED_TRACE("advanced by " + std::to_string(ms) + " ms");
                const int f = TiledFrameAfter(ms, kDurationMs, kFrames);
                Canvas expected(columns * tile, rows * tile);
                for (int k = 0; k < trees; ++k) {
                    const FrameDescription& frame = sheet.frames[static_cast<std::size_t>(k * kFrames + f)];
                    expected.Paste(image, frame, k % stillColumns * tile + offsetX, k / stillColumns * tile + offsetY);
                    const TreeObject& object = objects[static_cast<std::size_t>(k)];
                    expected.Paste(image, frame, static_cast<int>(object.x - frame.anchorX * frame.width),
                                   static_cast<int>(object.y - frame.anchorY * frame.height));
                }
                const std::string out =
                    folder.File(std::string("render-") + source + "-" + std::to_string(ms) + ".png");
                const ProcessResult run = RunTiledTool(
                    TREESHEET_TMXRASTERIZER,
                    {"--no-smoothing", "--advance-animations", std::to_string(ms), map, out}, folder);
                ASSERT_EQ(run.exitStatus, 0) << run.standardError;
                ExpectRendered(testing::DecodePng(ReadFile(out)), expected);
            }
        }
        std::printf("tiled %s: %d trees of %d frames, %d ms each; tiles and objects rendered after", sheetCase.name,
                    trees, kFrames, kDurationMs);
        for (const int ms : times) std::printf(" %d ms (frame %d)", ms, TiledFrameAfter(ms, kDurationMs, kFrames));
        std::printf(", from the .tsx and the .tsj\n");
    }
}

}  // namespace
}  // namespace treesheet
