// Our Godot 3 SpriteFrames loaded by Godot 3.2 itself, headless: the editor
// imports the sheets as a project opened in it would, then a script loads
// each .tres as written and checks its animations (one of every tree of a
// still sheet, one per tree of swaying trees, named for their species on a
// sheet of many species, and with a normal map each one's NAME_normal),
// every frame's AtlasTexture against the frames we describe, its pixels
// against the sheet (or the normal map) as libpng
// decodes it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "atlas/atlas_formats.h"
#include "tests/sheet_fixture.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::FixtureSheet;
using testing::MakeFixtureSheet;
using testing::MakeSwayingFixtureSheet;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

ProcessResult RunGodot(std::vector<std::string> args, const std::string& home) {
    const std::string program = TREESHEET_GODOT3;
    if (program.empty() || program.find("NOTFOUND") != std::string::npos) {
        ADD_FAILURE() << "godot3-server is not installed: run scripts/install-deps.sh";
        return {};
    }
    args.insert(args.begin(), program);
    // The editor keeps its settings and caches under the home folder.
    return RunProcess(args, [home] {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
    });
}

// Reads expected.txt: per resource a line "resource <path> <sheet width>
// <sheet height> <animation count> <pixel file>", then per animation a line
// "animation <name> <frame count> <speed>" and a line "x y w h" per frame,
// or "x y w h W H" for a frame on a page of W x H pixels.
// The resource must hold exactly those animations, each looping at that
// speed; each frame an AtlasTexture of the whole sheet (or its page) with that region,
// clipped, and its pixels those of the pixel file (RGBA bytes, frame after
// frame in the order listed): the same alpha everywhere and the same colour
// wherever the pixel shows (the importer recolours transparent pixels at
// frame borders).
constexpr const char* kCheckScript = R"(extends SceneTree

var failures = 0

func fail(what):
	failures += 1
	if failures <= 10:
		print("treesheet check failed: ", what)

func check_animation(path, frames, fields, rects, pixels, sizes):
	var name = fields[1]
	var count = int(fields[2])
	if not frames.has_animation(name):
		fail(path + " has no animation " + name)
		return 0
	if frames.get_animation_speed(name) != float(fields[3]) or not frames.get_animation_loop(name):
		fail(path + " " + name + ": speed %s, loop %s" % [frames.get_animation_speed(name), frames.get_animation_loop(name)])
	if frames.get_frame_count(name) != count:
		fail(path + " " + name + ": %d frames, not %d" % [frames.get_frame_count(name), count])
		return 0
	for k in range(count):
		var texture = frames.get_frame(name, k)
		var r = rects[k]
		var where = "%s %s frame %d" % [path, name, k]
		var want = pixels.get_buffer(int(r.size.x * r.size.y * 4))
		if not (texture is AtlasTexture):
			fail(where + " is no AtlasTexture")
			continue
		if texture.atlas.get_size() != sizes[k]:
			fail(where + ": the atlas is " + str(texture.atlas.get_size()))
			continue
		if texture.region != r or not texture.filter_clip:
			fail(where + ": region " + str(texture.region) + " instead of " + str(r))
			continue
		var image = texture.atlas.get_data().get_rect(texture.region)
		image.convert(Image.FORMAT_RGBA8)
		var got = image.get_data()
		if got.size() != want.size():
			fail(where + ": %d bytes of pixels, not %d" % [got.size(), want.size()])
			continue
		for i in range(0, want.size(), 4):
			if got[i + 3] != want[i + 3] or (want[i + 3] != 0 and (got[i] != want[i] or got[i + 1] != want[i + 1] or got[i + 2] != want[i + 2])):
				fail(where + ": pixel %d" % [i / 4])
				break
	return count

func _init():
	var expected = File.new()
	if expected.open("res://expected.txt", File.READ) != OK:
		fail("no expected.txt")
		quit(1)
		return
	var resources = 0
	var animations = 0
	var checked = 0
	while not expected.eof_reached():
		var fields = expected.get_line().split(" ")
		if fields[0] != "resource":
			continue
		var path = fields[1]
		var frames = load(path)
		if not (frames is SpriteFrames):
			fail(path + " is no SpriteFrames")
		var pixels = File.new()
		pixels.open(fields[5], File.READ)
		var names = []
		for a in range(int(fields[4])):
			var animation = expected.get_line().split(" ")
			names.append(animation[1])
			var rects = []
			var sizes = []
			var start = pixels.get_position()
			var bytes = 0
			for k in range(int(animation[2])):
				var n = expected.get_line().split(" ")
				rects.append(Rect2(int(n[0]), int(n[1]), int(n[2]), int(n[3])))
				sizes.append(Vector2(int(n[4]), int(n[5])) if n.size() >= 6 else Vector2(int(fields[2]), int(fields[3])))
				bytes += int(n[2]) * int(n[3]) * 4
			if frames is SpriteFrames:
				checked += check_animation(path, frames, animation, rects, pixels, sizes)
			# The next animation's pixels, however far this one's check read.
			pixels.seek(start + bytes)
		pixels.close()
		if frames is SpriteFrames:
			var held = Array(frames.get_animation_names())
			held.sort()
			names.sort()
			if held != names:
				fail(path + " holds the animations " + str(held) + ", not " + str(names))
		animations += names.size()
		resources += 1
	var counts = [resources, animations, checked, failures]
	print("treesheet check: %d resources, %d animations, %d frames, %d failures" % counts)
	quit(1 if failures > 0 or resources == 0 else 0)
)";

struct GodotResource {
    std::string tres;   // inside the project
    std::string sheet;  // the sheet's file name at the project's root
    const testing::SheetCase* sheetCase;
    bool absolute;                    // the .tres names the sheet by its absolute path
    int frames;                       // each tree's frames when the trees sway, else 1
    bool everySpecies;                // each tree draws its species, which the animations' names say
    const char* normalMap = nullptr;  // the normal map's file name, for lit sprites
};

// The animations a resource must hold, each with its frames by index: a
// still sheet's trees all under "trees" and, when the sheet names species,
// each species' trees under its name; swaying trees each under the tree's
// name, with its species in front when the sheet names species.
std::vector<std::pair<std::string, std::vector<std::size_t>>> ExpectedAnimations(const SheetDescription& sheet) {
    std::vector<std::pair<std::string, std::vector<std::size_t>>> animations;
    if (sheet.framesPerTree > 1) {
        for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
            const FrameDescription& frame = sheet.frames[k];
            if (frame.frame == 0) {
                const std::string species(SpeciesName(frame.cell.style.species));
                animations.push_back({sheet.NamesSpecies() ? species + "_" + frame.treeName : frame.treeName, {}});
            }
            animations.back().second.push_back(k);
        }
        return animations;
    }
    animations.push_back({"trees", {}});
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        animations.front().second.push_back(k);
        if (!sheet.NamesSpecies()) continue;
        const std::string species(SpeciesName(sheet.frames[k].cell.style.species));
        auto found = std::find_if(animations.begin(), animations.end(), [&](const auto& a) { return a.first == species; });
        if (found == animations.end()) found = animations.insert(animations.end(), {species, {}});
        found->second.push_back(k);
    }
    return animations;
}

// A still sheet plays every tree under "trees" at 8 frames a second; swaying
// trees each their own frames, under the tree's name, at the sheet's rate.
constexpr int kSwayFps = 12;

TEST(GodotLoaderTest, Godot3LoadsEveryFrameAsWritten) {
    TempFolder home;
    TempFolder project;
    WriteFile(project.File("project.godot"), "config_version=4\n\n[application]\n\nconfig/name=\"treesheet check\"\n");
    WriteFile(project.File("check.gd"), kCheckScript);
    ASSERT_EQ(mkdir(project.File("sprites").c_str(), 0755), 0);
    // The laid-out sheet (whole frames, margin, spacing, bled alpha) and the
    // cut one (frames of three sizes), each beside its .tres at the root; the
    // cut one again from a .tres in a subfolder naming it by absolute path;
    // and the plain sheet's trees swaying in 5 frames each.
    // Then a sheet of every species, still and swaying in 3 frames; and the
    // laid-out trees swaying in 3 with their normal map, each animation NAME
    // with NAME_normal beside it, cut from the normal map in the same regions.
    const GodotResource resources[] = {
        {"laid_out.tres", "laid_out.png", &testing::kLaidOutSheet, false, 1, false},
        {"cut.tres", "cut.png", &testing::kCutSheet, false, 1, false},
        {"sprites/absolute.tres", "cut.png", &testing::kCutSheet, true, 1, false},
        {"sway.tres", "sway.png", &testing::kPlainSheet, false, 5, false},
        {"species.tres", "species.png", &testing::kLaidOutSheet, false, 1, true},
        {"species_sway.tres", "species_sway.png", &testing::kPlainSheet, false, 3, true},
        {"lit.tres", "lit.png", &testing::kLaidOutSheet, false, 3, false, "lit_n.png"},
    };
    std::string expected;
    int animations = 0;
    int frames = 0;
    for (const GodotResource& r : resources) {
        const std::string image = r.absolute ? project.File(r.sheet) : r.sheet;
        const std::string normalMap = r.normalMap != nullptr ? r.normalMap : "";
        const std::vector<Species> species = r.everySpecies ? testing::EverySpecies() : std::vector<Species>{};
        const FixtureSheet fixture =
            r.frames > 1 ? MakeSwayingFixtureSheet(*r.sheetCase, 41u, r.frames, 4.0, kSwayFps, image, normalMap, species)
                         : MakeFixtureSheet(*r.sheetCase, 41u, image, species);
        const SheetDescription& sheet = fixture.description;
        WriteFile(project.File(r.sheet), fixture.png);
        if (!normalMap.empty()) WriteFile(project.File(normalMap), fixture.normalPng);
        MemoryStream tres;
        // As a run writes it: at the sheet's frame rate.
        ASSERT_TRUE(WriteAtlas(AtlasFormat::kGodot3, sheet, "test", tres).ok());
        WriteFile(project.File(r.tres), std::string(tres.buffer.begin(), tres.buffer.end()));

        // Each animation's frames' pixels, in the order listed, as libpng
        // decodes the sheet (and the normal map, for NAME_normal).
        const testing::DecodedImage decoded = testing::DecodePng(fixture.png);
        const testing::DecodedImage normals =
            normalMap.empty() ? testing::DecodedImage{} : testing::DecodePng(fixture.normalPng);
        const std::size_t cuts = normalMap.empty() ? 1 : 2;
        const auto expectedAnimations = ExpectedAnimations(sheet);
        std::string pixels;
        const std::string pixelFile = r.tres + ".rgba";
        const int count = static_cast<int>(sheet.frames.size());
        ASSERT_EQ(count % r.frames, 0);
        // The species sheets hold more than one kind, each named.
        if (r.everySpecies) {
            EXPECT_GE(expectedAnimations.size(), r.frames > 1 ? 2u : 3u) << r.tres;
        }
        expected += "resource res://" + r.tres + " " + std::to_string(sheet.imageWidth) + " " +
                    std::to_string(sheet.imageHeight) + " " + std::to_string(expectedAnimations.size() * cuts) + " " +
                    project.File(pixelFile) + "\n";
        for (const auto& [name, indices] : expectedAnimations) {
            ASSERT_TRUE(r.frames == 1 || indices.size() == static_cast<std::size_t>(r.frames)) << name;
            for (const testing::DecodedImage* cut : {&decoded, &normals}) {
                if (cut->width == 0) continue;
                expected += "animation " + name + (cut == &normals ? "_normal" : "") + " " +
                            std::to_string(indices.size()) + " " + std::to_string(r.frames > 1 ? kSwayFps : 8) + "\n";
                for (std::size_t k : indices) {
                    const FrameDescription& frame = sheet.frames[k];
                    expected += std::to_string(frame.x) + " " + std::to_string(frame.y) + " " +
                                std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n";
                    for (int y = frame.y; y < frame.y + frame.height; ++y) {
                        for (int x = frame.x; x < frame.x + frame.width; ++x) {
                            const std::uint32_t p = cut->At(x, y);  // 0xAARRGGBB
                            for (int shift : {16, 8, 0, 24}) pixels += static_cast<char>((p >> shift) & 0xFF);
                        }
                    }
                }
                frames += static_cast<int>(indices.size());
            }
        }
        WriteFile(project.File(pixelFile), pixels);
        animations += static_cast<int>(expectedAnimations.size() * cuts);
    }
    WriteFile(project.File("expected.txt"), expected);

    // Opening the project in the editor imports the sheets, as it would for a user.
    const ProcessResult import = RunGodot({"--path", project.Path(), "--editor", "--quit"}, home.Path());
    ASSERT_EQ(import.exitStatus, 0) << import.standardOutput << import.standardError;
    for (const char* sheet : {"laid_out.png", "cut.png", "sway.png", "species.png", "species_sway.png", "lit.png",
                              "lit_n.png"}) {
        struct stat info {};
        ASSERT_EQ(stat(project.File(std::string(sheet) + ".import").c_str(), &info), 0) << sheet << " was not imported";
    }

    const ProcessResult check = RunGodot({"--path", project.Path(), "--script", "check.gd"}, home.Path());
    EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
    const std::size_t summary = check.standardOutput.find("treesheet check: ");
    if (summary != std::string::npos) {
        const std::size_t end = check.standardOutput.find('\n', summary);
        std::printf("godot 3: %s\n", check.standardOutput.substr(summary, end - summary).c_str());
    }
    EXPECT_NE(check.standardOutput.find("treesheet check: " + std::to_string(std::size(resources)) + " resources, " + std::to_string(animations) +
                                        " animations, " + std::to_string(frames) + " frames, 0 failures"),
              std::string::npos)
        << check.standardOutput << check.standardError;
}

// A sheet written as pages (--max-size), its SpriteFrames as the program
// writes them: every tree's animation plays frames cut from its own page, and
// each frame's pixels are those of the same frame in the sheet made without
// pages.
TEST(GodotLoaderTest, Godot3LoadsFramesFromTheirPages) {
    TempFolder home;
    TempFolder project;
    WriteFile(project.File("project.godot"), "config_version=4\n\n[application]\n\nconfig/name=\"treesheet pages\"\n");
    WriteFile(project.File("check.gd"), kCheckScript);
    const std::vector<std::string> sheet = {testing::kExe, "--headless", "--seed", "45", "--frames", "3", "--fps",
                                            "10", "--columns", "3", "--rows", "2", "--cell-size", "40", "--spacing", "2"};
    std::vector<std::string> args = sheet;
    args.insert(args.end(), {"-o", project.File("whole.png"), "--atlas", project.File("whole.json")});
    ProcessResult run = RunProcess(args);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    args = sheet;
    args.insert(args.end(), {"--max-size", "128", "-o", project.File("paged.png"), "--atlas", project.File("paged.json"),
                             "--atlas-format", "godot3", "--atlas", project.File("paged.tres")});
    run = RunProcess(args);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;

    const auto whole = nlohmann::json::parse(testing::ReadFile(project.File("whole.json")));
    const auto paged = nlohmann::json::parse(testing::ReadFile(project.File("paged.json")));
    const testing::DecodedImage image = testing::DecodePng(testing::ReadFile(project.File("whole.png")));
    // A tree of three 40 px frames to a row, three rows to a page: two pages.
    ASSERT_EQ(paged["textures"].size(), 2u);
    std::string expected = "resource res://paged.tres 0 0 6 " + project.File("paged.rgba") + "\n";
    std::string pixels;
    for (const auto& texture : paged["textures"]) {
        std::vector<std::string> trees;
        for (const auto& frame : texture["frames"]) {
            if (frame["animationFrame"] == 0) trees.push_back(frame["tree"]);
        }
        for (const std::string& tree : trees) {
            expected += "animation " + tree + " 3 10\n";
            for (const auto& frame : texture["frames"]) {
                if (frame["tree"] != tree) continue;
                const auto& r = frame["frame"];
                expected += std::to_string(r["x"].get<int>()) + " " + std::to_string(r["y"].get<int>()) + " " +
                            std::to_string(r["w"].get<int>()) + " " + std::to_string(r["h"].get<int>()) + " " +
                            std::to_string(texture["size"]["w"].get<int>()) + " " +
                            std::to_string(texture["size"]["h"].get<int>()) + "\n";
                const auto& w = whole["frames"][frame["filename"].get<std::string>()]["frame"];
                for (int y = w["y"]; y < w["y"].get<int>() + w["h"].get<int>(); ++y) {
                    for (int x = w["x"]; x < w["x"].get<int>() + w["w"].get<int>(); ++x) {
                        const std::uint32_t p = image.At(x, y);  // 0xAARRGGBB
                        for (int shift : {16, 8, 0, 24}) pixels += static_cast<char>((p >> shift) & 0xFF);
                    }
                }
            }
        }
    }
    WriteFile(project.File("paged.rgba"), pixels);
    WriteFile(project.File("expected.txt"), expected);

    const ProcessResult import = RunGodot({"--path", project.Path(), "--editor", "--quit"}, home.Path());
    ASSERT_EQ(import.exitStatus, 0) << import.standardOutput << import.standardError;
    const ProcessResult check = RunGodot({"--path", project.Path(), "--script", "check.gd"}, home.Path());
    EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
    const std::size_t summary = check.standardOutput.find("treesheet check: ");
    if (summary != std::string::npos) {
        const std::size_t end = check.standardOutput.find('\n', summary);
        std::printf("godot 3 pages: %s\n", check.standardOutput.substr(summary, end - summary).c_str());
    }
    EXPECT_NE(check.standardOutput.find("treesheet check: 1 resources, 6 animations, 18 frames, 0 failures"),
              std::string::npos)
        << check.standardOutput << check.standardError;
}

}  // namespace
}  // namespace treesheet
