// The Godot SpriteFrames resources, read back by a parser of the text
// resource layout (format 3 for Godot 4, format 2 for Godot 3): the heading's
// load steps, the sheet as the one external texture, one AtlasTexture per
// frame with the frame's rectangle, and the animation listing them in order.
#include "atlas/godot_sprite_frames.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/sheet_fixture.h"

namespace treesheet {
namespace {

using Json = nlohmann::json;
using testing::MakeFixtureSheet;

// A section: its heading "[tag key=value ...]" and its "key = value" lines.
struct Section {
    std::string tag;
    std::map<std::string, std::string> fields;      // values as written
    // A list, not a map, because the tests compare the order in which properties are written as
    // well as their values.
    std::vector<std::pair<std::string, std::string>> properties;
};

// Removes the spaces Godot 3 writes inside brackets, so that both formats'
// constructors read alike: "Rect2( 1, 2, 3, 4 )" -> "Rect2(1,2,3,4)".
std::string Compact(const std::string& value) {
    std::string out;
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') quoted = !quoted;
        // Line breaks go too, since ParseResource joins a value spread over several lines with
        // them. Text inside quotes keeps its spaces, so names and paths come through unchanged.
        if (!quoted && (c == ' ' || c == '\n')) continue;
        out += c;
    }
    return out;
}

// How many brackets and braces value leaves open, outside quoted strings: a
// value spread over several lines goes on until they close.
int Depth(const std::string& value) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Steps over the escaped character as well, so that \" inside a string neither ends it nor
        // lets a bracket after it be counted.
        if (quoted && value[i] == '\\') {
            ++i;
        } else if (value[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (value[i] == '[' || value[i] == '{')) {
            ++depth;
        } else if (!quoted && (value[i] == ']' || value[i] == '}')) {
            --depth;
        }
    }
    return depth;
}

// Walks the text line by line. A heading opens a new section, and a property line is added to the
// latest one. A value that leaves brackets open takes in the lines after it until Depth says they
// are closed. Malformed input throws, which GoogleTest reports as a failure of the running test.
std::vector<Section> ParseResource(const std::string& text) {
    std::vector<Section> sections;
    std::size_t at = 0;
    std::string* continued = nullptr;  // a value spread over several lines
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line break runs to the end of the text; at then passes the size
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A blank line also ends a value that is still open, so the next heading is read as a
        // heading and not as part of that value.
        if (line.empty()) {
            continued = nullptr;
            continue;
        }
        // Inside an open value, a line that starts with a bracket is more of that value, not a
        // heading.
        if (continued == nullptr && line.front() == '[') {
            if (line.back() != ']') throw std::runtime_error("unclosed heading: " + line);
            Section section;
            const std::string inside = line.substr(1, line.size() - 2);
            // p stays on the space before the next key. A heading without fields, such as
            // [resource], has no space: p is npos, the whole inside becomes the tag and the loop
            // is skipped.
            std::size_t p = inside.find(' ');
            section.tag = inside.substr(0, p);
            while (p != std::string::npos && p < inside.size()) {
                const std::size_t eq = inside.find('=', p);
                const std::string key = inside.substr(p + 1, eq - p - 1);
                std::size_t next;
                if (inside[eq + 1] == '"') {
                    // A quoted value may hold spaces, so it ends at its closing quote and not at
                    // the next space. A quote with a backslash before it belongs to the value.
                    next = inside.find('"', eq + 2);
                    while (inside[next - 1] == '\\') next = inside.find('"', next + 1);
                    // One past the closing quote: the stored value keeps both quotes, and the
                    // tests compare it with them or pass it through Unquoted.
                    ++next;
                } else {
                    // A bare value, such as a number, ends at the next space or at the end of the
                    // heading.
                    next = inside.find(' ', eq);
                    if (next == std::string::npos) next = inside.size();
                }
                // emplace leaves an existing key alone and reports false, so a repeated field is
                // an error and does not silently keep its first value.
                if (!section.fields.emplace(key, inside.substr(eq + 1, next - eq - 1)).second) {
                    throw std::runtime_error("field " + key + " twice");
                }
                p = next;
            }
            sections.push_back(std::move(section));
            continue;
        }
        if (sections.empty()) throw std::runtime_error("a line before any heading");
        if (continued != nullptr) {
            *continued += "\n" + line;
            // The depth is counted again over the whole value so far, because whether a bracket in
            // the new line counts depends on the quotes opened before it.
            if (Depth(*continued) == 0) continued = nullptr;
            continue;
        }
        // Splits at the first " = ", so a later one stays part of the value.
        const std::size_t eq = line.find(" = ");
        if (eq == std::string::npos) throw std::runtime_error("not key = value: " + line);
        sections.back().properties.emplace_back(line.substr(0, eq), line.substr(eq + 3));
        const std::string& value = sections.back().properties.back().second;
        // Points into the last property of the last section. This stays valid because neither
        // vector grows while a value is open: lines are only appended to that string until
        // continued is cleared.
        if (Depth(value) > 0) continued = &sections.back().properties.back().second;
    }
    return sections;
}

// The animations value as JSON: references become strings naming them, and
// a StringName &"x" the string "&x".
Json AnimationsAsJson(const std::string& value) {
    // Compacting first makes Godot 3's "SubResource( 1 )" start and end like Godot 4's form, so
    // one search serves both.
    std::string text = Compact(value);
    for (const std::string kind : {"SubResource(", "ExtResource("}) {
        // Each pass replaces one reference: SubResource("3") and SubResource(3) both become
        // "SubResource:3". The loop ends because the replacement has a colon where the search text
        // has a parenthesis.
        for (std::size_t p; (p = text.find(kind)) != std::string::npos;) {
            const std::size_t close = text.find(')', p);
            std::string id = text.substr(p + kind.size(), close - p - kind.size());
            // Quoted ids lose their quotes, which would otherwise end the JSON string early. The
            // tests pass their ids through Unquoted to match.
            if (id.front() == '"') id = id.substr(1, id.size() - 2);
            std::string quoted(1, '"');
            quoted.append(kind, 0, kind.size() - 1).append(1, ':').append(id).append(1, '"');
            text.replace(p, close + 1 - p, quoted);
        }
    }
    // Moves the ampersand inside the quotes, as JSON has no StringName: &"trees" becomes "&trees".
    // The mark is kept so that a test can tell a StringName from a plain string.
    for (std::size_t p; (p = text.find("&\"")) != std::string::npos;) text.replace(p, 2, "\"&");
    return Json::parse(text);
}

std::string Unquoted(const std::string& value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
    std::string out;
    // Stops before the closing quote and starts after the opening one.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\') ++i;
        out += value[i];
    }
    return out;
}

// What differs between the two formats, so that one test body can check both writers.
struct Layout {
    const char* name;
    Status (*write)(const SheetDescription&, OutputStream&, int);
    const char* format;
    // With its quotes, because it is compared with a heading field as written.
    const char* textureType;
    const char* animationName;  // as the animation's "name" reads back
    bool durations;             // frames as {duration, texture} rather than bare references
};

constexpr Layout kGodot4{"godot 4", WriteGodot4SpriteFrames, "3", "\"Texture2D\"", "&trees", true};
constexpr Layout kGodot3{"godot 3", WriteGodot3SpriteFrames, "2", "\"Texture\"", "trees", false};

// Runs the layout's writer into memory and returns the text. A failed write is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value. The default of 125 ms
// per frame gives the speed of 1000 / 125 = 8 that the first test expects.
std::string WrittenResource(const Layout& layout, const SheetDescription& sheet, int durationMs = 125) {
    MemoryStream out;
    const Status status = layout.write(sheet, out, durationMs);
    EXPECT_TRUE(status.ok()) << status.Message();
    return std::string(out.buffer.begin(), out.buffer.end());
}

TEST(GodotSpriteFramesTest, OneAtlasTexturePerFrameInOneLoopingAnimation) {
    for (const Layout& layout : {kGodot4, kGodot3}) {
        for (const testing::SheetCase& sheetCase : {testing::kPlainSheet, testing::kLaidOutSheet, testing::kCutSheet}) {
            SCOPED_TRACE(std::string(layout.name) + ", " + sheetCase.name);
            const SheetDescription sheet = MakeFixtureSheet(sheetCase, 12u, "trees.png").description;
            const std::vector<Section> sections = ParseResource(WrittenResource(layout, sheet));
            // The three besides the frames are the heading, the sheet's texture and the closing
            // resource. It is an ASSERT because the sections are indexed by position below.
            ASSERT_EQ(sections.size(), sheet.frames.size() + 3);

            const Section& heading = sections.front();
            EXPECT_EQ(heading.tag, "gd_resource");
            EXPECT_EQ(heading.fields.at("type"), "\"SpriteFrames\"");
            EXPECT_EQ(heading.fields.at("format"), layout.format);
            // Every resource the file loads (the sheet, each sub-resource), and itself.
            EXPECT_EQ(heading.fields.at("load_steps"), std::to_string(sheet.frames.size() + 2));

            const Section& texture = sections[1];
            EXPECT_EQ(texture.tag, "ext_resource");
            EXPECT_EQ(texture.fields.at("type"), layout.textureType);
            EXPECT_EQ(Unquoted(texture.fields.at("path")), "res://trees.png");
            // The id is used as written, quotes included, so the reference takes each format's own
            // form.
            const std::string textureRef = "ExtResource(" + texture.fields.at("id") + ")";

            // Sub-resources come before the resource that uses them, each id once.
            std::vector<std::string> subIds;
            for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
                const Section& sub = sections[2 + k];
                const FrameDescription& frame = sheet.frames[k];
                EXPECT_EQ(sub.tag, "sub_resource");
                EXPECT_EQ(sub.fields.at("type"), "\"AtlasTexture\"");
                subIds.push_back(Unquoted(sub.fields.at("id")));
                // Comparing the whole list fixes the names, the order and the absence of further
                // properties in one check.
                const std::vector<std::pair<std::string, std::string>> expected{
                    {"atlas", textureRef},
                    {"region", "Rect2(" + std::to_string(frame.x) + "," + std::to_string(frame.y) + "," +
                                   std::to_string(frame.width) + "," + std::to_string(frame.height) + ")"},
                    {"filter_clip", "true"}};
                std::vector<std::pair<std::string, std::string>> got;
                for (const auto& [key, value] : sub.properties) got.emplace_back(key, Compact(value));
                EXPECT_EQ(got, expected) << frame.name;
            }
            // The set drops duplicates, so equal sizes mean that no id occurs twice.
            EXPECT_EQ(std::set<std::string>(subIds.begin(), subIds.end()).size(), subIds.size());

            const Section& resource = sections.back();
            EXPECT_EQ(resource.tag, "resource");
            EXPECT_TRUE(resource.fields.empty());
            ASSERT_EQ(resource.properties.size(), 1u);
            EXPECT_EQ(resource.properties[0].first, "animations");
            const Json animations = AnimationsAsJson(resource.properties[0].second);
            ASSERT_EQ(animations.size(), 1u);
            const Json& animation = animations[0];
            EXPECT_EQ(animation.at("name"), layout.animationName);
            EXPECT_EQ(animation.at("loop"), true);
            EXPECT_EQ(animation.at("speed"), 8.0);
            const Json& frames = animation.at("frames");
            ASSERT_EQ(frames.size(), sheet.frames.size());
            for (std::size_t k = 0; k < frames.size(); ++k) {
                // The form AnimationsAsJson gives a reference. Taking subIds in frame order checks
                // that the animation plays the frames in the sheet's order.
                const std::string reference = "SubResource:" + subIds[k];
                if (layout.durations) {
                    // The extra parentheses keep the preprocessor from splitting the macro's
                    // arguments at the commas inside the braces.
                    EXPECT_EQ(frames[k], (Json{{"duration", 1.0}, {"texture", reference}}));
                } else {
                    EXPECT_EQ(frames[k], reference);
                }
            }
        }
    }
}

TEST(GodotSpriteFramesTest, TexturePathAndSpeed) {
    SheetDescription sheet = MakeFixtureSheet(testing::kPlainSheet, 1u, "").description;
    struct Case {
        std::string image;
        std::string path;
    };
    const Case cases[] = {
        {"trees.png", "res://trees.png"},
        // Godot maps an absolute path inside the project to its res:// path.
        {"/srv/game/art/trees.png", "/srv/game/art/trees.png"},
        {"say \"hi\"\\.png", "res://say \"hi\"\\.png"},
    };
    for (const Layout& layout : {kGodot4, kGodot3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + " " + c.image);
            sheet.image = c.image;
            const std::vector<Section> sections = ParseResource(WrittenResource(layout, sheet, 40));
            EXPECT_EQ(Unquoted(sections[1].fields.at("path")), c.path);
            // 40 ms per frame is 1000 / 40 = 25 frames a second.
            EXPECT_EQ(AnimationsAsJson(sections.back().properties[0].second)[0].at("speed"), 25.0);
        }
        // A line break in the image's name must be refused before a single byte is written, so the
        // stream has to stay empty.
        sheet.image = "two\nlines.png";
        MemoryStream out;
        EXPECT_EQ(layout.write(sheet, out, 125).code(), StatusCode::kCannotDescribe);
        EXPECT_TRUE(out.buffer.empty());
    }
}

// With a normal map, Godot 3 plays each animation NAME's frames cut from the
// normal map as NAME_normal, region for region, and the resource carries the
// script that pairs them, set after the animations; Godot 4 cuts every frame
// from one CanvasTexture of the sheet and its normal map.
TEST(GodotSpriteFramesTest, LitFramesCutTheNormalMapInTheSameRegions) {
    SheetDescription sheet =
        testing::MakeSwayingFixtureSheet(testing::kPlainSheet, 5u, 3, 2.0, 8, "trees.png").description;
    sheet.normalMap = "trees_n.png";
    const std::size_t count = sheet.frames.size();

    const std::vector<Section> godot3 = ParseResource(WrittenResource(kGodot3, sheet));
    // Two AtlasTextures per frame, plus the heading, two textures, the script and the closing
    // resource. The load steps are one fewer, since the heading is a section but not a resource.
    ASSERT_EQ(godot3.size(), 2 * count + 5);
    EXPECT_EQ(godot3[0].fields.at("load_steps"), std::to_string(2 * count + 4));
    const Section& script = godot3[godot3.size() - 2];
    EXPECT_EQ(script.fields.at("type"), "\"GDScript\"");
    ASSERT_EQ(script.properties.size(), 1u);
    // The source on one line, its line breaks and tabs escaped.
    EXPECT_EQ(script.properties[0].second.rfind(R"("tool\nextends SpriteFrames\n)", 0), 0u);
    EXPECT_EQ(script.properties[0].second.find('\t'), std::string::npos);
    const std::vector<std::pair<std::string, std::string>>& resource = godot3.back().properties;
    ASSERT_EQ(resource.size(), 2u);
    EXPECT_EQ(resource[0].first, "animations");
    // Compared without Compact, so the spaces inside the parentheses are part of what is checked.
    const std::pair<std::string, std::string> setScript{"script", "SubResource( " + script.fields.at("id") + " )"};
    EXPECT_EQ(resource[1], setScript);
    EXPECT_EQ(Unquoted(godot3[2].fields.at("path")), "res://trees_n.png");
    const std::string normalRef = "ExtResource(" + godot3[2].fields.at("id") + ")";
    std::map<std::string, std::pair<std::string, std::string>> subs;  // id: atlas, region
    for (const Section& section : godot3) {
        // Leaves out the script, which is a sub-resource too but has no atlas or region.
        if (section.tag != "sub_resource" || section.fields.at("type") != "\"AtlasTexture\"") continue;
        subs[section.fields.at("id")] = {Compact(section.properties.at(0).second),
                                         Compact(section.properties.at(1).second)};
    }
    const Json animations = AnimationsAsJson(godot3.back().properties[0].second);
    // Three frames to a tree makes count / 3 trees, each with a colour and a normal animation. The
    // two stand next to each other, hence the step of 2 below.
    ASSERT_EQ(animations.size(), 2 * count / 3);
    for (std::size_t a = 0; a < animations.size(); a += 2) {
        const Json& colour = animations[a];
        const Json& normal = animations[a + 1];
        EXPECT_EQ(normal.at("name"), colour.at("name").get<std::string>() + "_normal");
        ASSERT_EQ(normal.at("frames").size(), colour.at("frames").size());
        for (std::size_t k = 0; k < colour.at("frames").size(); ++k) {
            // Skips the 12 characters of "SubResource:" to leave the id. The map's keys are ids as
            // written, which match because Godot 3's ids have no quotes.
            const auto& [colourAtlas, colourRegion] = subs.at(colour["frames"][k].get<std::string>().substr(12));
            const auto& [normalAtlas, normalRegion] = subs.at(normal["frames"][k].get<std::string>().substr(12));
            EXPECT_NE(colourAtlas, normalRef);
            EXPECT_EQ(normalAtlas, normalRef);
            EXPECT_EQ(normalRegion, colourRegion) << normal.at("name") << " frame " << k;
        }
    }

    const std::vector<Section> godot4 = ParseResource(WrittenResource(kGodot4, sheet));
    // One AtlasTexture per frame, plus the heading, two textures, the CanvasTexture and the
    // closing resource. Lighting adds no second set of frames here, unlike in Godot 3.
    ASSERT_EQ(godot4.size(), count + 5);
    EXPECT_EQ(godot4[0].fields.at("load_steps"), std::to_string(count + 4));
    EXPECT_EQ(Unquoted(godot4[2].fields.at("path")), "res://trees_n.png");
    const Section& canvas = godot4[3];
    EXPECT_EQ(canvas.tag, "sub_resource");
    EXPECT_EQ(canvas.fields.at("type"), "\"CanvasTexture\"");
    const std::vector<std::pair<std::string, std::string>> textures{
        {"diffuse_texture", "ExtResource(" + godot4[1].fields.at("id") + ")"},
        {"normal_texture", "ExtResource(" + godot4[2].fields.at("id") + ")"}};
    EXPECT_EQ(canvas.properties, textures);
    for (std::size_t k = 0; k < count; ++k) {
        // The frames start at index 4, after the heading, the two textures and the CanvasTexture.
        const Section& sub = godot4[4 + k];
        EXPECT_EQ(sub.fields.at("type"), "\"AtlasTexture\"");
        EXPECT_EQ(sub.properties.at(0).second, "SubResource(" + canvas.fields.at("id") + ")");
    }
}

// A sheet written as pages, lit: each page's image and normal map an
// external resource of its own, and each frame cut from its own page's
// (Godot 4 through the page's CanvasTexture; Godot 3 from the page's image,
// and from its normal map for NAME_normal).
TEST(GodotSpriteFramesTest, FramesOfPagesCutTheirOwnPage) {
    SheetDescription sheet =
        testing::MakeSwayingFixtureSheet(testing::kPlainSheet, 5u, 3, 2.0, 8, "trees.png").description;
    const std::size_t count = sheet.frames.size();
    // Integer division halves the number of trees, not of frames, so no tree is split between
    // pages: 15 frames are 5 trees, of which 2 go first, and split is 6.
    const std::size_t split = count / 3 / 2 * 3;  // whole trees on the first page
    sheet.normalMap = "n-0.png";
    // The last two numbers of a page are its first frame and the one past its last, so the two
    // ranges meet at split and cover every frame.
    sheet.pages = {{"p-0.png", "n-0.png", "", 100, 100, 2, 2, 0, split},
                   {"p-1.png", "n-1.png", "", 100, 100, 2, 2, split, count}};
    // Each frame's own page number has to agree with the ranges above.
    for (std::size_t k = split; k < count; ++k) sheet.frames[k].page = 1;
    auto pageOf = [&](std::size_t k) { return k < split ? 0u : 1u; };

    const std::vector<Section> godot4 = ParseResource(WrittenResource(kGodot4, sheet));
    // The heading, four textures, two CanvasTextures, the frames, the resource.
    ASSERT_EQ(godot4.size(), 1 + 4 + 2 + count + 1);
    // Four textures, two CanvasTextures, the frames and the resource itself.
    EXPECT_EQ(godot4[0].fields.at("load_steps"), std::to_string(count + 7));
    std::set<std::string> ids;
    // insert reports false for an id already present, so the four textures must have four
    // different ids.
    for (std::size_t k = 1; k <= 4; ++k) EXPECT_TRUE(ids.insert(godot4[k].fields.at("id")).second);
    for (std::size_t page = 0; page < 2; ++page) {
        EXPECT_EQ(Unquoted(godot4[1 + page].fields.at("path")), "res://p-" + std::to_string(page) + ".png");
        // Both images come before both normal maps, so page 1 has its image at index 2, its normal
        // map at 4 and its CanvasTexture at 6.
        EXPECT_EQ(Unquoted(godot4[3 + page].fields.at("path")), "res://n-" + std::to_string(page) + ".png");
        const Section& canvas = godot4[5 + page];
        const std::vector<std::pair<std::string, std::string>> textures{
            {"diffuse_texture", "ExtResource(" + godot4[1 + page].fields.at("id") + ")"},
            {"normal_texture", "ExtResource(" + godot4[3 + page].fields.at("id") + ")"}};
        EXPECT_EQ(canvas.properties, textures);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Section& sub = godot4[7 + k];
        EXPECT_EQ(sub.properties.at(0).second, "SubResource(" + godot4[5 + pageOf(k)].fields.at("id") + ")") << k;
    }

    const std::vector<Section> godot3 = ParseResource(WrittenResource(kGodot3, sheet));
    // The heading, four textures, the frames twice, the script, the resource.
    ASSERT_EQ(godot3.size(), 1 + 4 + 2 * count + 1 + 1);
    // Four textures, two AtlasTextures per frame, the script and the resource itself.
    EXPECT_EQ(godot3[0].fields.at("load_steps"), std::to_string(2 * count + 6));
    for (std::size_t page = 0; page < 2; ++page) {
        EXPECT_EQ(Unquoted(godot3[1 + page].fields.at("path")), "res://p-" + std::to_string(page) + ".png");
        // Godot 3 ids are plain numbers counted from 1 in the order written; the loop over the
        // frames below relies on this to work out each atlas.
        EXPECT_EQ(godot3[1 + page].fields.at("id"), std::to_string(1 + page));
        EXPECT_EQ(Unquoted(godot3[3 + page].fields.at("path")), "res://n-" + std::to_string(page) + ".png");
        EXPECT_EQ(godot3[3 + page].fields.at("id"), std::to_string(3 + page));
    }
    for (std::size_t k = 0; k < 2 * count; ++k) {
        // The first count AtlasTextures cut the images, ids 1 and 2, and the rest cut the normal
        // maps, ids 3 and 4. For k = count + split the frame is split, on page 1, so the id is 3 +
        // 1 = 4.
        const std::size_t image = (k < count ? 1 : 3) + pageOf(k % count);
        EXPECT_EQ(Compact(godot3[5 + k].properties.at(0).second), "ExtResource(" + std::to_string(image) + ")") << k;
    }
}

}  // namespace
}  // namespace treesheet
