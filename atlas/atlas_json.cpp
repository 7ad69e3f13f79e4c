// Streams the JSON atlases frame by frame.
#include "atlas/atlas_json.h"

#include <string>
#include <string_view>

#include "atlas/json_writer.h"

namespace treesheet {

namespace {

void Rectangle(JsonWriter& json, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    json.BeginObject();
    json.Key("x");
    json.Integer(x);
    json.Key("y");
    json.Integer(y);
    json.Key("w");
    json.Integer(w);
    json.Key("h");
    json.Integer(h);
    json.EndObject();
}

void Size(JsonWriter& json, std::int32_t w, std::int32_t h) {
    json.BeginObject();
    json.Key("w");
    json.Integer(w);
    json.Key("h");
    json.Integer(h);
    json.EndObject();
}

// The members both forms give a frame, after its name.
void FrameMembers(JsonWriter& json, const SheetDescription& sheet, const FrameDescription& frame) {
    json.Key("frame");
    Rectangle(json, frame.x, frame.y, frame.width, frame.height);
    json.Key("rotated");
    json.Bool(false);
    json.Key("trimmed");
    json.Bool(false);
    json.Key("spriteSourceSize");
    Rectangle(json, 0, 0, frame.width, frame.height);
    json.Key("sourceSize");
    Size(json, frame.width, frame.height);
    // Pixi reads the anchor, Phaser either: the same point under both names.
    for (const char* name : {"pivot", "anchor"}) {
        json.Key(name);
        json.BeginObject();
        json.Key("x");
        json.Real(frame.anchorX);
        json.Key("y");
        json.Real(frame.anchorY);
        json.EndObject();
    }
    json.Key("column");
    json.Integer(frame.cell.column);
    json.Key("row");
    json.Integer(frame.cell.row);
    // A sheet that may hold other species than broadleaf names each frame's;
    // a sheet of broadleaves keeps the fields it always had.
    if (sheet.NamesSpecies()) {
        json.Key("species");
        json.String(SpeciesName(frame.cell.style.species));
    }
    json.Key("sizeClass");
    json.Integer(frame.cell.style.sizeClass);
    json.Key("layout");
    json.String(LayoutName(frame.cell.style.layout));
    json.Key("palette");
    json.String(sheet.PaletteName(frame));
    if (frame.variant) {
        // A tree in a state: its tree, its state, and its frame in the
        // state's animation.
        json.Key("tree");
        json.String(frame.treeName);
        json.Key("variant");
        json.String(VariantFor(frame.variant->state).name);
        json.Key("animationFrame");
        json.Integer(frame.variant->frame);
    } else if (sheet.framesPerTree > 1) {
        json.Key("tree");
        json.String(frame.treeName);
        json.Key("animationFrame");
        json.Integer(frame.frame);
    }
    if (!frame.recipe.empty()) {
        json.Key("recipe");
        json.String(frame.recipe);
    }
    json.Key("blobShape");
    json.String(BlobShapeFor(frame.cell.style.blobShape).name);
}

// The members of meta every form shares; the caller closes the object. A
// sheet of pages names its images in its textures, not here. `app` is the
// program the file says made it (melonJS chooses its parser by it), and
// withImage whether meta names the image.
void MetaMembers(JsonWriter& json, const SheetDescription& sheet, const char* version,
                 std::string_view app = "treesheet", bool withImage = true) {
    const bool paged = !sheet.pages.empty();
    json.Key("app");
    json.String(app);
    json.Key("version");
    json.String(version);
    if (!paged && withImage) {
        json.Key("image");
        json.String(sheet.image);
    }
    // The lighting layers, laid out as the image: the normal map under the
    // name Pixi's lighting add-ons read.
    if (!sheet.normalMap.empty() && !paged) {
        json.Key("normal_map");
        json.String(sheet.normalMap);
    }
    if (!sheet.normalMap.empty()) {
        json.Key("normalConvention");
        json.String(NormalConventionName(sheet.normalConvention));
    }
    if (!sheet.shadow.empty() && !paged) {
        json.Key("shadow");
        json.String(sheet.shadow);
    }
    if (sheet.shadowBaked) {
        json.Key("shadowBaked");
        json.Bool(true);
    }
    json.Key("format");
    json.String("RGBA8888");
    // Straight alpha; with bleeding, transparent pixels carry colour.
    json.Key("premultipliedAlpha");
    json.Bool(false);
    json.Key("alphaBleed");
    json.Bool(sheet.layout.alphaBleed);
    if (!paged) {
        json.Key("size");
        Size(json, sheet.imageWidth, sheet.imageHeight);
    }
    json.Key("scale");
    json.String("1");
    // A sheet of picked trees has no one seed: each frame has its recipe.
    if (!sheet.picked) {
        json.Key("seed");
        json.Unsigned(sheet.seed);
    }
    json.Key("cellSize");
    json.Real32(sheet.settings.cellSize);
    json.Key("style");
    json.BeginObject();
    json.Key("name");
    json.String(sheet.settings.Style().name);
    json.Key("look");
    json.String(LookName(sheet.settings.Style().look));
    if (!sheet.styleFile.empty()) {
        json.Key("file");
        json.String(sheet.styleFile);
        json.Key("hash");
        json.String(sheet.styleHash);
    }
    json.EndObject();
    json.Key("columns");
    json.Integer(sheet.columns);
    json.Key("rows");
    json.Integer(sheet.rows);
    if (sheet.Animated()) {
        json.Key("framesPerTree");
        json.Integer(sheet.framesPerTree);
        json.Key("fps");
        json.Integer(sheet.fps);
    }
    if (paged) {
        json.Key("pages");
        json.Integer(static_cast<std::int64_t>(sheet.pages.size()));
    }
    // One page of several: the others' atlases, which PixiJS loads with it.
    if (!sheet.relatedPacks.empty()) {
        json.Key("related_multi_packs");
        json.BeginArray();
        for (const std::string& pack : sheet.relatedPacks) json.String(pack);
        json.EndArray();
    }
    if (sheet.layout.regrid) {
        json.Key("margin");
        json.Integer(sheet.layout.margin);
        json.Key("spacing");
        json.Integer(sheet.layout.spacing);
        json.Key("extrude");
        json.Integer(sheet.layout.extrude);
    }
}

Status Finished(JsonWriter& json, OutputStream& out) {
    if (!json.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

// A swaying tree's frames, or a tree's frames in one state, in order:
// PixiJS makes an animation of each.
void Animations(JsonWriter& json, const SheetDescription& sheet) {
    if (!sheet.Animated()) return;
    json.Key("animations");
    json.BeginObject();
    for (const TreeFrames& tree : sheet.Animations()) {
        json.Key(tree.name);
        json.BeginArray();
        for (std::size_t k = tree.first; k < tree.end; ++k) json.String(sheet.frames[k].name);
        json.EndArray();
    }
    json.EndObject();
}

// A sheet of pages as Phaser's multi-atlas: a texture per page with its
// image (and normal map, which Phaser loads with it), size and frames listed
// by filename; the animations and meta as the hash form has them.
Status WriteMultiAtlas(const SheetDescription& sheet, const char* version, OutputStream& out) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("textures");
    json.BeginArray();
    for (const PageDescription& page : sheet.pages) {
        json.BeginObject();
        json.Key("image");
        json.String(page.image);
        if (!page.normalMap.empty()) {
            json.Key("normalMap");
            json.String(page.normalMap);
        }
        if (!page.shadow.empty()) {
            json.Key("shadow");
            json.String(page.shadow);
        }
        json.Key("format");
        json.String("RGBA8888");
        json.Key("size");
        Size(json, page.width, page.height);
        json.Key("scale");
        json.Integer(1);
        json.Key("columns");
        json.Integer(page.columns);
        json.Key("rows");
        json.Integer(page.rows);
        json.Key("frames");
        json.BeginArray();
        for (std::size_t k = page.first; k < page.end; ++k) {
            json.BeginObject();
            json.Key("filename");
            json.String(sheet.frames[k].name);
            FrameMembers(json, sheet, sheet.frames[k]);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    Animations(json, sheet);
    json.Key("meta");
    json.BeginObject();
    MetaMembers(json, sheet, version);
    json.EndObject();
    json.EndObject();
    return Finished(json, out);
}

}  // namespace

Status WriteJsonHashAtlas(const SheetDescription& sheet, const char* version, OutputStream& out) {
    if (!sheet.pages.empty()) return WriteMultiAtlas(sheet, version, out);
    JsonWriter json(out);
    json.BeginObject();
    json.Key("frames");
    json.BeginObject();
    for (const FrameDescription& frame : sheet.frames) {
        json.Key(frame.name);
        json.BeginObject();
        FrameMembers(json, sheet, frame);
        json.EndObject();
    }
    json.EndObject();
    Animations(json, sheet);
    json.Key("meta");
    json.BeginObject();
    MetaMembers(json, sheet, version);
    json.EndObject();
    json.EndObject();
    return Finished(json, out);
}

Status WriteMelonJsAtlas(const SheetDescription& sheet, const char* version, OutputStream& out) {
    if (!sheet.pages.empty()) {
        return {StatusCode::kCannotDescribe,
                "melonJS's texture atlas describes one image: one is written for each page"};
    }
    JsonWriter json(out);
    json.BeginObject();
    json.Key("frames");
    json.BeginArray();
    for (const FrameDescription& frame : sheet.frames) {
        json.BeginObject();
        json.Key("filename");
        json.String(frame.name);
        FrameMembers(json, sheet, frame);
        json.EndObject();
    }
    json.EndArray();
    Animations(json, sheet);
    json.Key("meta");
    json.BeginObject();
    // melonJS's own format: read as texture-packer frames, the image given
    // beside the atlas, which melonJS files under "default" (an image named
    // here would be looked for under its name and not found).
    MetaMembers(json, sheet, version, "melonJS", false);
    json.EndObject();
    json.EndObject();
    return Finished(json, out);
}

Status WriteJsonArrayAtlas(const SheetDescription& sheet, const char* version, OutputStream& out,
                           int frameDurationMs) {
    if (!sheet.pages.empty()) {
        return {StatusCode::kCannotDescribe,
                "the JSON array form describes one image; the JSON hash form (json) lists pages"};
    }
    if (frameDurationMs == kSheetFrameDuration) frameDurationMs = sheet.FrameDurationMs();
    JsonWriter json(out);
    json.BeginObject();
    json.Key("frames");
    json.BeginArray();
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        const FrameDescription& frame = sheet.frames[k];
        json.BeginObject();
        json.Key("filename");
        json.String(std::to_string(k));
        FrameMembers(json, sheet, frame);
        json.Key("duration");
        json.Integer(frameDurationMs);
        json.EndObject();
    }
    json.EndArray();
    json.Key("meta");
    json.BeginObject();
    MetaMembers(json, sheet, version);
    json.Key("frameTags");
    json.BeginArray();
    auto tag = [&](const std::string& name, std::size_t from, std::size_t to) {
        json.BeginObject();
        json.Key("name");
        json.String(name);
        json.Key("from");
        json.Integer(static_cast<std::int64_t>(from));
        json.Key("to");
        json.Integer(static_cast<std::int64_t>(to));
        json.Key("direction");
        json.String("forward");
        json.EndObject();
    };
    if (sheet.Animated()) {
        // One tag per swaying tree over its frames; with variants, one per
        // tree and state ("tree_012/fall"), which Phaser makes an animation of.
        for (const TreeFrames& tree : sheet.Animations()) tag(tree.name, tree.first, tree.end - 1);
    } else if (!sheet.frames.empty()) {
        tag("trees", 0, sheet.frames.size() - 1);
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
    return Finished(json, out);
}

}  // namespace treesheet
