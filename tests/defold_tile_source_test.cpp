// Our Defold tile sources read back by protobuf's own text-format parser,
// against a schema of the tile source as Defold documents it (a field or an
// enum value it does not know, a value of the wrong type or a missing
// required field fails the parse). Then Defold's slicing of the image (each
// tile with its margin all round, (size + spacing) / (tile + 2 margin +
// spacing) tiles to a row, numbered from 1) must give every tree's frames,
// in order, as the tiles of one animation named for it, at the sheet's frame
// rate, looping when the trees sway; and the image is named by its path in
// the project, from the folder holding game.project.
#include <gtest/gtest.h>
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using Json = nlohmann::json;
using testing::ProcessResult;
using testing::TempFolder;

// The tile source's fields as Defold's manual and its editor's files give
// them (collision hulls and cues, which we never write, left out).
constexpr const char* kTileSourceSchema = R"(syntax = "proto2";
package defold;

enum Playback {
    PLAYBACK_NONE = 0;
    PLAYBACK_ONCE_FORWARD = 1;
    PLAYBACK_ONCE_BACKWARD = 2;
    PLAYBACK_LOOP_FORWARD = 3;
    PLAYBACK_LOOP_BACKWARD = 4;
    PLAYBACK_LOOP_PINGPONG = 5;
    PLAYBACK_ONCE_PINGPONG = 6;
}

enum SpriteTrimmingMode {
    SPRITE_TRIM_MODE_OFF = 0;
    SPRITE_TRIM_MODE_4 = 4;
    SPRITE_TRIM_MODE_5 = 5;
    SPRITE_TRIM_MODE_6 = 6;
    SPRITE_TRIM_MODE_7 = 7;
    SPRITE_TRIM_MODE_8 = 8;
    SPRITE_TRIM_POLYGONS = 9;
}

message Animation {
    required string id = 1;
    required uint32 start_tile = 2;
    required uint32 end_tile = 3;
    optional Playback playback = 4 [default = PLAYBACK_ONCE_FORWARD];
    optional uint32 fps = 5 [default = 30];
    optional uint32 flip_horizontal = 6 [default = 0];
    optional uint32 flip_vertical = 7 [default = 0];
}

message TileSet {
    required string image = 1;
    required uint32 tile_width = 2;
    required uint32 tile_height = 3;
    optional uint32 tile_margin = 4 [default = 0];
    optional uint32 tile_spacing = 5 [default = 0];
    optional string collision = 6;
    optional string material_tag = 7 [default = "tile"];
    repeated string collision_groups = 10;
    repeated Animation animations = 11;
    optional uint32 extrude_borders = 12 [default = 0];
    optional uint32 inner_padding = 13 [default = 0];
    optional SpriteTrimmingMode sprite_trim_mode = 14 [default = SPRITE_TRIM_MODE_OFF];
}
)";

// Collects the parsers' complaints as one text.
class Complaints : public google::protobuf::io::ErrorCollector {
public:
    void AddError(int line, int column, const std::string& message) override {
        text += std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message + "\n";
    }
    std::string text;
};

// A tile source parsed strictly by the schema, as JSON with its field names
// and every field, defaults included; an empty object and a failure when it
// does not parse.
Json ParsedTileSource(const std::string& text) {
    static google::protobuf::DescriptorPool pool;
    static const google::protobuf::Descriptor* tileSet = [] {
        google::protobuf::io::ArrayInputStream input(kTileSourceSchema, static_cast<int>(std::strlen(kTileSourceSchema)));
        Complaints complaints;
        google::protobuf::io::Tokenizer tokens(&input, &complaints);
        google::protobuf::FileDescriptorProto file;
        google::protobuf::compiler::Parser parser;
        parser.RecordErrorsTo(&complaints);
        EXPECT_TRUE(parser.Parse(&tokens, &file)) << complaints.text;
        file.set_name("tile_source.proto");
        const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
        return built != nullptr ? built->FindMessageTypeByName("TileSet") : nullptr;
    }();
    if (tileSet == nullptr) {
        ADD_FAILURE() << "the schema does not build";
        return Json::object();
    }
    google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> message(factory.GetPrototype(tileSet)->New());
    Complaints complaints;
    google::protobuf::TextFormat::Parser parser;
    parser.RecordErrorsTo(&complaints);
    if (!parser.ParseFromString(text, message.get())) {
        ADD_FAILURE() << "the tile source does not parse:\n" << complaints.text << text.substr(0, 400);
        return Json::object();
    }
    std::string json;
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    options.always_print_primitive_fields = true;
    options.always_print_enums_as_ints = false;
    EXPECT_TRUE(google::protobuf::util::MessageToJsonString(*message, &json, options).ok());
    return Json::parse(json);
}

// Where Defold finds tile t (from 1) of a tile source over an image of the
// given width.
testing::FrameRect TileRect(const Json& source, int imageWidth, int t) {
    const int tile = source["tile_width"], margin = source["tile_margin"], spacing = source["tile_spacing"];
    const int pitch = tile + 2 * margin + spacing;
    const int perRow = (imageWidth + spacing) / pitch;
    return {margin + (t - 1) % perRow * pitch, margin + (t - 1) / perRow * pitch, tile, source["tile_height"]};
}

// Checks a tile source against the JSON hash of the same image: every tree
// one animation, its tiles its frames in order, named for the tree.
void ExpectDescribes(const Json& source, const Json& atlas, const std::string& image) {
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(source["image"], image);
    EXPECT_EQ(source["sprite_trim_mode"], "SPRITE_TRIM_MODE_OFF");
    const int width = atlas["meta"]["size"]["w"];

    // Each tree's frames, by its name (a still tree is its one frame).
    std::map<std::string, std::vector<Json>> trees;
    for (const auto& [name, frame] : atlas["frames"].items()) {
        std::string tree = frame.contains("tree") ? frame["tree"].get<std::string>() : name;
        if (frame.contains("species")) tree = frame["species"].get<std::string>() + "_" + tree;
        std::vector<Json>& frames = trees[tree];
        const std::size_t k = frame.contains("animationFrame") ? frame["animationFrame"].get<std::size_t>() : 0;
        if (frames.size() <= k) frames.resize(k + 1);
        frames[k] = frame;
    }
    const bool swaying = atlas["frames"].begin()->contains("animationFrame");
    ASSERT_EQ(source["animations"].size(), trees.size());
    for (const Json& animation : source["animations"]) {
        const std::string id = animation["id"];
        SCOPED_TRACE(id);
        ASSERT_EQ(trees.count(id), 1u);
        const std::vector<Json>& frames = trees[id];
        const int start = animation["start_tile"], end = animation["end_tile"];
        ASSERT_EQ(end - start + 1, static_cast<int>(frames.size()));
        for (int t = start; t <= end; ++t) {
            const testing::FrameRect rect = TileRect(source, width, t);
            const Json& frame = frames[static_cast<std::size_t>(t - start)]["frame"];
            EXPECT_EQ(Json({rect.x, rect.y, rect.width, rect.height}), Json({frame["x"], frame["y"], frame["w"], frame["h"]}))
                << "tile " << t;
        }
        EXPECT_EQ(animation["fps"], atlas["meta"].value("fps", 8));
        EXPECT_EQ(animation["playback"], swaying ? "PLAYBACK_LOOP_FORWARD" : "PLAYBACK_NONE");
    }
}

// Runs the program in folder.
ProcessResult RunIn(const TempFolder& folder, const std::string& where, std::vector<std::string> args) {
    args.insert(args.begin(), {testing::kExe, "--headless"});
    const std::string at = folder.File(where);
    return testing::RunProcess(args, [at] {
        if (chdir(at.c_str()) != 0) _exit(127);
    });
}

TEST(DefoldTileSourceTest, EveryTreeIsAnAnimationOfItsTiles) {
    struct Case {
        const char* label;
        const char* where;  // the folder the program runs in, inside the project
        std::vector<std::string> args;
        const char* stem;   // the image's and atlases' names, beside each other
        int pages;          // 0: one image
    };
    const Case cases[] = {
        {"laid out", ".", {"--seed", "3", "--columns", "4", "--rows", "2", "--margin", "1", "--spacing", "2", "--extrude", "1"},
         "main/forest", 0},
        {"as painted, made in its folder", "main", {"--seed", "4", "--columns", "3", "--rows", "2", "--cell-size", "20"},
         "forest", 0},
        {"swaying, of every species", ".", {"--seed", "5", "--columns", "3", "--rows", "2", "--frames", "4", "--fps", "12",
          "--species", "random", "--cell-size", "32", "--spacing", "2"}, "main/sway", 0},
        {"in pages", ".", {"--seed", "6", "--columns", "4", "--rows", "2", "--frames", "3", "--max-size", "256"},
         "main/paged", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder project;
        testing::WriteFile(project.File("game.project"), "[project]\ntitle = trees\n");
        ASSERT_EQ(mkdir(project.File("main").c_str(), 0755), 0);
        std::vector<std::string> args = c.args;
        const std::string stem = c.stem;
        args.insert(args.end(), {"-o", stem + ".png", "--atlas", stem + ".json", "--atlas", stem + ".tilesource"});
        const ProcessResult run = RunIn(project, c.where, args);
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        const std::string folder = std::string(c.where) == "." ? "" : std::string(c.where) + "/";
        // Pages by the page rule: paged-0.png, paged-0.tilesource, ...
        auto named = [&](std::size_t page, const char* extension) {
            return (c.pages > 0 ? stem + "-" + std::to_string(page) : stem) + extension;
        };
        for (std::size_t page = 0; page < static_cast<std::size_t>(std::max(c.pages, 1)); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const Json source = ParsedTileSource(testing::ReadFile(project.File(folder + named(page, ".tilesource"))));
            // A sheet of pages has a JSON hash of each page beside the one of them all.
            const Json atlas = Json::parse(testing::ReadFile(project.File(folder + named(page, ".json"))));
            ExpectDescribes(source, atlas, "/main/" + named(page, ".png").substr(named(page, ".png").rfind('/') + 1));
        }
    }
}

// The Defold page's commands, run as written in a project's folder, write
// the tile sources the page shows: the one shown whole but for its "…"
// line, and the swaying tree's animation.
TEST(DefoldTileSourceTest, ThePagesCommandsWriteWhatThePageShows) {
    const std::string page = testing::DocPage("engines/defold.md");
    const std::vector<std::string> commands = testing::CodeBlocks(page, "sh");
    const std::vector<std::string> shown = testing::CodeBlocks(page, "");
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t k = 0; k < commands.size(); ++k) {
        SCOPED_TRACE(commands[k]);
        TempFolder project;
        testing::WriteFile(project.File("game.project"), "");
        ASSERT_EQ(mkdir(project.File("main").c_str(), 0755), 0);
        const ProcessResult run = testing::RunDocCommand(commands[k], project.Path());
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        const std::string written = testing::ReadFile(project.File("main/forest.tilesource"));
        ParsedTileSource(written);
        const std::size_t gap = shown[k].find("…\n");
        if (gap == std::string::npos) {
            EXPECT_NE(written.find(shown[k]), std::string::npos) << shown[k];
            continue;
        }
        const std::string head = shown[k].substr(0, gap), tail = shown[k].substr(gap + std::string("…\n").size());
        EXPECT_EQ(written.substr(0, head.size()), head);
        ASSERT_GE(written.size(), tail.size());
        EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    }
}

// What Defold cannot read is refused before anything is written.
TEST(DefoldTileSourceTest, SheetsDefoldCannotSliceAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--columns", "2", "--margin", "2", "--spacing", "2", "-o", "main/f.png"},
         "a margin of 2 needs a spacing of at least 4"},
        {{"--width", "100", "-o", "main/f.png"}, "frames of one size at a constant pitch"},
        {{"--columns", "2", "-o", "../f.png"}, "Defold loads only files inside its project"},
        {{"--columns", "2", "--image-name", "f.png", "-o", "main/f.png"}, "its path in the project, such as /main/forest.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TempFolder outside;
        const std::string project = outside.File("game");
        ASSERT_EQ(mkdir(project.c_str(), 0755), 0);
        testing::WriteFile(project + "/game.project", "");
        ASSERT_EQ(mkdir((project + "/main").c_str(), 0755), 0);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--rows", "1", "--atlas", "main/f.tilesource"});
        const ProcessResult run = RunIn(outside, "game", args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
        EXPECT_EQ(outside.Entries(), std::vector<std::string>{"game"});
    }
}

}  // namespace
}  // namespace treesheet
