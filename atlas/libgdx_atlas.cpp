// Writes the legacy libGDX atlas: for each page a blank line, the page block,
// then a block per region with its fields indented by two spaces, in the order the legacy
// reader expects them. A sheet that may hold other species than broadleaf
// puts each tree's species in front of its region's name (conifer_tree_003),
// as the reader keeps nothing but the name.
#include "atlas/libgdx_atlas.h"

#include <vector>

#include "atlas/text_writer.h"

namespace treesheet {

Status WriteLibgdxAtlas(const SheetDescription& sheet, OutputStream& out) {
    // A sheet of pages is a page block for each, its regions after it.
    const std::vector<PageDescription> pages = sheet.Images();
    for (const PageDescription& page : pages) {
        if (HoldsControlCharacter(page.image)) {
            return {StatusCode::kCannotDescribe, "a libGDX atlas cannot hold the control characters in the image's name"};
        }
    }
    TextWriter text(out);
    // A swaying tree's frames share its name and count up by index, as the
    // atlas's findRegions() returns an animation; with variants, a tree's
    // frames in one state share "tree_012/fall" (index -1 for a state of one
    // frame, which findRegion() finds by name).
    const bool animated = sheet.framesPerTree > 1 && !sheet.variants;
    for (const PageDescription& page : pages) {
        text << "\n" << page.image << "\n";
        text << "size: " << page.width << "," << page.height << "\n";
        text << "format: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
        for (std::size_t k = page.first; k < page.end; ++k) {
            const FrameDescription& frame = sheet.frames[k];
            const std::string name = frame.variant ? VariantAnimationName(frame.treeName, frame.variant->state)
                                     : animated    ? frame.treeName
                                                   : frame.name;
            const int index = frame.variant ? (frame.variant->frames > 1 ? frame.variant->frame : -1)
                              : animated    ? frame.frame
                                            : -1;
            text << sheet.NamedTree(frame, name) << "\n";
            text << "  rotate: false\n";
            text << "  xy: " << frame.x << ", " << frame.y << "\n";
            text << "  size: " << frame.width << ", " << frame.height << "\n";
            text << "  orig: " << frame.width << ", " << frame.height << "\n";
            text << "  offset: 0, 0\n";
            text << "  index: " << index << "\n";
        }
    }
    if (!text.Finish()) return {StatusCode::kStreamWrite, out.LastError()};
    return Status::Ok();
}

}  // namespace treesheet
