// Everything one run of the program needs to know, as the command line gives it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/sheet_settings.h"
#include "generator/tree_variant.h"
#include "input/recipes.h"
#include "atlas/atlas_formats.h"
#include "output/png_writer.h"
#include "sheet/layer_options.h"
#include "sheet/sheet_layout.h"

namespace treesheet {

// One metadata file to write beside the sheet.
struct AtlasRequest {
    std::string path;
    AtlasFormat format = AtlasFormat::kJsonHash;
    friend bool operator==(const AtlasRequest&, const AtlasRequest&) = default;
};

// A list of colours (0xRRGGBB) held once however many copies of the options
// there are: a batch's sheets share their job's palette of up to 4096
// colours instead of carrying one each. Equal when the colours are.
class SharedColours {
public:
    SharedColours() = default;
    SharedColours(std::vector<std::uint32_t> colours)
        : colours_(colours.empty() ? nullptr
                                   : std::make_shared<const std::vector<std::uint32_t>>(std::move(colours))) {}
    operator const std::vector<std::uint32_t>&() const { return colours_ ? *colours_ : Empty(); }
    bool empty() const { return !colours_; }
    std::size_t size() const { return colours_ ? colours_->size() : 0; }
    friend bool operator==(const SharedColours& a, const SharedColours& b) {
        return a.colours_ == b.colours_ || static_cast<const std::vector<std::uint32_t>&>(a) ==
                                               static_cast<const std::vector<std::uint32_t>&>(b);
    }

private:
    static const std::vector<std::uint32_t>& Empty() {
        static const std::vector<std::uint32_t> none;
        return none;
    }
    std::shared_ptr<const std::vector<std::uint32_t>> colours_;
};

struct RunOptions {
    SheetSettings settings;
    LayoutOptions layout;
    SharedColours quantize;  // colours the written sheet is snapped to
    std::optional<std::uint32_t> seed;  // none: the millisecond clock
    std::string outputPath;             // empty: Trees.png beside the executable
    std::vector<AtlasRequest> atlases;  // in the order given
    std::string imageName;              // what every atlas calls the image (empty: the output's name)
    // Swaying trees: frames per tree (1: a still sheet), the largest
    // displacement at the crown's top, the frame rate, an animated preview.
    int frames = 1;
    double sway = 0.0;
    int fps = 8;
    std::string previewPath;
    // A tree's states (--variants), in the variant table's order; empty for
    // a sheet without variants. With {variant} in the output's name, one
    // sheet is written for each (splitByVariant), else all side by side in
    // each tree's row.
    std::vector<TreeState> variants;
    bool splitByVariant = false;
    PngCompression pngCompression = PngCompression::kDefault;
    // The largest image edge (--max-size): a sheet beyond it is written as
    // pages (sheet/page_layout.h); 0 for no limit.
    std::int32_t maxSize = 0;
    // The lighting layers: a normal map (to normalMapPath), a shadow layer
    // (to shadowPath) or a shadow baked into the sheet.
    LayerOptions layers;
    std::string normalMapPath;
    std::string shadowPath;
    // A sheet of picked trees (--trees) instead of one seed's sheet, laid out
    // in rows of treesColumns squares (treesRows rows, or as many as needed).
    std::vector<TreeRecipe> trees;
    std::string treesFile;  // the file they were read from (--trees @FILE), else empty
    std::int32_t treesColumns = 0;
    std::int32_t treesRows = 0;
    // A batch: count sheets of the seeds S, S+1, ..., jobs of them at once
    // (0: one for each processor).
    std::int64_t count = 1;
    int jobs = 0;
    bool interactive = false;
    bool headless = false;
    int zoom = 1;
    bool verbose = false;
    // Where the look came from, for the verbose line and the atlas.
    std::string stylePath;      // --style as given (empty: the built-in style)
    std::string styleFile;      // the file read for it
    std::string styleHash;      // of that file's content
    std::string paletteFilePath;
    std::string quantizePath;
    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// The frames of each tree's row: its variants', each swaying state in
// frames frames; or, without variants, frames frames of the swaying tree.
inline std::vector<TreeVariant> RowFrames(const RunOptions& options) {
    return options.variants.empty() ? SwayFrames(options.frames) : VariantFrames(options.variants, options.frames);
}

// How many frames a tree's row holds: 1 for a sheet of still trees.
inline int FramesPerTree(const RunOptions& options) {
    return options.variants.empty() ? options.frames : static_cast<int>(RowFrames(options).size());
}

// The variants the sheet paints, frame by frame; empty without variants.
inline std::vector<TreeVariant> VariantRow(const RunOptions& options) {
    return options.variants.empty() ? std::vector<TreeVariant>{} : RowFrames(options);
}

}  // namespace treesheet
