// The atlas formats as a set: choosing one by name or by extension, the one
// writer call, and a stream that refuses the bytes.
#include "atlas/atlas_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "atlas/atlas_json.h"
#include "atlas/defold_tile_source.h"
#include "atlas/godot_sprite_frames.h"
#include "atlas/kaplay_atlas.h"
#include "atlas/libgdx_atlas.h"
#include "atlas/tiled_tileset.h"
#include "generator/sheet_run.h"
#include "sheet/square_sheet.h"
#include "tests/sheet_fixture.h"

namespace treesheet {
namespace {

using testing::MakeFixtureSheet;

std::string Text(const MemoryStream& out) { return std::string(out.buffer.begin(), out.buffer.end()); }

TEST(AtlasFormatsTest, FormatsAreFoundByNameAndByExtension) {
    const std::pair<const char*, AtlasFormat> names[] = {
        {"json", AtlasFormat::kJsonHash},  {"json-array", AtlasFormat::kJsonArray}, {"tsx", AtlasFormat::kTiledXml},
        {"tsj", AtlasFormat::kTiledJson},  {"godot", AtlasFormat::kGodot4},         {"godot3", AtlasFormat::kGodot3},
        {"libgdx", AtlasFormat::kLibgdx},  {"defold", AtlasFormat::kDefold},        {"kaplay", AtlasFormat::kKaplay},
        {"melonjs", AtlasFormat::kMelonJs},
    };
    ASSERT_EQ(AtlasFormats().size(), std::size(names));
    for (const auto& [name, format] : names) {
        EXPECT_EQ(AtlasFormatNamed(name), format) << name;
        EXPECT_EQ(InfoOf(format).name, name);
    }
    for (const char* unknown : {"", "JSON", "godot4", "tres", "json "}) {
        EXPECT_EQ(AtlasFormatNamed(unknown), std::nullopt) << unknown;
    }

    const std::pair<const char*, std::optional<AtlasFormat>> paths[] = {
        {"forest.json", AtlasFormat::kJsonHash},
        {"out/forest.JSON", AtlasFormat::kJsonHash},
        {"forest.tsx", AtlasFormat::kTiledXml},
        {"/a/b.c/forest.tsj", AtlasFormat::kTiledJson},
        {"forest.Tres", AtlasFormat::kGodot4},
        {"forest.atlas", AtlasFormat::kLibgdx},
        {"main/forest.TileSource", AtlasFormat::kDefold},
        {"forest.png", std::nullopt},
        {"forest", std::nullopt},
        {"forest.tsx/", std::nullopt},
        {"maps.tsx/forest", std::nullopt},
        {".tsx", std::nullopt},  // a hidden file named "tsx", no extension
        {"forest.json.bak", std::nullopt},
    };
    for (const auto& [path, format] : paths) EXPECT_EQ(AtlasFormatForPath(path), format) << path;
}

// A stream that takes nothing.
class RefusingStream : public OutputStream {
public:
    bool Write(const void*, std::size_t) override { return false; }
    bool Flush() override { return false; }
    std::string LastError() const override { return "No space left on device"; }
};

// The one call writes what each format's own writer writes, and reports a
// stream that refuses the bytes.
TEST(AtlasFormatsTest, WriteAtlasWritesEachFormatAndReportsARefusingStream) {
    // Named as a path in a project, as a Defold tile source needs it.
    const SheetDescription sheet = MakeFixtureSheet(testing::kLaidOutSheet, 2u, "/main/trees.png").description;
    auto direct = [&](AtlasFormat format, OutputStream& out) {
        switch (format) {
            case AtlasFormat::kJsonHash: return WriteJsonHashAtlas(sheet, "9.9", out);
            case AtlasFormat::kJsonArray: return WriteJsonArrayAtlas(sheet, "9.9", out);
            case AtlasFormat::kTiledXml: return WriteTiledTilesetXml(sheet, out);
            case AtlasFormat::kTiledJson: return WriteTiledTilesetJson(sheet, out);
            case AtlasFormat::kGodot4: return WriteGodot4SpriteFrames(sheet, out);
            case AtlasFormat::kGodot3: return WriteGodot3SpriteFrames(sheet, out);
            case AtlasFormat::kLibgdx: return WriteLibgdxAtlas(sheet, out);
            case AtlasFormat::kDefold: return WriteDefoldTileSource(sheet, out);
            case AtlasFormat::kKaplay: return WriteKaplayAtlas(sheet, out);
            case AtlasFormat::kMelonJs: return WriteMelonJsAtlas(sheet, "9.9", out);
        }
        return Status(StatusCode::kInternal, "");
    };
    std::vector<std::string> texts;
    for (const AtlasFormatInfo& info : AtlasFormats()) {
        SCOPED_TRACE(info.name);
        MemoryStream viaTable, viaWriter;
        ASSERT_TRUE(WriteAtlas(info.format, sheet, "9.9", viaTable).ok());
        ASSERT_TRUE(direct(info.format, viaWriter).ok());
        EXPECT_EQ(Text(viaTable), Text(viaWriter));
        texts.push_back(Text(viaTable));

        RefusingStream refusing;
        const Status refused = WriteAtlas(info.format, sheet, "9.9", refusing);
        EXPECT_EQ(refused.code(), StatusCode::kStreamWrite);
        EXPECT_NE(refused.Message().find("No space left on device"), std::string::npos);
    }
    // No two formats write the same text.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) EXPECT_NE(texts[i], texts[j]) << i << " " << j;
    }
}

}  // namespace
}  // namespace treesheet

namespace treesheet {
namespace {

// The look the trees were painted in: the JSON's style always names it; the
// Tiled tileset and the Godot resources keep a look other than the default
// as a property or metadata, so a default sheet's files stay as they were.
TEST(AtlasFormatsTest, TheLookIsRecorded) {
    testing::FixtureSheet fixture = testing::MakeFixtureSheet(testing::kPlainSheet, 5, "trees.png");
    auto written = [&](AtlasFormat format) {
        MemoryStream out;
        EXPECT_TRUE(WriteAtlas(format, fixture.description, "1.0.0", out));
        return Text(out);
    };
    EXPECT_NE(written(AtlasFormat::kJsonHash).find("\"look\": \"default\""), std::string::npos);
    EXPECT_EQ(written(AtlasFormat::kTiledXml).find("look"), std::string::npos);
    EXPECT_EQ(written(AtlasFormat::kGodot4).find("look"), std::string::npos);

    TreeStyle pixel = fixture.description.settings.Style();
    pixel.look = TreeLook::Pixel;
    fixture.description.settings.style = std::make_shared<const TreeStyle>(pixel);
    EXPECT_NE(written(AtlasFormat::kJsonHash).find("\"look\": \"pixel\""), std::string::npos);
    EXPECT_NE(written(AtlasFormat::kJsonArray).find("\"look\": \"pixel\""), std::string::npos);
    EXPECT_NE(written(AtlasFormat::kTiledXml).find("<property name=\"look\" value=\"pixel\"/>"), std::string::npos)
        << written(AtlasFormat::kTiledXml);
    EXPECT_NE(written(AtlasFormat::kTiledJson).find("\"look\""), std::string::npos);
    EXPECT_NE(written(AtlasFormat::kGodot4).find("metadata/look = \"pixel\"\n"), std::string::npos);
    EXPECT_NE(written(AtlasFormat::kGodot3).find("__meta__ = {\n\"look\": \"pixel\"\n}\n"), std::string::npos);
}

}  // namespace
}  // namespace treesheet

namespace treesheet {
namespace {

// Each frame's species, in every format, for a sheet that may hold other
// species than broadleaf: a field of each JSON frame, a Tiled tile property,
// the libGDX region's name and the Godot animations' names. A sheet of
// broadleaves alone writes what it always did, without them.
TEST(AtlasFormatsTest, EveryFormatRecordsEachFramesSpecies) {
    SheetSettings settings;
    settings.sheetWidth = 256;
    settings.sheetHeight = 64;
    settings.cellSize = 32.0f;
    TreeStyle mixed = BuiltInStyle();
    for (const SpeciesEntry& entry : SpeciesTable()) mixed.randomSpecies.push_back(entry.species);
    settings.style = std::make_shared<const TreeStyle>(mixed);
    RgbaImage image;
    const SheetRun run = GenerateSheet(settings, 6, image);
    ASSERT_TRUE(run.PlanHeld());
    const SheetDescription sheet = DescribeSheet(settings, SheetLayout(settings, {}), 6, run.cells, "trees.png");
    auto written = [&](AtlasFormat format, const SheetDescription& description) {
        MemoryStream out;
        EXPECT_TRUE(WriteAtlas(format, description, "1.0.0", out));
        return Text(out);
    };
    std::set<std::string> kinds;
    const std::string hash = written(AtlasFormat::kJsonHash, sheet), array = written(AtlasFormat::kJsonArray, sheet);
    const std::string tiled = written(AtlasFormat::kTiledXml, sheet), libgdx = written(AtlasFormat::kLibgdx, sheet);
    const std::string godot = written(AtlasFormat::kGodot4, sheet), godot3 = written(AtlasFormat::kGodot3, sheet);
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        const FrameDescription& frame = sheet.frames[k];
        const std::string species(SpeciesName(frame.cell.style.species));
        kinds.insert(species);
        SCOPED_TRACE(frame.name + ", " + species);
        const std::string field = "\"row\": " + std::to_string(frame.cell.row) + ",\n      \"species\": \"" + species + "\"";
        EXPECT_NE(hash.find(field), std::string::npos);
        EXPECT_NE(array.find(field), std::string::npos);
        EXPECT_NE(tiled.find(" <tile id=\"" + std::to_string(k) + "\">"), std::string::npos);
        EXPECT_NE(libgdx.find("\n" + species + "_" + frame.name + "\n"), std::string::npos);
    }
    ASSERT_GE(kinds.size(), 3u);
    for (const std::string& species : kinds) {
        EXPECT_NE(tiled.find("<property name=\"species\" value=\"" + species + "\"/>"), std::string::npos) << species;
        // A still sheet: the trees of each species in an animation of their own, beside all of them.
        EXPECT_NE(godot.find("\"name\": &\"" + species + "\""), std::string::npos) << species;
        EXPECT_NE(godot3.find("\"name\": \"" + species + "\""), std::string::npos) << species;
    }
    EXPECT_NE(godot.find("\"name\": &\"trees\""), std::string::npos);

    // Swaying trees: each tree's animation is named with its species.
    const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, 6));
    std::vector<TreeSource> trees;
    for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, 0});
    SquareSheet squares;
    ASSERT_TRUE(PaintSquareSheet(settings, trees, 2, 2.0, plan->columns, squares));
    const SheetDescription swaying =
        DescribeSquareSheet(squares, settings, SheetLayout(squares.grid, {}), 6, plan->columns, 8, {}, "trees.png");
    const std::string swayingGodot = written(AtlasFormat::kGodot4, swaying);
    const std::string swayingLibgdx = written(AtlasFormat::kLibgdx, swaying);
    SheetDescription inProject = swaying;
    inProject.image = "/trees.png";
    const std::string swayingDefold = written(AtlasFormat::kDefold, inProject);
    for (const TreeFrames& tree : swaying.SwayingTrees()) {
        const std::string named = std::string(SpeciesName(swaying.frames[tree.first].cell.style.species)) + "_" + tree.name;
        EXPECT_NE(swayingGodot.find("\"name\": &\"" + named + "\""), std::string::npos) << named;
        EXPECT_NE(swayingLibgdx.find("\n" + named + "\n  rotate: false\n  xy: "), std::string::npos) << named;
        EXPECT_NE(swayingDefold.find("animations {\n  id: \"" + named + "\"\n"), std::string::npos) << named;
    }

    // The same sheet of broadleaves alone (a style listing only broadleaf)
    // names no species anywhere.
    TreeStyle broadleaves = BuiltInStyle();
    broadleaves.randomSpecies = {Species::Broadleaf, Species::Broadleaf};
    settings.style = std::make_shared<const TreeStyle>(broadleaves);
    const SheetRun plain = GenerateSheet(settings, 6, image);
    const SheetDescription plainSheet = DescribeSheet(settings, SheetLayout(settings, {}), 6, plain.cells, "/trees.png");
    for (const AtlasFormatInfo& info : AtlasFormats()) {
        const AtlasFormat format = info.format;
        const std::string text = written(format, plainSheet);
        EXPECT_EQ(text.find("species"), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find("broadleaf"), std::string::npos) << text.substr(0, 200);
    }
}

}  // namespace
}  // namespace treesheet
