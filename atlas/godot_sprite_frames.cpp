// Writes SpriteFrames in Godot's text resource formats: a heading, the sheet
// as the one external resource, an AtlasTexture sub-resource per frame, then
// the resource itself listing the animation's frames in order.
#include "atlas/godot_sprite_frames.h"

#include <vector>

#include <string>
#include <string_view>

#include "atlas/text_writer.h"

namespace treesheet {

namespace {

// text as a quoted Godot string, on one line.
std::string GodotQuoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\t') {
            out += "\\t";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string TexturePath(const std::string& image) {
    return !image.empty() && image.front() == '/' ? image : "res://" + image;
}

Status Precheck(const SheetDescription& sheet, int& frameDurationMs) {
    if (frameDurationMs == kSheetFrameDuration) frameDurationMs = sheet.FrameDurationMs();
    if (frameDurationMs <= 0) return {StatusCode::kCannotDescribe, "a frame must last at least 1 ms"};
    for (const PageDescription& page : sheet.Images()) {
        if (HoldsControlCharacter(page.image)) {
            return {StatusCode::kCannotDescribe,
                    "a Godot resource path cannot hold the control characters in the image's name"};
        }
        if (HoldsControlCharacter(page.normalMap)) {
            return {StatusCode::kCannotDescribe,
                    "a Godot resource path cannot hold the control characters in the normal map's name"};
        }
    }
    return Status::Ok();
}

// Godot's lit sprites take a normal map beside each frame: Godot 3 from the
// animation of the same name with this suffix, in the same SpriteFrames.
constexpr std::string_view kNormalSuffix = "_normal";

// Godot 3.2 pairs an animation with its NAME_normal only when the animation
// is added or renamed, never when it is loaded from a resource, so a lit
// SpriteFrames loaded as written draws no normal map at all. This script,
// built into the resource, renames each lit animation away and back as the
// resource loads (the script is set after the animations), which pairs them;
// where the engine pairs them itself it changes nothing. A tool script, so
// the editor's preview is lit too.
constexpr std::string_view kGodot3PairingScript =
    "tool\n"
    "extends SpriteFrames\n"
    "\n"
    "# Pairs each animation with its NAME_normal, which Godot 3.2 does only\n"
    "# for animations added or renamed, not for those loaded.\n"
    "func _init():\n"
    "\tfor name in get_animation_names():\n"
    "\t\tif has_animation(name + \"_normal\") and not has_animation(name + \" \"):\n"
    "\t\t\trename_animation(name, name + \" \")\n"
    "\t\t\trename_animation(name + \" \", name)\n";

Status Finished(TextWriter& text, OutputStream& out) {
    if (!text.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

// Frames a second: the sheet's own rate when the duration is the one it
// gives (1000 / 12 ms is no whole number), else what the duration makes.
double Speed(const SheetDescription& sheet, int frameDurationMs) {
    if (frameDurationMs == sheet.FrameDurationMs()) return sheet.fps;
    return 1000.0 / frameDurationMs;
}

// Godot 4 names a sub-resource by its type and a suffix unique in the file;
// the frame's index in base 36, at least 5 digits, as Godot's own suffixes run.
std::string Godot4SubId(std::size_t index) {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    do {
        suffix.insert(suffix.begin(), kDigits[index % 36]);
        index /= 36;
    } while (index > 0);
    if (suffix.size() < 5) suffix.insert(0, 5 - suffix.size(), '0');
    return "AtlasTexture_" + suffix;
}

constexpr std::string_view kGodot4TextureId = "1_sheet";
constexpr std::string_view kGodot4NormalMapId = "2_normal_map";
// The sheet and its normal map as one texture, which the frames cut.
constexpr std::string_view kGodot4CanvasTextureId = "CanvasTexture_lit";

// A sheet of pages numbers each page's resources: the images first, then
// the normal maps, each id unique in the file.
struct Godot4Ids {
    std::string texture, normalMap, canvas;
};
Godot4Ids Godot4IdsOf(const SheetDescription& sheet, std::size_t page) {
    if (sheet.pages.empty()) {
        return {std::string(kGodot4TextureId), std::string(kGodot4NormalMapId), std::string(kGodot4CanvasTextureId)};
    }
    const std::string k = std::to_string(page);
    return {std::to_string(page + 1) + "_page_" + k, std::to_string(sheet.pages.size() + page + 1) + "_normal_map_" + k,
            std::string(kGodot4CanvasTextureId) + "_" + k};
}

// An animation: its name and the frames it plays, by index in the sheet's list.
struct Animation {
    std::string name;
    std::vector<std::size_t> frames;
    bool once = false;  // played once (a hit, a fall), not looped
};

// The animations: every tree of a still sheet under "trees" (any tree by
// frame index), or each swaying tree's own frames under its name, or in a
// sheet of variants each tree's frames in each state (a hit and a fall
// played once, every other looping).
// A sheet that may hold other species than broadleaf names them: a still
// sheet has an animation of each species' trees beside "trees", a swaying
// tree's animation has its species in front of its name.
std::vector<Animation> AnimationsOf(const SheetDescription& sheet) {
    std::vector<Animation> animations;
    if (!sheet.Animated()) {
        Animation all{"trees", {}};
        for (std::size_t k = 0; k < sheet.frames.size(); ++k) all.frames.push_back(k);
        animations.push_back(std::move(all));
        if (!sheet.NamesSpecies()) return animations;
        for (const SpeciesEntry& entry : SpeciesTable()) {
            Animation kind{std::string(entry.name), {}};
            for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
                if (sheet.frames[k].cell.style.species == entry.species) kind.frames.push_back(k);
            }
            if (!kind.frames.empty()) animations.push_back(std::move(kind));
        }
        return animations;
    }
    // With variants, a tree's frames in each state ("tree_012/fall").
    for (const TreeFrames& tree : sheet.Animations()) {
        Animation animation{sheet.NamedTree(sheet.frames[tree.first], tree.name), {}, tree.once};
        for (std::size_t k = tree.first; k < tree.end; ++k) animation.frames.push_back(k);
        animations.push_back(std::move(animation));
    }
    return animations;
}

}  // namespace

Status WriteGodot4SpriteFrames(const SheetDescription& sheet, OutputStream& out, int frameDurationMs) {
    if (Status status = Precheck(sheet, frameDurationMs); !status) return status;
    TextWriter text(out);
    // Every resource loaded, each page's image (and its normal map and their
    // CanvasTexture) and each sub-resource, plus the file's own.
    const bool lit = !sheet.normalMap.empty();
    const std::vector<PageDescription> pages = sheet.Images();
    text << "[gd_resource type=\"SpriteFrames\" load_steps=" << sheet.frames.size() + pages.size() * (lit ? 3 : 1) + 1
         << " format=3]\n\n";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        text << "[ext_resource type=\"Texture2D\" path=" << GodotQuoted(TexturePath(pages[p].image)) << " id=\""
             << Godot4IdsOf(sheet, p).texture << "\"]\n";
    }
    if (lit) {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            text << "[ext_resource type=\"Texture2D\" path=" << GodotQuoted(TexturePath(pages[p].normalMap))
                 << " id=\"" << Godot4IdsOf(sheet, p).normalMap << "\"]\n";
        }
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const Godot4Ids ids = Godot4IdsOf(sheet, p);
            text << "\n[sub_resource type=\"CanvasTexture\" id=\"" << ids.canvas << "\"]\n";
            text << "diffuse_texture = ExtResource(\"" << ids.texture << "\")\n";
            text << "normal_texture = ExtResource(\"" << ids.normalMap << "\")\n";
        }
    }
    text << "\n";
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        const FrameDescription& frame = sheet.frames[k];
        const Godot4Ids ids = Godot4IdsOf(sheet, static_cast<std::size_t>(frame.page));
        text << "[sub_resource type=\"AtlasTexture\" id=\"" << Godot4SubId(k) << "\"]\n";
        text << "atlas = " << (lit ? "SubResource(\"" + ids.canvas + "\")" : "ExtResource(\"" + ids.texture + "\")")
             << "\n";
        text << "region = Rect2(" << frame.x << ", " << frame.y << ", " << frame.width << ", " << frame.height
             << ")\n";
        // Filtering never samples the neighbouring frame.
        text << "filter_clip = true\n\n";
    }
    text << "[resource]\nanimations = [";
    bool firstAnimation = true;
    for (const Animation& animation : AnimationsOf(sheet)) {
        text << (firstAnimation ? "{\n" : ", {\n") << "\"frames\": [";
        firstAnimation = false;
        bool firstFrame = true;
        for (std::size_t k : animation.frames) {
            text << (firstFrame ? "{\n" : ", {\n") << "\"duration\": 1.0,\n\"texture\": SubResource(\""
                 << Godot4SubId(k) << "\")\n}";
            firstFrame = false;
        }
        text << "],\n\"loop\": " << (animation.once ? "false" : "true") << ",\n\"name\": &" << GodotQuoted(animation.name) << ",\n\"speed\": ";
        text.Real(Speed(sheet, frameDurationMs));
        text << "\n}";
    }
    text << "]\n";
    // A look other than the default is kept as the resource's metadata.
    if (sheet.settings.Style().look != TreeLook::Default) {
        text << "metadata/look = " << GodotQuoted(LookName(sheet.settings.Style().look)) << "\n";
    }
    return Finished(text, out);
}

Status WriteGodot3SpriteFrames(const SheetDescription& sheet, OutputStream& out, int frameDurationMs) {
    if (Status status = Precheck(sheet, frameDurationMs); !status) return status;
    TextWriter text(out);
    // With a normal map, every frame twice: cut from its image (sub-resources
    // 1 .. n), then from its normal map (n + 1 .. 2n), played by each
    // animation NAME and its NAME_normal; then the script that pairs them
    // (2n + 1).
    const bool lit = !sheet.normalMap.empty();
    const std::size_t count = sheet.frames.size();
    const std::vector<PageDescription> pages = sheet.Images();
    const std::size_t images = pages.size();
    text << "[gd_resource type=\"SpriteFrames\" load_steps=" << (lit ? 2 * (count + images) + 1 : count + images) + 1
         << " format=2]\n\n";
    // External and sub-resources number separately; each from 1: the pages'
    // images 1 .. p, then their normal maps p + 1 .. 2p.
    for (std::size_t p = 0; p < images; ++p) {
        text << "[ext_resource path=" << GodotQuoted(TexturePath(pages[p].image)) << " type=\"Texture\" id=" << p + 1
             << "]\n";
    }
    for (std::size_t p = 0; lit && p < images; ++p) {
        text << "[ext_resource path=" << GodotQuoted(TexturePath(pages[p].normalMap)) << " type=\"Texture\" id="
             << images + p + 1 << "]\n";
    }
    text << "\n";
    for (std::size_t k = 0; k < (lit ? 2 * count : count); ++k) {
        const FrameDescription& frame = sheet.frames[k % count];
        const auto page = static_cast<std::size_t>(frame.page);
        text << "[sub_resource type=\"AtlasTexture\" id=" << k + 1 << "]\n";
        text << "atlas = ExtResource( " << (k < count ? page + 1 : images + page + 1) << " )\n";
        text << "region = Rect2( " << frame.x << ", " << frame.y << ", " << frame.width << ", " << frame.height
             << " )\n";
        text << "filter_clip = true\n\n";
    }
    if (lit) {
        text << "[sub_resource type=\"GDScript\" id=" << 2 * count + 1 << "]\n";
        text << "script/source = " << GodotQuoted(kGodot3PairingScript) << "\n\n";
    }
    text << "[resource]\nanimations = [ ";
    bool firstAnimation = true;
    for (const Animation& animation : AnimationsOf(sheet)) {
        for (const bool normal : {false, true}) {
            if (normal && !lit) continue;
            text << (firstAnimation ? "{\n" : ", {\n") << "\"frames\": [ ";
            firstAnimation = false;
            bool firstFrame = true;
            for (const std::size_t k : animation.frames) {
                text << (firstFrame ? "" : ", ") << "SubResource( " << (normal ? k + count : k) + 1 << " )";
                firstFrame = false;
            }
            const std::string name = animation.name + (normal ? std::string(kNormalSuffix) : "");
            text << " ],\n\"loop\": " << (animation.once ? "false" : "true") << ",\n\"name\": " << GodotQuoted(name) << ",\n\"speed\": ";
            text.Real(Speed(sheet, frameDurationMs));
            text << "\n}";
        }
    }
    text << " ]\n";
    if (sheet.settings.Style().look != TreeLook::Default) {
        text << "__meta__ = {\n\"look\": " << GodotQuoted(LookName(sheet.settings.Style().look)) << "\n}\n";
    }
    // Set last, once the animations are there to pair.
    if (lit) text << "script = SubResource( " << 2 * count + 1 << " )\n";
    return Finished(text, out);
}

}  // namespace treesheet
