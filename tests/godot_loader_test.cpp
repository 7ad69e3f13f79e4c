// Our Godot 3 SpriteFrames loaded by Godot 3.2 itself, headless: the editor
// imports the sheets as a project opened in it would, then a script loads
// each .tres as written and checks its animations (one of every tree of a
// still sheet, one per tree of swaying trees, named for their species on a
// sheet of many species, and with a normal map each one's NAME_normal),
// every frame's AtlasTexture against the frames we describe, its pixels
// against the sheet (or the normal map) as libpng decodes it. Then Godot 3
// draws, with its GLES2 renderer on Mesa under a private Xvfb: the Godot 3
// page's code places a tree on its trunk's base at several cell sizes, and
// the page's lit sheet lights every tree from the side of its light.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "atlas/atlas_formats.h"
#include "tests/sheet_fixture.h"
#include "tests/test_support.h"
#include "tests/xvfb_server.h"

namespace treesheet {
namespace {

using testing::DecodedImage;
using testing::FixtureSheet;
using testing::MakeFixtureSheet;
using testing::MakeSwayingFixtureSheet;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

// Godot 3 started with args: headless (godot3-server) without a display,
// else the renderer (godot3) on display.
testing::ChildProcess StartGodot(std::vector<std::string> args, const std::string& home,
                                 const std::string& display = "") {
    const std::string program = display.empty() ? TREESHEET_GODOT3 : TREESHEET_GODOT3_RENDERER;
    if (program.empty() || program.find("NOTFOUND") != std::string::npos) {
        ADD_FAILURE() << (display.empty() ? "godot3-server" : "godot3") << " is not installed: run scripts/install-deps.sh";
        args = {"/bin/false"};
    } else {
        args.insert(args.begin(), program);
        // GLES2 draws a sprite at 1x with its texture's own colours; GLES3 one step darker.
        if (!display.empty()) args.insert(args.begin() + 1, {"--audio-driver", "Dummy", "--video-driver", "GLES2"});
    }
    // The editor keeps its settings and caches under the home folder.
    return testing::StartProcess(args, [home, display] {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    });
}

ProcessResult RunGodot(std::vector<std::string> args, const std::string& home) {
    return StartGodot(std::move(args), home).Wait();
}

// Reads expected.txt: per resource a line "resource <path> <sheet width>
// <sheet height> <animation count> <pixel file>", then per animation a line
// "animation <name> <frame count> <speed>" (and "once" after it for an
// animation played once) and a line "x y w h" per frame, or "x y w h W H"
// for a frame on a page of W x H pixels.
// The resource must hold exactly those animations, each looping (or not) at that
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
	var loops = fields.size() < 5 or fields[4] != "once"
	if frames.get_animation_speed(name) != float(fields[3]) or frames.get_animation_loop(name) != loops:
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

// A sheet of variants: an animation of each tree in each state, named as
// the JSON hash names it ("tree_001/fall"), the hit and the fall played
// once, each frame its square of the sheet.
TEST(GodotLoaderTest, Godot3LoadsEachVariantsAnimation) {
    TempFolder home;
    TempFolder project;
    WriteFile(project.File("project.godot"), "config_version=4\n\n[application]\n\nconfig/name=\"treesheet variants\"\n");
    WriteFile(project.File("check.gd"), kCheckScript);
    const ProcessResult run = RunProcess({testing::kExe, "--headless", "--seed", "45", "--variants", "winter,hit,fall",
                                          "--fps", "10", "--columns", "2", "--rows", "1", "--cell-size", "40",
                                          "--spacing", "2", "-o", project.File("v.png"), "--atlas",
                                          project.File("v.json"), "--atlas-format", "godot3", "--atlas",
                                          project.File("v.tres")});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const auto atlas = nlohmann::json::parse(testing::ReadFile(project.File("v.json")));
    const testing::DecodedImage image = testing::DecodePng(testing::ReadFile(project.File("v.png")));
    ASSERT_EQ(atlas["animations"].size(), 6u);
    std::string expected = "resource res://v.tres " + std::to_string(image.width) + " " + std::to_string(image.height) +
                           " 6 " + project.File("v.rgba") + "\n";
    std::string pixels;
    for (const auto& [name, frames] : atlas["animations"].items()) {
        const bool once = name.ends_with("/hit") || name.ends_with("/fall");
        expected += "animation " + name + " " + std::to_string(frames.size()) + " 10" + (once ? " once" : "") + "\n";
        for (const auto& frameName : frames) {
            const auto& r = atlas["frames"][frameName.get<std::string>()]["frame"];
            const int x0 = r["x"], y0 = r["y"], w = r["w"], h = r["h"];
            expected += std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(w) + " " +
                        std::to_string(h) + "\n";
            for (int y = y0; y < y0 + h; ++y) {
                for (int x = x0; x < x0 + w; ++x) {
                    const std::uint32_t p = image.At(x, y);  // 0xAARRGGBB
                    for (int shift : {16, 8, 0, 24}) pixels += static_cast<char>((p >> shift) & 0xFF);
                }
            }
        }
    }
    WriteFile(project.File("v.rgba"), pixels);
    WriteFile(project.File("expected.txt"), expected);

    const ProcessResult import = RunGodot({"--path", project.Path(), "--editor", "--quit"}, home.Path());
    ASSERT_EQ(import.exitStatus, 0) << import.standardOutput << import.standardError;
    const ProcessResult check = RunGodot({"--path", project.Path(), "--script", "check.gd"}, home.Path());
    EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
    EXPECT_NE(check.standardOutput.find("treesheet check: 1 resources, 6 animations, 22 frames, 0 failures"),
              std::string::npos)
        << check.standardOutput << check.standardError;
}

// A Godot 3 project of the docs' page in a fresh folder: the page's command
// run in it (with extra words), its texture filter turned off as the page
// says (the Import dock's setting, written where the editor keeps it, before
// it imports), and a folder the editor leaves alone for the pictures.
struct GodotProject {
    TempFolder home;
    TempFolder folder;
    testing::ChildProcess* running = nullptr;
};

void MakeProject(GodotProject& project, const std::string& command, const std::string& extra) {
    WriteFile(project.folder.File("project.godot"),
              "config_version=4\n\n[application]\n\nconfig/name=\"treesheet page\"\n");
    const ProcessResult made = testing::RunDocCommand(command, project.folder.Path(), extra);
    ASSERT_EQ(made.exitStatus, 0) << command << made.standardError;
    for (const char* image : {"forest.png", "forest_n.png"}) {
        struct stat info {};
        if (stat(project.folder.File(image).c_str(), &info) != 0) continue;
        WriteFile(project.folder.File(std::string(image) + ".import"),
                  "[remap]\n\nimporter=\"texture\"\ntype=\"StreamTexture\"\n\n[deps]\n\nsource_file=\"res://" +
                      std::string(image) + "\"\n\n[params]\n\nflags/filter=false\n");
    }
    ASSERT_EQ(mkdir(project.folder.File("shots").c_str(), 0755), 0);
    WriteFile(project.folder.File("shots/.gdignore"), "");
}

// Imports every project, then runs script in each on display, all at once:
// Godot spends most of its time starting.
void ImportAndRun(std::vector<GodotProject>& projects, const std::string& script, const std::string& display,
                  const std::string& resolution) {
    std::vector<testing::ChildProcess> imports;
    for (GodotProject& p : projects) {
        WriteFile(p.folder.File("check.gd"), script);
        imports.push_back(StartGodot({"--path", p.folder.Path(), "--editor", "--quit"}, p.home.Path()));
    }
    for (testing::ChildProcess& import : imports) {
        const ProcessResult done = import.Wait();
        ASSERT_EQ(done.exitStatus, 0) << done.standardOutput << done.standardError;
    }
    std::vector<testing::ChildProcess> runs;
    for (GodotProject& p : projects) {
        runs.push_back(StartGodot({"--path", p.folder.Path(), "--resolution", resolution, "--script", "check.gd"},
                                  p.home.Path(), display));
    }
    for (testing::ChildProcess& run : runs) {
        const ProcessResult done = run.Wait();
        EXPECT_EQ(done.exitStatus, 0) << done.standardOutput << done.standardError;
        EXPECT_EQ(done.standardOutput.find("SCRIPT ERROR"), std::string::npos) << done.standardOutput;
        EXPECT_EQ(done.standardError.find("SCRIPT ERROR"), std::string::npos) << done.standardError;
    }
}

// Draws the node the page's script makes, the script as res://tree.gd, at
// (100, 100) on black, and saves what the window shows as shots/tree.png.
constexpr const char* kPlaceScript = R"(extends SceneTree

var waited = 0

func _init():
	VisualServer.set_default_clear_color(Color(0, 0, 0))
	var tree = AnimatedSprite.new()
	tree.set_script(load("res://tree.gd"))
	tree.position = Vector2(100, 100)
	root.add_child(tree)

func _idle(_delta):
	waited += 1
	if waited == 3:
		var picture = root.get_texture().get_data()
		picture.flip_y()
		picture.save_png("res://shots/tree.png")
		quit()
	return false
)";

// The page's Godot 3 code, as written, places tree_012 with its trunk's
// base on the node's position: the window shows the PNG's frame there pixel
// for pixel, at cell sizes whose anchors are whole pixels (16, 64) and end
// in a half (33: the frame lands on the pixel below).
TEST(Godot3DrawsTest, ThePagesScriptStandsTheTreeOnItsBase) {
    const std::string page = testing::DocSection(testing::DocPage("engines/godot.md"), "## Godot 3");
    const std::vector<std::string> commands = testing::CodeBlocks(page, "sh");
    const std::vector<std::string> scripts = testing::CodeBlocks(page, "gdscript");
    ASSERT_GE(commands.size(), 1u);
    ASSERT_GE(scripts.size(), 1u);
    const std::string cellLine = "const CELL = 64.0";
    ASSERT_NE(scripts[0].find(cellLine), std::string::npos) << scripts[0];
    testing::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";

    const std::vector<int> cells = {16, 33, 64};
    std::vector<GodotProject> projects(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::string cell = std::to_string(cells[k]);
        MakeProject(projects[k], commands[0], "--cell-size " + cell + " --atlas forest.json");
        if (HasFatalFailure()) return;
        std::string script = scripts[0];
        script.replace(script.find(cellLine), cellLine.size(), "const CELL = " + cell + ".0");
        WriteFile(projects[k].folder.File("tree.gd"), script);
    }
    ImportAndRun(projects, kPlaceScript, xvfb.Display(), "200x200");
    for (std::size_t k = 0; k < cells.size(); ++k) {
        SCOPED_TRACE("cell size " + std::to_string(cells[k]));
        const TempFolder& folder = projects[k].folder;
        const auto atlas = nlohmann::json::parse(testing::ReadFile(folder.File("forest.json")));
        const auto& frame = atlas["frames"]["tree_012"];
        const testing::FrameRect rect{frame["frame"]["x"], frame["frame"]["y"], frame["frame"]["w"],
                                      frame["frame"]["h"]};
        const DecodedImage shown = testing::DecodePng(testing::ReadFile(folder.File("shots/tree.png")));
        ASSERT_EQ(shown.width, 200);
        EXPECT_EQ(testing::FewestDifferingNear(shown, testing::DecodePng(testing::ReadFile(folder.File("forest.png"))),
                                               rect, 100 - frame["anchor"]["x"].get<double>() * rect.width,
                                               100 - frame["anchor"]["y"].get<double>() * rect.height, 0xFF000000u),
                  0);
    }
}

// Every frame of every animation but the _normal ones, each an AnimatedSprite
// of its own on a grid, drawn as it is and then darkened by a CanvasModulate
// and lit by one Light2D far to their left, right, top and bottom (so far
// that the light's direction barely changes across the grid). Each picture
// goes to shots/NAME.png and where each frame was drawn (its place, then
// its region of the sheet) to shots/placed.txt.
constexpr const char* kLightScript = R"(extends SceneTree

const GAP = 4
const WIDTH = 640
const AWAY = 4000
var shots = ["plain", "left", "right", "above", "below"]
var towards = {"left": Vector2(-1, 0), "right": Vector2(1, 0), "above": Vector2(0, -1), "below": Vector2(0, 1)}
var shot = 0
var waited = 0
var middle
var light

func _init():
	VisualServer.set_default_clear_color(Color(0, 0, 0))
	var frames = load("res://forest.tres")
	var placed = File.new()
	placed.open("res://shots/placed.txt", File.WRITE)
	var x = GAP
	var y = GAP
	var row = 0
	for name in frames.get_animation_names():
		if name.ends_with("_normal"):
			continue
		for k in range(frames.get_frame_count(name)):
			var texture = frames.get_frame(name, k)
			if x + texture.region.size.x + GAP > WIDTH:
				x = GAP
				y += row + GAP
				row = 0
			var sprite = AnimatedSprite.new()
			sprite.frames = frames
			sprite.animation = name
			sprite.frame = k
			sprite.centered = false
			sprite.position = Vector2(x, y)
			root.add_child(sprite)
			var r = texture.region
			placed.store_line("%d %d %d %d %d %d" % [x, y, r.position.x, r.position.y, r.size.x, r.size.y])
			x += r.size.x + GAP
			row = max(row, r.size.y)
	placed.close()
	middle = Vector2(WIDTH / 2, (y + row) / 2)

func lit():
	var dark = CanvasModulate.new()
	dark.color = Color(0.25, 0.25, 0.25)
	root.add_child(dark)
	var white = Image.new()
	white.create(8, 8, false, Image.FORMAT_RGBA8)
	white.fill(Color(1, 1, 1))
	var texture = ImageTexture.new()
	texture.create_from_image(white)
	light = Light2D.new()
	light.texture = texture
	light.texture_scale = 3 * AWAY / 8
	light.range_height = AWAY / 4
	root.add_child(light)

func _idle(_delta):
	waited += 1
	if waited < 3:
		return false
	waited = 0
	var picture = root.get_texture().get_data()
	picture.flip_y()
	picture.save_png("res://shots/%s.png" % shots[shot])
	shot += 1
	if shot == shots.size():
		quit()
		return false
	if light == null:
		lit()
	light.position = middle + towards[shots[shot]] * AWAY
	return false
)";

// The brightness (r + g + b) of a pixel.
int Brightness(std::uint32_t p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

// The page's lit command as written, Godot 3 drawing what a user gets: each
// frame drawn unlit is its PNG frame pixel for pixel; lit by a light far to
// its left, right, top or bottom, the half of the tree facing the light
// gains more light than the other half (the lit picture over the unlit one,
// pixel by pixel, so that the trees' own colours, bright leaves over a dark
// trunk, do not count). A normal map Godot 3 ignored would light both halves
// alike; one with its green the wrong way would light the top from below.
TEST(Godot3DrawsTest, EveryTreeIsLitFromTheSideOfItsLight) {
    const std::string page = testing::DocSection(testing::DocPage("engines/godot.md"), "### Lit by a Light2D");
    const std::vector<std::string> commands = testing::CodeBlocks(page, "sh");
    ASSERT_EQ(commands.size(), 1u);
    testing::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
    struct Case {
        const char* label;
        const char* extra;
    };
    const Case cases[] = {
        {"default look", "--seed 31 --cell-size 48"},
        {"pixel look, swaying", "--seed 8 --cell-size 32 --look pixel --frames 3"},
    };
    std::vector<GodotProject> projects(std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        MakeProject(projects[k], commands[0], cases[k].extra);
        if (HasFatalFailure()) return;
    }
    ImportAndRun(projects, kLightScript, xvfb.Display(), "640x480");

    struct Side {
        const char* light;
        bool horizontal;  // compares the left and right halves, else the top and bottom
        bool first;       // the left or top half faces the light
    };
    const Side sides[] = {{"left", true, true}, {"right", true, false}, {"above", false, true}, {"below", false, false}};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].label);
        const TempFolder& folder = projects[c].folder;
        const DecodedImage sheet = testing::DecodePng(testing::ReadFile(folder.File("forest.png")));
        const DecodedImage plain = testing::DecodePng(testing::ReadFile(folder.File("shots/plain.png")));
        ASSERT_GT(plain.width, 0);
        std::vector<std::array<int, 6>> placed;
        std::istringstream lines(testing::ReadFile(folder.File("shots/placed.txt")));
        for (std::array<int, 6> p{}; lines >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5];) placed.push_back(p);
        ASSERT_EQ(placed.size(), std::size_t{32} * (c == 0 ? 1 : 3));
        std::vector<DecodedImage> lit;
        for (const Side& side : sides) {
            lit.push_back(testing::DecodePng(testing::ReadFile(folder.File(std::string("shots/") + side.light + ".png"))));
            ASSERT_EQ(lit.back().width, plain.width) << side.light;
        }
        double worst = 1e9;
        for (const auto& [x, y, sx, sy, w, h] : placed) {
            SCOPED_TRACE("the frame drawn at " + std::to_string(x) + ", " + std::to_string(y));
            // Drawn unlit, the frame as the PNG has it (a translucent pixel,
            // a contact shadow's, blended over the black behind it, to a
            // step of rounding); its opaque pixels' box, split at its middle.
            int x0 = w, x1 = 0, y0 = h, y1 = 0, unlike = 0;
            for (int v = 0; v < h; ++v) {
                for (int u = 0; u < w; ++u) {
                    const std::uint32_t colour = sheet.At(sx + u, sy + v);
                    const std::uint32_t drawn = plain.At(x + u, y + v);
                    const std::uint32_t alpha = colour >> 24;
                    if (alpha == 0 || alpha == 0xFF) {
                        if (drawn != (alpha == 0 ? 0xFF000000u : colour)) ++unlike;
                    } else {
                        for (int shift : {16, 8, 0}) {
                            const int want = static_cast<int>((colour >> shift & 0xFFu) * alpha / 255u);
                            if (std::abs(static_cast<int>(drawn >> shift & 0xFFu) - want) > 2) {
                                ++unlike;
                                break;
                            }
                        }
                    }
                    if (alpha != 0xFF) continue;
                    x0 = std::min(x0, u), x1 = std::max(x1, u + 1), y0 = std::min(y0, v), y1 = std::max(y1, v + 1);
                }
            }
            EXPECT_EQ(unlike, 0) << "pixels differ from the PNG's, drawn unlit";
            for (std::size_t s = 0; s < std::size(sides); ++s) {
                const Side& side = sides[s];
                double gain[2] = {0, 0};
                int counted[2] = {0, 0};
                for (int v = 0; v < h; ++v) {
                    for (int u = 0; u < w; ++u) {
                        const std::uint32_t unlit = plain.At(x + u, y + v);
                        // Too dark a colour says little of the light on it.
                        if (sheet.At(sx + u, sy + v) >> 24 == 0 || Brightness(unlit) < 60) continue;
                        const int half = side.horizontal ? (2 * u + 1 < x0 + x1 ? 0 : 1) : (2 * v + 1 < y0 + y1 ? 0 : 1);
                        gain[half] += static_cast<double>(Brightness(lit[s].At(x + u, y + v))) / Brightness(unlit);
                        counted[half] += 1;
                    }
                }
                ASSERT_GT(counted[0] * counted[1], 0) << side.light;
                const double facing = gain[side.first ? 0 : 1] / counted[side.first ? 0 : 1];
                const double away = gain[side.first ? 1 : 0] / counted[side.first ? 1 : 0];
                EXPECT_GT(facing, away * 1.05) << "lit from " << side.light << ": the half facing the light gains "
                                               << facing << ", the other " << away;
                worst = std::min(worst, facing / away);
            }
        }
        std::printf("godot 3 lights, %s: %zu frames from 4 sides, the lit half at least %.2fx the other's gain\n",
                    cases[c].label, placed.size(), worst);
    }
}

}  // namespace
}  // namespace treesheet
