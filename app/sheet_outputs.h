// A sheet's outputs, each kind described once: the option that names it,
// how a message names its file, whether a sheet written as pages has one for
// each page, and whether every sheet of a batch needs one of its own. Every
// list of what a sheet writes is read from this table: the batch's check of
// its names, the names filled in for each sheet, the files a sheet writes,
// the checks that no two of them are one file, the -v line and the command
// that writes the same files again. A new kind of output is a new row.
//
// The table and ForEachOutputName are inline: the command line's reading,
// which the C library and the web module share, reads them; the files a run
// writes (SheetOutputFiles) are the run's own.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/name_patterns.h"
#include "app/run_options.h"
#include "sheet/page_layout.h"

namespace treesheet {

// In the table's order.
enum class OutputKind { kImage, kAtlas, kImageName, kPreview, kNormalMap, kShadow };

// What a sheet written as pages (--max-size) writes of a kind.
enum class Paging {
    kNone,       // one file for the whole sheet: an animation of every tree, say
    kEachPage,   // a file for each page, named by the page rule (name_patterns.h)
    kByFormat,   // an atlas: a tileset for each page (Tiled); one file listing every
                 // page with a JSON hash of each page beside it (JSON hash); else one
                 // file listing every page
};

struct OutputKindInfo {
    OutputKind kind;
    std::string_view option;  // the option that names it
    // How messages name its file, before the file's name: "cannot write
    // normal map 'n.png'". The image is named by its file alone.
    std::string_view label;
    bool file;              // a file the run writes; the image name is what the atlases call the image
    bool writtenUnnamed;    // written when not named: Trees.png beside the program
    Paging paging;
    bool eachSheetOwn;      // a batch needs {seed} or {n} in it, so that each sheet has its own
    bool namedByAtlases;    // the atlases name its files, so they are planned before the atlases
    // Where the run's options keep its name; null for the atlases, whose
    // names are their requests' paths, one for each --atlas in order.
    std::string RunOptions::*name;
};

// In the order the batch checks the names, the run lists the files and the
// -v line names them.
inline constexpr std::array<OutputKindInfo, 6> kOutputKinds = {{
    {OutputKind::kImage, "--output", "", true, true, Paging::kEachPage, true, true, &RunOptions::outputPath},
    {OutputKind::kAtlas, "--atlas", "atlas ", true, false, Paging::kByFormat, true, false, nullptr},
    {OutputKind::kImageName, "--image-name", "", false, false, Paging::kNone, true, false, &RunOptions::imageName},
    {OutputKind::kPreview, "--preview", "preview ", true, false, Paging::kNone, true, false, &RunOptions::previewPath},
    {OutputKind::kNormalMap, "--normal-map", "normal map ", true, false, Paging::kEachPage, true, true,
     &RunOptions::normalMapPath},
    {OutputKind::kShadow, "--shadow", "shadow layer ", true, false, Paging::kEachPage, true, true,
     &RunOptions::shadowPath},
}};

// Files are ordered by their kind's value (WrittenOrder): the table's order.
static_assert([] {
    for (std::size_t k = 0; k < kOutputKinds.size(); ++k) {
        if (static_cast<std::size_t>(kOutputKinds[k].kind) != k) return false;
    }
    return true;
}(), "each kind's row is at its kind's place");

// Calls visit(kind, name, atlas) for every name the options hold, in the
// table's order, with the atlases' one by one (atlas: its place among them,
// else 0). Options is RunOptions, whose names visit may change, or const
// RunOptions. An empty name is visited too: it names nothing, unless the
// kind is writtenUnnamed.
template <class Options, class Visit>
void ForEachOutputName(Options& options, Visit&& visit) {
    for (const OutputKindInfo& kind : kOutputKinds) {
        if (kind.name != nullptr) {
            visit(kind, options.*kind.name, std::size_t{0});
            continue;
        }
        for (std::size_t atlas = 0; atlas < options.atlases.size(); ++atlas) visit(kind, options.atlases[atlas].path, atlas);
    }
}

// The page a file of the whole sheet is for: an atlas listing every page,
// the preview, any atlas of a sheet written as one image.
inline constexpr std::size_t kWholeSheet = std::numeric_limits<std::size_t>::max();

// One file a sheet writes.
struct SheetFile {
    const OutputKindInfo* kind = nullptr;
    std::string name;            // as it will be written: {page} filled in; "-" for standard output
    std::size_t atlas = 0;       // an atlas's place among --atlas
    std::size_t page = 0;        // the page it is for (0 for a sheet of one image), or kWholeSheet
    // The file that stands where a sheet written as one image has its one;
    // false for the files of the later pages and the JSON hash of each page.
    bool first = true;
    bool ToStandardOutput() const { return kind->kind == OutputKind::kImage && name == "-"; }
};

// The files a sheet writes, kind by kind in the table's order, an atlas's
// files one after another: its own (the first page's tileset when it has
// one for each page), then the others in page order. An image not named is
// Trees.png beside the program. pages is the sheet's plan when it is written
// as pages (PagesFor).
std::vector<SheetFile> SheetOutputFiles(const RunOptions& options, const std::optional<PagePlan>& pages);

// The order in which a run opens its files and its -v line names them:
// kind by kind, the files that stand where a sheet of one image has its own
// first, then the pages' others (indices into files).
std::vector<std::size_t> WrittenOrder(const std::vector<SheetFile>& files);

// What a run says when two of its files are one file: file, checked after
// earlier, meets it. Each is named by its option and its name; a page's file
// also by the option's own name and the page it is for, so that the line
// says which output writes it. earlier is the output PNG when it is the
// image's first file (a run checks it first).
std::string SameFileRefusal(const RunOptions& options, const SheetFile& file, const SheetFile& earlier);

// A name for a sheet written as one image: given --max-size (a sheet that
// fits one image), its {page} as page 0; else as given, braces and all.
std::string OneImageName(const RunOptions& options, const std::string& name);

// The sheet of the batch numbered sheet, of the seed given: every output
// name's {seed} and {n} filled in.
RunOptions NamedSheet(const RunOptions& options, std::uint32_t seed, std::int64_t sheet);

// Whether any output name holds {seed} or {n}.
bool NamesEachSheet(const RunOptions& options);

// Whether any output name holds {variant}. Inline, as the command line reads it.
inline bool NamesEachVariant(const RunOptions& options) {
    bool named = false;
    ForEachOutputName(options, [&](const OutputKindInfo&, const std::string& name, std::size_t) {
        named = named || NamesEachVariant(name);
    });
    return named;
}

// The sheet of one of the options' variants, written alone: that variant
// only, and every output name's {variant} filled in with its name.
inline RunOptions NamedVariant(const RunOptions& options, TreeState state) {
    RunOptions named = options;
    named.variants = {state};
    named.splitByVariant = false;
    const std::string_view variant = VariantFor(state).name;
    ForEachOutputName(named, [&](const OutputKindInfo&, std::string& name, std::size_t) {
        name = VariantName(name, variant);
    });
    return named;
}

}  // namespace treesheet
