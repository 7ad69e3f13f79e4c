// The frames of a written sheet as every metadata format describes them:
// where each tree lies in the image, where it stands (its anchor), and what
// it is. Metadata writers read this and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "generator/sheet_settings.h"
#include "generator/tree_variant.h"
#include "sheet/layer_options.h"
#include "sheet/layout_options.h"

namespace treesheet {

struct FrameDescription {
    std::string name;  // tree_000, ... in row-by-row order; tree_000_00, ... for frames of a tree
    std::string treeName;    // the tree's name: the frame's own for a still sheet
    std::int32_t tree = 0;   // the tree's index
    std::int32_t frame = 0;  // the frame's index in the tree's animation
    std::string recipe;      // SEED:COLUMN:ROW for a tree picked from another sheet
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    // The trunk's base as a fraction of the frame: where the tree stands.
    double anchorX = 0.0, anchorY = 0.0;
    CellRecord cell;
    std::int32_t page = 0;  // the page the frame is on, in a sheet written as pages
    // The tree's state in this frame, in a sheet of variants.
    std::optional<TreeVariant> variant;
};

// One page of a sheet written as pages (--max-size): its image and layers
// as the metadata refers to them, its size and grid, and its frames, which
// are [first, end) of the sheet's list (a page holds whole trees in order).
struct PageDescription {
    std::string image;
    std::string normalMap;  // empty: none
    std::string shadow;     // empty: none
    std::int32_t width = 0, height = 0;
    std::int32_t columns = 0, rows = 0;
    std::size_t first = 0, end = 0;
};

// One animation: frames[first, end) in the sheet's list. A swaying tree's
// frames (named by the tree), or in a sheet of variants one tree's frames in
// one state (named "tree_012/fall"); once: played once, not looped.
struct TreeFrames {
    std::string name;
    std::size_t first = 0, end = 0;
    bool once = false;
};

// A frame duration of 0 stands for the sheet's own: 1000 / fps, rounded.
inline constexpr int kSheetFrameDuration = 0;

struct SheetDescription {
    std::string image;  // how the metadata refers to the image
    // The layers written beside the image, as the metadata refers to them
    // (empty: none): the normal map, in its convention, and the shadow
    // layer; or the shadow baked into the image itself.
    std::string normalMap;
    NormalConvention normalConvention = NormalConvention::kOpenGl;
    std::string shadow;
    bool shadowBaked = false;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::uint32_t seed = 0;
    bool picked = false;  // trees picked from sheets of their own seeds: no one seed
    SheetSettings settings;
    std::int32_t columns = 0, rows = 0;
    LayoutOptions layout;
    // Animated: each tree's frames side by side, played framesPerTree frames
    // at fps frames a second, looping.
    int framesPerTree = 1;
    int fps = 8;
    // The trees are shown in states (--variants): each frame's is its variant.
    bool variants = false;
    int FrameDurationMs() const;
    // The style the trees were painted with: its name, and when it came from
    // a file, the file's name and a hash of its content.
    std::string styleFile;
    std::string styleHash;
    std::vector<FrameDescription> frames;  // row by row
    // A sheet written as pages: each page's image and frames, each frame's
    // rectangle on its page. Empty for a sheet of one image.
    std::vector<PageDescription> pages;
    // One page's atlas of a sheet written as pages: the other pages' atlases
    // as it refers to them, which a loader fetches beside it.
    std::vector<std::string> relatedPacks;
    // The images the frames lie on: the pages, or the one image as a page
    // holding every frame.
    std::vector<PageDescription> Images() const;
    // Page k as a sheet of one image: its frames, image, layers, size and grid.
    SheetDescription Page(std::size_t k) const;

    const std::string& PaletteName(const FrameDescription& frame) const;
    // Whether the formats whose names are identifiers (libGDX region names,
    // Godot animation names) name each tree's species: when the style lets
    // a tree be another species than broadleaf, so a sheet of broadleaves
    // keeps the names it always had.
    bool NamesSpecies() const;
    // The tree's name with its species in front when the sheet names
    // species: "conifer_tree_003"; else the tree's name.
    std::string NamedTree(const FrameDescription& frame, const std::string& name) const;
    // Each swaying tree's frames, in order; none for a sheet of still trees.
    std::vector<TreeFrames> SwayingTrees() const;
    // Every animation, in order: each swaying tree's frames; in a sheet of
    // variants, each tree's frames in each of its states (one frame for a
    // state that neither sways nor moves). None for a sheet of still trees.
    std::vector<TreeFrames> Animations() const;
    // Whether the sheet has animations to describe.
    bool Animated() const { return framesPerTree > 1 || variants; }
};

// "tree_012/winter", "tree_012/fall/3": a frame of a tree in a state, its
// frame's number when the state has several frames.
std::string VariantFrameName(const std::string& tree, const TreeVariant& variant);
// "tree_012/fall": a tree's animation in a state.
std::string VariantAnimationName(const std::string& tree, TreeState state);


// The frame's name for grid index k (k = row * columns + column): "tree_"
// and k zero-padded to the width of the largest index, at least 3 digits,
// so that sorting the names gives the row-by-row order.
std::string FrameName(std::size_t index, std::size_t frameCount);

}  // namespace treesheet
