// Writes KAPLAY's sprite atlas from the sheet's description.
#include "atlas/kaplay_atlas.h"

#include <algorithm>
#include <cmath>

#include "atlas/json_writer.h"

namespace treesheet {

// Turns a sheet's description into one JSON object keyed by sprite name, streamed through
// JsonWriter as it is built. A sheet that is not animated gives a sprite for each frame; otherwise
// the runs from Animations() are first gathered into one range of frames per tree, and each range
// becomes a sprite with its area, frame rectangles, animations and anchor. Anchors are converted
// from fractions of a frame, 0 to 1 from its top-left corner, to a scale of -1 to 1 with 0 at the
// middle.
double KaplayAnchor(double fraction, std::int32_t size) {
    double pixels = fraction * size;
    const double twice = 2.0 * pixels;
    // An anchor on half a pixel moves an eighth of a pixel left or up. Fraction 0.5 of 65 pixels
    // is 32.5, whose double, 65, is odd, so 32.375 is used; of 64 it is 32, whose double is even,
    // and stays. The tolerance absorbs rounding in the product.
    if (std::abs(twice - std::round(twice)) < 1e-9 && std::lround(twice) % 2 != 0) pixels -= 1.0 / 8.0;
    return 2.0 * pixels / size - 1.0;
}

namespace {

void Anchor(JsonWriter& json, const FrameDescription& frame) {
    json.Key("anchor");
    json.BeginArray();
    json.Real(KaplayAnchor(frame.anchorX, frame.width));
    json.Real(KaplayAnchor(frame.anchorY, frame.height));
    json.EndArray();
}

void Area(JsonWriter& json, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    json.Key("x");
    json.Integer(x);
    json.Key("y");
    json.Integer(y);
    json.Key("width");
    json.Integer(width);
    json.Key("height");
    json.Integer(height);
}

}  // namespace

Status WriteKaplayAtlas(const SheetDescription& sheet, OutputStream& out) {
    // Refused before the writer exists, so nothing reaches the stream.
    if (!sheet.pages.empty()) {
        return {StatusCode::kCannotDescribe,
                "KAPLAY's sprite atlas describes one image: one is written for each page"};
    }
    JsonWriter json(out);
    json.BeginObject();
    if (!sheet.Animated()) {
        for (const FrameDescription& frame : sheet.frames) {
            json.Key(frame.name);
            json.BeginObject();
            Area(json, frame.x, frame.y, frame.width, frame.height);
            Anchor(json, frame);
            json.EndObject();
        }
    }
    // A sheet of variants: a sprite for each tree over its row, an animation
    // for each state ("fall", from its first frame to its last).
    const std::vector<TreeFrames> animations = sheet.Animations();
    std::vector<TreeFrames> trees;
    for (const TreeFrames& animation : animations) {
        if (!sheet.variants) {
            trees.push_back(animation);
        } else if (trees.empty() || sheet.frames[trees.back().first].tree != sheet.frames[animation.first].tree) {
            // A change of tree index opens a new range, so a tree's states must follow one another
            // in the list.
            trees.push_back({sheet.frames[animation.first].treeName, animation.first, animation.end});
        } else {
            // States at frames [12, 16) and [16, 20) of one tree merge into [12, 20).
            trees.back().end = animation.end;
        }
    }
    for (const TreeFrames& tree : trees) {
        // A tree's frames lie in one row; its area spans them, gutters included.
        const FrameDescription& first = sheet.frames[tree.first];
        std::int32_t right = first.x, bottom = first.y;
        for (std::size_t k = tree.first; k < tree.end; ++k) {
            right = std::max(right, sheet.frames[k].x + sheet.frames[k].width);
            bottom = std::max(bottom, sheet.frames[k].y + sheet.frames[k].height);
        }
        json.Key(tree.name);
        json.BeginObject();
        Area(json, first.x, first.y, right - first.x, bottom - first.y);
        json.Key("frames");
        json.BeginArray();
        for (std::size_t k = tree.first; k < tree.end; ++k) {
            const FrameDescription& frame = sheet.frames[k];
            json.BeginObject();
            json.Key("x");
            // Counted from the area's corner, not the sheet's: a frame at x 132 in an area
            // starting at 2 is written as 130.
            json.Integer(frame.x - first.x);
            json.Key("y");
            json.Integer(frame.y - first.y);
            json.Key("w");
            json.Integer(frame.width);
            json.Key("h");
            json.Integer(frame.height);
            json.EndObject();
        }
        json.EndArray();
        json.Key("anims");
        json.BeginObject();
        auto anim = [&](std::string_view name, std::size_t from, std::size_t to, bool loop) {
            json.Key(name);
            json.BeginObject();
            json.Key("from");
            json.Integer(static_cast<std::int64_t>(from));
            json.Key("to");
            json.Integer(static_cast<std::int64_t>(to));
            json.Key("loop");
            json.Bool(loop);
            json.Key("speed");
            json.Integer(sheet.fps);
            json.EndObject();
        };
        if (!sheet.variants) anim("sway", 0, tree.end - tree.first - 1, true);
        for (const TreeFrames& animation : animations) {
            if (!sheet.variants || animation.first < tree.first || animation.end > tree.end) continue;
            // Indices count within this sprite's frames and include the last: for a tree at [24,
            // 36), a state at [28, 32) runs from 4 to 7.
            anim(VariantFor(sheet.frames[animation.first].variant->state).name, animation.first - tree.first,
                 animation.end - 1 - tree.first, !animation.once);
        }
        json.EndObject();
        // Taken against the first frame's size, not the whole area's; DescribeSquares places all
        // of a tree's frames from the same cell record.
        Anchor(json, first);
        json.EndObject();
    }
    json.EndObject();
    // Write errors are not checked along the way; they surface here.
    if (!json.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

}  // namespace treesheet
