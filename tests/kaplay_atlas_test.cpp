// KAPLAY's sprite atlas: a member per sprite and nothing else, each frame's
// rectangle as the JSON hash gives it, a swaying tree's frames and its
// looping animation at the sheet's frame rate, and the anchor in anchor()'s
// terms, a half-pixel base moved an eighth of a pixel towards whole pixels.
#include "atlas/kaplay_atlas.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "atlas/atlas_json.h"
#include "tests/sheet_fixture.h"

namespace treesheet {
namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson Written(const SheetDescription& sheet) {
    MemoryStream out;
    EXPECT_TRUE(WriteKaplayAtlas(sheet, out).ok());
    return OrderedJson::parse(out.buffer);
}

// Where anchor() puts the base, in pixels from the frame's corner, for the
// value the atlas gives it: KAPLAY offsets a sprite by (anchor + 1) / 2 of
// its size.
double PixelsFrom(double anchor, std::int32_t size) { return (anchor + 1.0) / 2.0 * size; }

TEST(KaplayAtlasTest, AnchorsAreTheBaseWithAHalfPixelMovedAnEighthUp) {
    struct Case {
        double pixels;  // the trunk's base from the frame's corner
        std::int32_t size;
        double drawn;  // where the atlas puts it
    };
    // The bases of 16, 20, 24, 31, 33 and 64-pixel cells, a cut cell's base
    // below its visible part, and the half pixels among them.
    const Case cases[] = {
        {14.0, 16, 14.0},          {17.5, 20, 17.5 - 1.0 / 8}, {21.0, 24, 21.0},         {26.625, 31, 26.625},
        {28.5, 33, 28.5 - 1.0 / 8}, {16.0, 33, 16.0},          {60.0, 64, 60.0},         {60.0, 52, 60.0},
        {0.5, 1, 0.5 - 1.0 / 8},  {32.0, 64, 32.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " of " + std::to_string(c.size));
        EXPECT_NEAR(PixelsFrom(KaplayAnchor(c.pixels / c.size, c.size), c.size), c.drawn, 1e-9);
    }
}

TEST(KaplayAtlasTest, StillTreesAreASpritePerFrameAsTheHashPlacesThem) {
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet, testing::kCutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        const SheetDescription sheet = testing::MakeFixtureSheet(sheetCase, 21u, "trees.png").description;
        MemoryStream hashText;
        ASSERT_TRUE(WriteJsonHashAtlas(sheet, "test", hashText).ok());
        const OrderedJson hash = OrderedJson::parse(hashText.buffer).at("frames");
        const OrderedJson atlas = Written(sheet);
        ASSERT_EQ(atlas.size(), hash.size());
        auto frame = hash.begin();
        for (const auto& [name, sprite] : atlas.items()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(name, frame.key());
            const OrderedJson& rect = frame.value().at("frame");
            EXPECT_EQ(sprite, (OrderedJson{{"x", rect.at("x")},
                                           {"y", rect.at("y")},
                                           {"width", rect.at("w")},
                                           {"height", rect.at("h")},
                                           {"anchor",
                                            {KaplayAnchor(frame.value().at("anchor").at("x"), rect.at("w")),
                                             KaplayAnchor(frame.value().at("anchor").at("y"), rect.at("h"))}}}));
            ++frame;
        }
    }
}

TEST(KaplayAtlasTest, ASwayingTreeIsOneSpriteOfItsFramesLoopingAtTheSheetsRate) {
    for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet}) {
        SCOPED_TRACE(sheetCase.name);
        const SheetDescription sheet =
            testing::MakeSwayingFixtureSheet(sheetCase, 5u, 3, 2.0, 12, "trees.png").description;
        const OrderedJson atlas = Written(sheet);
        const std::vector<TreeFrames> trees = sheet.SwayingTrees();
        ASSERT_EQ(atlas.size(), trees.size());
        for (const TreeFrames& tree : trees) {
            SCOPED_TRACE(tree.name);
            const OrderedJson& sprite = atlas.at(tree.name);
            const FrameDescription& first = sheet.frames[tree.first];
            const int x = sprite.at("x"), y = sprite.at("y");
            EXPECT_EQ(x, first.x);
            EXPECT_EQ(y, first.y);
            const OrderedJson& frames = sprite.at("frames");
            ASSERT_EQ(frames.size(), tree.end - tree.first);
            for (std::size_t k = tree.first; k < tree.end; ++k) {
                const FrameDescription& frame = sheet.frames[k];
                const OrderedJson& quad = frames.at(k - tree.first);
                EXPECT_EQ(quad, (OrderedJson{{"x", frame.x - x}, {"y", frame.y - y}, {"w", frame.width},
                                             {"h", frame.height}}));
                // KAPLAY cuts each frame from within the sprite's area.
                EXPECT_LE(quad.at("x").get<int>() + frame.width, sprite.at("width").get<int>());
                EXPECT_LE(quad.at("y").get<int>() + frame.height, sprite.at("height").get<int>());
            }
            EXPECT_EQ(sprite.at("anims"), (OrderedJson{{"sway", {{"from", 0}, {"to", tree.end - tree.first - 1},
                                                                  {"loop", true}, {"speed", 12}}}}));
            EXPECT_EQ(sprite.at("anchor"), (OrderedJson{KaplayAnchor(first.anchorX, first.width),
                                                        KaplayAnchor(first.anchorY, first.height)}));
        }
    }
}

// KAPLAY and melonJS load one image per atlas: the program writes one for
// each page, and either writer given a description of pages refuses it.
TEST(KaplayAtlasTest, ASheetOfPagesIsRefused) {
    SheetDescription sheet = testing::MakeFixtureSheet(testing::kPlainSheet, 3u, "trees.png").description;
    sheet.pages = {{"trees-0.png", "", "", 128, 128, 2, 2, 0, 4}, {"trees-1.png", "", "", 128, 128, 2, 2, 4, 8}};
    MemoryStream out;
    for (const Status& refused : {WriteKaplayAtlas(sheet, out), WriteMelonJsAtlas(sheet, "test", out)}) {
        EXPECT_EQ(refused.code(), StatusCode::kCannotDescribe);
        EXPECT_NE(refused.Message().find("describes one image: one is written for each page"), std::string::npos)
            << refused.Message();
    }
    EXPECT_TRUE(out.buffer.empty());
}

}  // namespace
}  // namespace treesheet
