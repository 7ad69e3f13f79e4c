// Frames of the painted sheet, row by row.
#include "atlas/sheet_description.h"

#include <algorithm>
#include <cmath>

namespace treesheet {

int SheetDescription::FrameDurationMs() const {
    // The inner max keeps an fps of 0 or less from dividing by zero, the outer one keeps rates
    // above 2000 from rounding to 0, which kSheetFrameDuration reserves; 8 fps gives 125.
    return std::max(1, static_cast<int>(std::lround(1000.0 / std::max(fps, 1))));
}

const std::string& SheetDescription::PaletteName(const FrameDescription& frame) const {
    return CrownPaletteOf(frame.cell.style, settings.Style()).name;
}

bool SheetDescription::NamesSpecies() const { return HoldsOtherSpecies(settings.Style()); }

std::string SheetDescription::NamedTree(const FrameDescription& frame, const std::string& name) const {
    if (!NamesSpecies()) return name;
    return std::string(SpeciesName(frame.cell.style.species)) + "_" + name;
}

std::vector<TreeFrames> SheetDescription::SwayingTrees() const {
    std::vector<TreeFrames> trees;
    if (framesPerTree <= 1) return trees;
    const auto count = static_cast<std::size_t>(framesPerTree);
    // Steps by whole trees, so each tree's frames must be adjacent; a short group at the end is
    // dropped: 10 frames at 4 per tree give [0, 4) and [4, 8).
    for (std::size_t k = 0; k + count <= frames.size(); k += count) trees.push_back({frames[k].treeName, k, k + count});
    return trees;
}

std::vector<TreeFrames> SheetDescription::Animations() const {
    if (!variants) return SwayingTrees();
    std::vector<TreeFrames> animations;
    for (std::size_t first = 0; first < frames.size();) {
        const FrameDescription& start = frames[first];
        std::size_t end = first + 1;
        // The tree is compared as well as the state, or neighbouring trees in the same state would
        // merge. A frame without a variant matches nothing and forms a run of its own.
        while (end < frames.size() && frames[end].tree == start.tree && frames[end].variant && start.variant &&
               frames[end].variant->state == start.variant->state) {
            ++end;
        }
        const TreeState state = start.variant ? start.variant->state : TreeState::Summer;
        animations.push_back({VariantAnimationName(start.treeName, state), first, end, VariantFor(state).once});
        first = end;
    }
    return animations;
}

std::string VariantFrameName(const std::string& tree, const TreeVariant& variant) {
    std::string name = VariantAnimationName(tree, variant.state);
    // The number is not padded, so "/10" sorts before "/2" as text.
    if (variant.frames > 1) name += "/" + std::to_string(variant.frame);
    return name;
}

std::string VariantAnimationName(const std::string& tree, TreeState state) {
    return tree + "/" + std::string(VariantFor(state).name);
}

std::vector<PageDescription> SheetDescription::Images() const {
    if (!pages.empty()) return pages;
    // Positional: the values must follow PageDescription's member order, where swapped strings or
    // integers would still compile.
    return {{image, normalMap, shadow, imageWidth, imageHeight, columns, rows, 0, frames.size()}};
}

// Copies field by field, so a new sheet-wide field must be added here too. pages stays empty,
// which makes Images() treat the result as one image; at() throws when k is not a page.
SheetDescription SheetDescription::Page(std::size_t k) const {
    const PageDescription& page = pages.at(k);
    SheetDescription one;
    one.image = page.image;
    one.normalMap = page.normalMap;
    one.normalConvention = normalConvention;
    one.shadow = page.shadow;
    one.shadowBaked = shadowBaked;
    one.imageWidth = page.width;
    one.imageHeight = page.height;
    one.seed = seed;
    one.picked = picked;
    one.settings = settings;
    one.columns = page.columns;
    one.rows = page.rows;
    one.layout = layout;
    one.framesPerTree = framesPerTree;
    one.fps = fps;
    one.variants = variants;
    one.styleFile = styleFile;
    one.styleHash = styleHash;
    // Positions restart at 0, while each frame keeps its tree and page numbers from the whole
    // sheet.
    one.frames.assign(frames.begin() + static_cast<std::ptrdiff_t>(page.first),
                      frames.begin() + static_cast<std::ptrdiff_t>(page.end));
    return one;
}

std::string FrameName(std::size_t index, std::size_t frameCount) {
    const std::size_t largest = frameCount > 0 ? frameCount - 1 : 0;
    // 1000 frames end at 999 and keep three digits; 1001 end at 1000, so index 7 becomes
    // tree_0007.
    const std::size_t width = std::max<std::size_t>(3, std::to_string(largest).size());
    std::string digits = std::to_string(index);
    // The test also keeps the unsigned subtraction from wrapping when the index has more digits
    // than width.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return "tree_" + digits;
}

}  // namespace treesheet
