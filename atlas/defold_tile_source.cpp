// Writes the tile source in protobuf's text format, the fields in the order
// Defold's editor saves them. Tiles are numbered from 1, row by row over the
// grid Defold slices: (image size + spacing) / (tile + 2 margin + spacing)
// tiles to a row.
#include "atlas/defold_tile_source.h"

#include <string>
#include <string_view>
#include <vector>

#include "atlas/text_writer.h"
#include "atlas/tiled_tileset.h"

namespace treesheet {

namespace {

Status CannotDescribe(std::string detail) { return {StatusCode::kCannotDescribe, std::move(detail)}; }

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Defold's grid: each tile with its margin all round, spacing between the
// margins of neighbours.
struct DefoldGrid {
    std::int64_t tile = 0, margin = 0, spacing = 0, tilesPerRow = 0;
    std::int64_t TileOf(const FrameDescription& frame) const {
        const std::int64_t pitch = tile + 2 * margin + spacing;
        return (frame.y - margin) / pitch * tilesPerRow + (frame.x - margin) / pitch + 1;
    }
};

Status DefoldGridOf(const SheetDescription& sheet, DefoldGrid& grid) {
    TiledGrid tiled;
    if (Status sliced = TiledGridOf(sheet, tiled, {"a Defold tile source", "Defold"}); !sliced) return sliced;
    if (tiled.tileWidth != tiled.tileHeight) return CannotDescribe("a Defold tile source needs square tiles");
    if (tiled.spacing < 2 * tiled.margin) {
        return CannotDescribe("a Defold tile source puts its margin around every tile, so a margin of " +
                              std::to_string(tiled.margin) + " needs a spacing of at least " +
                              std::to_string(2 * tiled.margin) + "; give --spacing " +
                              std::to_string(2 * tiled.margin) + ", or --margin 0");
    }
    grid.tile = tiled.tileWidth;
    grid.margin = tiled.margin;
    grid.spacing = tiled.spacing - 2 * tiled.margin;
    grid.tilesPerRow = (sheet.imageWidth + grid.spacing) / (grid.tile + 2 * grid.margin + grid.spacing);
    return Status::Ok();
}

void WriteAnimation(TextWriter& text, const std::string& id, std::int64_t start, std::int64_t end, bool loops,
                    int fps) {
    text << "animations {\n  id: " << Quoted(id) << "\n  start_tile: " << start << "\n  end_tile: " << end
         << "\n  playback: " << (loops ? "PLAYBACK_LOOP_FORWARD" : "PLAYBACK_NONE") << "\n  fps: "
         << static_cast<std::int32_t>(fps) << "\n  flip_horizontal: 0\n  flip_vertical: 0\n}\n";
}

}  // namespace

Status WriteDefoldTileSource(const SheetDescription& sheet, OutputStream& out) {
    DefoldGrid grid;
    if (Status status = DefoldGridOf(sheet, grid); !status) return status;
    if (sheet.image.empty() || sheet.image.front() != '/') {
        return CannotDescribe("a Defold tile source names its image by its path in the project, such as "
                              "/main/forest.png, not " + Quoted(sheet.image));
    }
    if (HoldsControlCharacter(sheet.image)) {
        return CannotDescribe("a Defold tile source cannot hold the control characters in the image's name");
    }
    // A swaying tree's frames, or a tree's frames in one state, must be
    // tiles in a row, as Defold plays them.
    const std::vector<TreeFrames> trees = sheet.Animations();
    for (const TreeFrames& tree : trees) {
        const std::int64_t start = grid.TileOf(sheet.frames[tree.first]);
        for (std::size_t k = tree.first; k < tree.end; ++k) {
            if (grid.TileOf(sheet.frames[k]) != start + static_cast<std::int64_t>(k - tree.first)) {
                return CannotDescribe("a Defold animation plays tiles in a row, and " + tree.name + "'s are not");
            }
        }
    }
    TextWriter text(out);
    text << "image: " << Quoted(sheet.image) << "\n";
    text << "tile_width: " << grid.tile << "\ntile_height: " << grid.tile << "\n";
    text << "tile_margin: " << grid.margin << "\ntile_spacing: " << grid.spacing << "\n";
    text << "collision: \"\"\nmaterial_tag: \"tile\"\ncollision_groups: \"default\"\n";
    if (trees.empty()) {
        // A still tree is an animation of its one tile, so a sprite shows it by name.
        for (const FrameDescription& frame : sheet.frames) {
            const std::int64_t tile = grid.TileOf(frame);
            WriteAnimation(text, sheet.NamedTree(frame, frame.name), tile, tile, false, sheet.fps);
        }
    }
    for (const TreeFrames& tree : trees) {
        WriteAnimation(text, sheet.NamedTree(sheet.frames[tree.first], tree.name), grid.TileOf(sheet.frames[tree.first]),
                       grid.TileOf(sheet.frames[tree.end - 1]), !tree.once, sheet.fps);
    }
    // As Defold's new tile sources: the texture it builds repeats each tile's
    // edge twice outwards, so filtering never reaches a neighbour. Sprites
    // are drawn as whole squares, as every other engine draws the frames.
    text << "extrude_borders: 2\ninner_padding: 0\nsprite_trim_mode: SPRITE_TRIM_MODE_OFF\n";
    if (!text.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

}  // namespace treesheet
