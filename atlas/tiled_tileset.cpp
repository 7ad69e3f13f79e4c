// Writes the Tiled tilesets. Properties are listed by name, as Tiled itself
// orders them. Tiled's int properties are 32-bit signed, so the seed (up to
// 4294967295) is a string; the cell size is a float.
#include "atlas/tiled_tileset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "atlas/json_writer.h"
#include "atlas/text_writer.h"

namespace treesheet {

namespace {

// The tileset format version the files follow (objectalignment needs 1.4).
constexpr const char* kTiledFormatVersion = "1.8";

Status CannotDescribe(std::string detail) { return {StatusCode::kCannotDescribe, std::move(detail)}; }

// text for an XML attribute value in double quotes.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// One typed property. Tiled names the types alike in both file forms.
struct Property {
    enum class Type { kString, kInt, kFloat, kFile, kBool };
    std::string_view name;
    Type type = Type::kString;
    std::string text;
    std::int64_t integer = 0;
    float real = 0.0f;
};

Property StringProperty(std::string_view name, std::string text) { return {name, Property::Type::kString, std::move(text)}; }
Property IntProperty(std::string_view name, std::int64_t value) { return {name, Property::Type::kInt, {}, value}; }
Property FloatProperty(std::string_view name, float value) { return {name, Property::Type::kFloat, {}, 0, value}; }
// A path Tiled resolves against the tileset's folder, as it does the image.
Property FileProperty(std::string_view name, std::string path) { return {name, Property::Type::kFile, std::move(path)}; }
Property BoolProperty(std::string_view name, bool value) { return {name, Property::Type::kBool, {}, value ? 1 : 0}; }

const char* TypeName(Property::Type type) {
    switch (type) {
        case Property::Type::kInt: return "int";
        case Property::Type::kFloat: return "float";
        case Property::Type::kFile: return "file";
        case Property::Type::kBool: return "bool";
        case Property::Type::kString: break;
    }
    return "string";
}

// Sorted by name.
std::vector<Property> TilesetProperties(const SheetDescription& sheet) {
    // A sheet of picked trees has no one seed: each tile has its recipe.
    // A look other than the default is a property of the tileset.
    std::vector<Property> properties{FloatProperty("cellSize", sheet.settings.cellSize)};
    if (sheet.settings.Style().look != TreeLook::Default) {
        properties.push_back(StringProperty("look", std::string(LookName(sheet.settings.Style().look))));
    }
    if (!sheet.picked) properties.push_back(StringProperty("seed", std::to_string(sheet.seed)));
    // The lighting layers, each laid out as the image.
    if (!sheet.normalMap.empty()) {
        properties.push_back(FileProperty("normalMap", sheet.normalMap));
        properties.push_back(StringProperty("normalConvention", std::string(NormalConventionName(sheet.normalConvention))));
    }
    if (!sheet.shadow.empty()) properties.push_back(FileProperty("shadow", sheet.shadow));
    if (sheet.shadowBaked) properties.push_back(BoolProperty("shadowBaked", true));
    std::stable_sort(properties.begin(), properties.end(),
                     [](const Property& a, const Property& b) { return a.name < b.name; });
    return properties;
}

std::vector<Property> TileProperties(const SheetDescription& sheet, const FrameDescription& frame) {
    std::vector<Property> properties = {
        StringProperty("blobShape", std::string(BlobShapeFor(frame.cell.style.blobShape).name)),
        IntProperty("column", frame.cell.column),
        StringProperty("layout", std::string(LayoutName(frame.cell.style.layout))),
        StringProperty("palette", sheet.PaletteName(frame))};
    // A tree picked from another sheet says where it came from.
    if (!frame.recipe.empty()) properties.push_back(StringProperty("recipe", frame.recipe));
    properties.push_back(IntProperty("row", frame.cell.row));
    properties.push_back(IntProperty("sizeClass", frame.cell.style.sizeClass));
    // A sheet that may hold other species than broadleaf names each tile's.
    if (sheet.NamesSpecies()) properties.push_back(StringProperty("species", std::string(SpeciesName(frame.cell.style.species))));
    // A tree in a state: the tree, its state and its frame in that state,
    // in the properties' order by name.
    if (frame.variant) {
        properties.push_back(IntProperty("tree", frame.tree));
        properties.push_back(StringProperty("variant", std::string(VariantFor(frame.variant->state).name)));
        properties.push_back(IntProperty("variantFrame", frame.variant->frame));
    }
    return properties;
}

// Tiled numbers every square of the grid, blank ones included.
std::size_t TileCount(const SheetDescription& sheet) {
    return static_cast<std::size_t>(sheet.columns) * static_cast<std::size_t>(sheet.rows);
}

// How many frames the animation that starts at each tile plays (0: none
// starts there): a swaying tree's frames from its first; in a sheet of
// variants, a tree's frames in a state of several frames from its first.
std::vector<std::size_t> AnimationStarts(const SheetDescription& sheet) {
    std::vector<std::size_t> starts(sheet.frames.size(), 0);
    if (!sheet.Animated()) return starts;
    for (const TreeFrames& animation : sheet.Animations()) {
        if (animation.end - animation.first > 1) starts[animation.first] = animation.end - animation.first;
    }
    return starts;
}

void XmlProperties(TextWriter& text, const std::vector<Property>& properties, std::string_view indent) {
    text << indent << "<properties>\n";
    for (const Property& p : properties) {
        text << indent << " <property name=\"" << p.name << '"';
        // string is the type Tiled assumes when none is given.
        if (p.type != Property::Type::kString) text << " type=\"" << TypeName(p.type) << '"';
        text << " value=\"";
        switch (p.type) {
            case Property::Type::kString:
            case Property::Type::kFile: text << XmlEscaped(p.text); break;
            case Property::Type::kInt: text << p.integer; break;
            case Property::Type::kFloat: text.Real32(p.real); break;
            case Property::Type::kBool: text << (p.integer != 0 ? "true" : "false"); break;
        }
        text << "\"/>\n";
    }
    text << indent << "</properties>\n";
}

void JsonProperties(JsonWriter& json, const std::vector<Property>& properties) {
    json.BeginArray();
    for (const Property& p : properties) {
        json.BeginObject();
        json.Key("name");
        json.String(p.name);
        json.Key("type");
        json.String(TypeName(p.type));
        json.Key("value");
        switch (p.type) {
            case Property::Type::kString:
            case Property::Type::kFile: json.String(p.text); break;
            case Property::Type::kInt: json.Integer(p.integer); break;
            case Property::Type::kFloat: json.Real32(p.real); break;
            case Property::Type::kBool: json.Bool(p.integer != 0); break;
        }
        json.EndObject();
    }
    json.EndArray();
}

std::int32_t NearestPixel(double value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

Status TiledGridOf(const SheetDescription& sheet, TiledGrid& grid, const GridReader& reader) {
    const std::string what(reader.what);
    if (!sheet.pages.empty()) return CannotDescribe(what + " describes one image: each page has its own");
    if (sheet.frames.empty() || sheet.columns <= 0 || sheet.rows <= 0) {
        return CannotDescribe(what + " needs at least one tile");
    }
    const FrameDescription& first = sheet.frames.front();
    TiledGrid g;
    g.tileWidth = first.width;
    g.tileHeight = first.height;
    g.margin = first.x;
    // One spacing serves both axes; a laid-out sheet says what it is, else
    // it is the gap between the first two frames along either axis.
    if (sheet.layout.regrid) {
        g.spacing = sheet.layout.spacing;
    } else if (sheet.columns > 1 && sheet.frames.size() > 1) {
        g.spacing = sheet.frames[1].x - first.x - first.width;
    } else if (sheet.rows > 1 && sheet.frames.size() > static_cast<std::size_t>(sheet.columns)) {
        g.spacing = sheet.frames[static_cast<std::size_t>(sheet.columns)].y - first.y - first.height;
    }
    const std::string remedy =
        what + " needs frames of one size at a constant pitch, which cells cut by the sheet's edge "
        "or a fractional cell size do not give; add --margin 0 to lay the cells out as whole frames";
    if (first.y != g.margin || g.spacing < 0) return CannotDescribe(remedy);
    const std::int64_t pitchX = std::int64_t{g.tileWidth} + g.spacing;
    const std::int64_t pitchY = std::int64_t{g.tileHeight} + g.spacing;
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        const FrameDescription& frame = sheet.frames[k];
        const auto column = static_cast<std::int64_t>(k % static_cast<std::size_t>(sheet.columns));
        const auto row = static_cast<std::int64_t>(k / static_cast<std::size_t>(sheet.columns));
        if (frame.width != g.tileWidth || frame.height != g.tileHeight || frame.x != g.margin + column * pitchX ||
            frame.y != g.margin + row * pitchY) {
            return CannotDescribe(remedy);
        }
    }
    // Tiled counts the tiles from the image's size and numbers them row by
    // row; a count that differs from the sheet's would renumber them.
    const std::int64_t tiledColumns = (std::int64_t{sheet.imageWidth} - g.margin + g.spacing) / pitchX;
    const std::int64_t tiledRows = (std::int64_t{sheet.imageHeight} - g.margin + g.spacing) / pitchY;
    // Picked trees may leave the last row's end empty: those tiles are blank.
    if (sheet.frames.size() > static_cast<std::size_t>(sheet.columns) * static_cast<std::size_t>(sheet.rows)) {
        return CannotDescribe("a grid tileset holds at most a frame in each cell of its " +
                              std::to_string(sheet.columns) + " x " + std::to_string(sheet.rows) + " grid");
    }
    if (tiledColumns != sheet.columns || tiledRows != sheet.rows) {
        return CannotDescribe("a margin of " + std::to_string(g.margin) +
                              " pixels holds a whole tile and its spacing, so " + std::string(reader.engine) +
                              " would slice tiles out of it; "
                              "use a margin below " + std::to_string(std::min(pitchX, pitchY)));
    }
    // A bottom-aligned tile object is drawn with its bottom-centre at the
    // object's position; the trunk's base lies anchorY of the way down and
    // anchorX across, so moving the tile down by the part below the base and
    // across by its distance from the centre puts the base there. Every tile
    // shares the offset: the first frame's, to the nearest pixel (cells of a
    // fractional size may place a trunk a pixel either way of it).
    g.offsetX = NearestPixel((0.5 - first.anchorX) * first.width);
    g.offsetY = NearestPixel((1.0 - first.anchorY) * first.height);
    grid = g;
    return Status::Ok();
}

Status WriteTiledTilesetXml(const SheetDescription& sheet, OutputStream& out) {
    TiledGrid grid;
    if (Status status = TiledGridOf(sheet, grid); !status) return status;
    if (HoldsControlCharacter(sheet.image)) return CannotDescribe("XML cannot hold the control characters in the image's name");
    if (HoldsControlCharacter(sheet.normalMap) || HoldsControlCharacter(sheet.shadow)) {
        return CannotDescribe("XML cannot hold the control characters in a layer's name");
    }
    TextWriter text(out);
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text << "<tileset version=\"" << kTiledFormatVersion << "\" name=\"" << XmlEscaped(ImageStem(sheet.image))
         << "\" tilewidth=\"" << grid.tileWidth << "\" tileheight=\"" << grid.tileHeight << "\" spacing=\""
         << grid.spacing << "\" margin=\"" << grid.margin << "\" tilecount=\"" << TileCount(sheet)
         << "\" columns=\"" << sheet.columns << "\" objectalignment=\"bottom\">\n";
    text << " <tileoffset x=\"" << grid.offsetX << "\" y=\"" << grid.offsetY << "\"/>\n";
    XmlProperties(text, TilesetProperties(sheet), " ");
    text << " <image source=\"" << XmlEscaped(sheet.image) << "\" width=\"" << sheet.imageWidth << "\" height=\""
         << sheet.imageHeight << "\"/>\n";
    const std::vector<std::size_t> starts = AnimationStarts(sheet);
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        text << " <tile id=\"" << k << "\">\n";
        XmlProperties(text, TileProperties(sheet, sheet.frames[k]), "  ");
        if (starts[k] > 0) {
            // A tile placed on a map plays the tree's frames, which follow it.
            text << "  <animation>\n";
            for (std::size_t f = 0; f < starts[k]; ++f) {
                text << "   <frame tileid=\"" << k + f << "\" duration=\""
                     << sheet.FrameDurationMs() << "\"/>\n";
            }
            text << "  </animation>\n";
        }
        text << " </tile>\n";
    }
    text << "</tileset>\n";
    if (!text.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

Status WriteTiledTilesetJson(const SheetDescription& sheet, OutputStream& out) {
    TiledGrid grid;
    if (Status status = TiledGridOf(sheet, grid); !status) return status;
    JsonWriter json(out);
    json.BeginObject();
    json.Key("type");
    json.String("tileset");
    json.Key("version");
    json.String(kTiledFormatVersion);
    json.Key("name");
    json.String(ImageStem(sheet.image));
    json.Key("tilewidth");
    json.Integer(grid.tileWidth);
    json.Key("tileheight");
    json.Integer(grid.tileHeight);
    json.Key("spacing");
    json.Integer(grid.spacing);
    json.Key("margin");
    json.Integer(grid.margin);
    json.Key("tilecount");
    json.Integer(static_cast<std::int64_t>(TileCount(sheet)));
    json.Key("columns");
    json.Integer(sheet.columns);
    json.Key("objectalignment");
    json.String("bottom");
    json.Key("tileoffset");
    json.BeginObject();
    json.Key("x");
    json.Integer(grid.offsetX);
    json.Key("y");
    json.Integer(grid.offsetY);
    json.EndObject();
    json.Key("properties");
    JsonProperties(json, TilesetProperties(sheet));
    json.Key("image");
    json.String(sheet.image);
    json.Key("imagewidth");
    json.Integer(sheet.imageWidth);
    json.Key("imageheight");
    json.Integer(sheet.imageHeight);
    json.Key("tiles");
    json.BeginArray();
    const std::vector<std::size_t> starts = AnimationStarts(sheet);
    for (std::size_t k = 0; k < sheet.frames.size(); ++k) {
        json.BeginObject();
        json.Key("id");
        json.Integer(static_cast<std::int64_t>(k));
        json.Key("properties");
        JsonProperties(json, TileProperties(sheet, sheet.frames[k]));
        if (starts[k] > 0) {
            json.Key("animation");
            json.BeginArray();
            for (std::size_t f = 0; f < starts[k]; ++f) {
                json.BeginObject();
                json.Key("tileid");
                json.Integer(static_cast<std::int64_t>(k + f));
                json.Key("duration");
                json.Integer(sheet.FrameDurationMs());
                json.EndObject();
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    if (!json.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

}  // namespace treesheet
