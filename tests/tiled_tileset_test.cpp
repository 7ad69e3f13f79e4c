// The Tiled tilesets: the XML and JSON forms read back to the same tileset,
// whose grid, as Tiled slices it, gives every frame of the sheet; the typed
// properties; the tile offset that stands a tree object on its trunk; and the
// sheets no grid tileset can describe.
#include "atlas/tiled_tileset.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sheet_fixture.h"

namespace treesheet {
namespace {

using Json = nlohmann::json;
using testing::kCutSheet;
using testing::kFractionalSheet;
using testing::kLaidOutSheet;
using testing::kPlainSheet;
using testing::MakeFixtureSheet;

// Just enough XML for a tileset: elements with attributes, no text content.
// Throws on anything malformed, unbalanced tags included.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Element> children;

    const Element& Child(const std::string& childName) const {
        for (const Element& child : children) {
            if (child.name == childName) return child;
        }
        throw std::runtime_error("no <" + childName + "> in <" + name + ">");
    }
    const std::string& At(const std::string& attribute) const { return attributes.at(attribute); }
    int Int(const std::string& attribute) const { return std::stoi(At(attribute)); }
};

class XmlReader {
public:
    explicit XmlReader(std::string text) : text_(std::move(text)) {}

    Element Document() {
        Skip();
        if (text_.compare(at_, 5, "<?xml") == 0) at_ = text_.find("?>", at_) + 2;
        Skip();
        Element root = ReadElement();
        Skip();
        if (at_ != text_.size()) throw std::runtime_error("text after the root element");
        return root;
    }

private:
    void Skip() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    void Expect(char c) {
        if (at_ >= text_.size() || text_[at_] != c) throw std::runtime_error(std::string("expected ") + c);
        ++at_;
    }
    std::string Name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
        if (at_ == start) throw std::runtime_error("expected a name");
        return text_.substr(start, at_ - start);
    }
    static std::string Unescaped(const std::string& raw) {
        static const std::map<std::string, char> kEntities{
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        for (std::size_t i = 0; i < raw.size();) {
            if (raw[i] == '<') throw std::runtime_error("raw < in an attribute");
            if (raw[i] != '&') {
                out += raw[i++];
                continue;
            }
            const std::size_t end = raw.find(';', i);
            out += kEntities.at(raw.substr(i, end + 1 - i));
            i = end + 1;
        }
        return out;
    }
    Element ReadElement() {
        Expect('<');
        Element element;
        element.name = Name();
        for (;;) {
            Skip();
            if (text_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return element;
            }
            if (text_[at_] == '>') break;
            const std::string attribute = Name();
            Expect('=');
            Expect('"');
            const std::size_t end = text_.find('"', at_);
            if (!element.attributes.emplace(attribute, Unescaped(text_.substr(at_, end - at_))).second) {
                throw std::runtime_error("attribute " + attribute + " twice");
            }
            at_ = end + 1;
        }
        ++at_;
        for (;;) {
            Skip();
            if (text_.compare(at_, 2, "</") == 0) {
                at_ += 2;
                if (Name() != element.name) throw std::runtime_error("unbalanced </" + element.name + ">");
                Expect('>');
                return element;
            }
            element.children.push_back(ReadElement());
        }
    }

    std::string text_;
    std::size_t at_ = 0;
};

// A property as both forms carry it: its type and its value as text.
using Properties = std::map<std::string, std::pair<std::string, std::string>>;

// The tileset both forms describe, in one shape so that they can be compared.
struct Tileset {
    std::map<std::string, std::string> fields;  // every scalar field, as text
    Properties properties;
    std::map<int, Properties> tiles;
};

Properties XmlPropertiesOf(const Element& owner) {
    Properties out;
    for (const Element& p : owner.Child("properties").children) {
        const auto type = p.attributes.count("type") ? p.At("type") : "string";
        out[p.At("name")] = {type, p.At("value")};
    }
    return out;
}

Tileset FromXml(const std::string& text) {
    const Element root = XmlReader(text).Document();
    EXPECT_EQ(root.name, "tileset");
    Tileset tileset;
    for (const auto& [name, value] : root.attributes) tileset.fields[name] = value;
    const Element& image = root.Child("image");
    tileset.fields["image"] = image.At("source");
    tileset.fields["imagewidth"] = image.At("width");
    tileset.fields["imageheight"] = image.At("height");
    const Element& offset = root.Child("tileoffset");
    tileset.fields["tileoffset.x"] = offset.At("x");
    tileset.fields["tileoffset.y"] = offset.At("y");
    tileset.properties = XmlPropertiesOf(root);
    for (const Element& child : root.children) {
        if (child.name == "tile") tileset.tiles[child.Int("id")] = XmlPropertiesOf(child);
    }
    return tileset;
}

std::string ScalarText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

Properties JsonPropertiesOf(const Json& list) {
    Properties out;
    for (const Json& p : list) out[p.at("name")] = {p.at("type"), ScalarText(p.at("value"))};
    return out;
}

Tileset FromJson(const std::string& text) {
    const Json json = Json::parse(text);
    EXPECT_EQ(json.at("type"), "tileset");
    Tileset tileset;
    for (const auto& [name, value] : json.items()) {
        if (value.is_primitive() && name != "type") tileset.fields[name] = ScalarText(value);
    }
    tileset.fields["tileoffset.x"] = ScalarText(json.at("tileoffset").at("x"));
    tileset.fields["tileoffset.y"] = ScalarText(json.at("tileoffset").at("y"));
    tileset.properties = JsonPropertiesOf(json.at("properties"));
    for (const Json& tile : json.at("tiles")) tileset.tiles[tile.at("id")] = JsonPropertiesOf(tile.at("properties"));
    return tileset;
}

std::string WrittenTileset(Status (*write)(const SheetDescription&, OutputStream&), const SheetDescription& sheet,
                           Status& status) {
    MemoryStream out;
    status = write(sheet, out);
    return std::string(out.buffer.begin(), out.buffer.end());
}

TEST(TiledTilesetTest, BothFormsDescribeEveryFrameAsTiledSlicesIt) {
    struct Case {
        testing::SheetCase sheet;
        std::uint32_t seed;
        int tileSize, margin, spacing, columns, tiles;
    };
    const Case cases[] = {
        {kPlainSheet, 4294967295u, 64, 0, 0, 4, 8},
        {kLaidOutSheet, 31u, 64, 1, 2, 5, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet.name);
        const SheetDescription sheet = MakeFixtureSheet(c.sheet, c.seed, "art/trees.png").description;
        Status xmlStatus, jsonStatus;
        const std::string xml = WrittenTileset(WriteTiledTilesetXml, sheet, xmlStatus);
        const std::string json = WrittenTileset(WriteTiledTilesetJson, sheet, jsonStatus);
        ASSERT_TRUE(xmlStatus.ok()) << xmlStatus.Message();
        ASSERT_TRUE(jsonStatus.ok()) << jsonStatus.Message();
        const Tileset tileset = FromXml(xml);
        const Tileset fromJson = FromJson(json);
        // The JSON form says everything the XML form says, and nothing else.
        EXPECT_EQ(fromJson.properties, tileset.properties);
        EXPECT_EQ(fromJson.tiles, tileset.tiles);
        std::map<std::string, std::string> jsonFields = fromJson.fields;
        EXPECT_EQ(jsonFields, tileset.fields);

        const auto& f = tileset.fields;
        EXPECT_EQ(f.at("name"), "trees");
        EXPECT_EQ(f.at("image"), "art/trees.png");
        EXPECT_EQ(std::stoi(f.at("imagewidth")), sheet.imageWidth);
        EXPECT_EQ(std::stoi(f.at("imageheight")), sheet.imageHeight);
        EXPECT_EQ(f.at("objectalignment"), "bottom");
        const int tileWidth = std::stoi(f.at("tilewidth")), tileHeight = std::stoi(f.at("tileheight"));
        const int margin = std::stoi(f.at("margin")), spacing = std::stoi(f.at("spacing"));
        EXPECT_EQ(tileWidth, c.tileSize);
        EXPECT_EQ(tileHeight, c.tileSize);
        EXPECT_EQ(margin, c.margin);
        EXPECT_EQ(spacing, c.spacing);
        EXPECT_EQ(std::stoi(f.at("columns")), c.columns);
        EXPECT_EQ(std::stoi(f.at("tilecount")), c.tiles);
        // The trunk's base is 4 pixels above a 64-pixel cell's bottom edge.
        EXPECT_EQ(f.at("tileoffset.x"), "0");
        EXPECT_EQ(f.at("tileoffset.y"), "4");

        // Tiled counts columns and rows from the image and cuts tile k at
        // column k mod columns, row k div columns.
        const int columns = (sheet.imageWidth - margin + spacing) / (tileWidth + spacing);
        const int rows = (sheet.imageHeight - margin + spacing) / (tileHeight + spacing);
        ASSERT_EQ(static_cast<std::size_t>(columns * rows), sheet.frames.size());
        ASSERT_EQ(tileset.tiles.size(), sheet.frames.size());
        for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
            const FrameDescription& frame = sheet.frames[k];
            SCOPED_TRACE(frame.name);
            const int column = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
            EXPECT_EQ(frame.x, margin + column * (tileWidth + spacing));
            EXPECT_EQ(frame.y, margin + row * (tileHeight + spacing));
            EXPECT_EQ(frame.width, tileWidth);
            EXPECT_EQ(frame.height, tileHeight);
            const Properties expected{
                {"blobShape", {"string", std::string(BlobShapeFor(frame.cell.style.blobShape).name)}},
                {"column", {"int", std::to_string(frame.cell.column)}},
                {"layout", {"string", std::string(LayoutName(frame.cell.style.layout))}},
                {"palette", {"string", sheet.PaletteName(frame)}},
                {"row", {"int", std::to_string(frame.cell.row)}},
                {"sizeClass", {"int", std::to_string(frame.cell.style.sizeClass)}},
            };
            EXPECT_EQ(tileset.tiles.at(static_cast<int>(k)), expected);
        }
        // The seed may exceed Tiled's 32-bit int; as a string it survives.
        const Properties expected{{"cellSize", {"float", "64"}}, {"seed", {"string", std::to_string(c.seed)}}};
        EXPECT_EQ(tileset.properties, expected);
    }
}

TEST(TiledTilesetTest, SheetsWithoutAnExactGridAreRefusedWithTheRemedy) {
    struct Case {
        testing::SheetCase sheet;
        const char* says;
    };
    const Case cases[] = {
        {kCutSheet, "--margin 0"},
        {kFractionalSheet, "--margin 0"},
        // A margin as wide as a tile and its spacing: Tiled would slice
        // an extra column and row of tiles out of it.
        {{"wide margin", 64, 32, 16.0f, {true, 18, 2, 0, false}}, "use a margin below 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet.name);
        const SheetDescription sheet = MakeFixtureSheet(c.sheet, 3u, "trees.png").description;
        for (auto* write : {WriteTiledTilesetXml, WriteTiledTilesetJson}) {
            Status status;
            const std::string text = WrittenTileset(write, sheet, status);
            EXPECT_EQ(status.code(), StatusCode::kCannotDescribe);
            EXPECT_NE(status.Message().find(c.says), std::string::npos) << status.Message();
            EXPECT_TRUE(text.empty());
        }
    }
    // Laid out with a margin just below that, the same cells slice exactly.
    const SheetDescription narrower =
        MakeFixtureSheet({"margin 17", 64, 32, 16.0f, {true, 17, 2, 0, false}}, 3u, "trees.png").description;
    TiledGrid grid;
    EXPECT_TRUE(TiledGridOf(narrower, grid).ok());
    EXPECT_EQ(grid.margin, 17);
}

// The object's position is the trunk's base: a cut single cell has its base
// outside the frame, and the offset follows it there.
TEST(TiledTilesetTest, OffsetPutsTheTrunkBaseAtTheObjectPosition) {
    const SheetDescription sheet = MakeFixtureSheet({"one cut cell", 40, 30, 64.0f, {}}, 9u, "t.png").description;
    TiledGrid grid;
    ASSERT_TRUE(TiledGridOf(sheet, grid).ok());
    ASSERT_EQ(grid.tileWidth, 40);
    ASSERT_EQ(grid.tileHeight, 30);
    // Drawn with its bottom-centre at (0, 0) and shifted by the offset, the
    // tile's top-left corner lies at (-20 + dx, -30 + dy); the base is 32
    // across and 60 down from it.
    EXPECT_EQ(-20 + grid.offsetX + 32, 0);
    EXPECT_EQ(-30 + grid.offsetY + 60, 0);
}

TEST(TiledTilesetTest, ImageNamesAreEscapedOrRefused) {
    SheetDescription sheet = MakeFixtureSheet(kPlainSheet, 1u, "").description;
    sheet.image = "a&b <\"c\">.png";
    Status status;
    const Tileset tileset = FromXml(WrittenTileset(WriteTiledTilesetXml, sheet, status));
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(tileset.fields.at("image"), sheet.image);
    EXPECT_EQ(tileset.fields.at("name"), "a&b <\"c\">");
    EXPECT_EQ(FromJson(WrittenTileset(WriteTiledTilesetJson, sheet, status)).fields.at("image"), sheet.image);

    sheet.image = "line\nbreak.png";
    EXPECT_TRUE(WrittenTileset(WriteTiledTilesetXml, sheet, status).empty());
    EXPECT_EQ(status.code(), StatusCode::kCannotDescribe);
}

}  // namespace
}  // namespace treesheet
