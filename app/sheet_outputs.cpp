// The files a sheet writes, read from the table of its outputs.
#include "app/sheet_outputs.h"

#include <algorithm>
#include <numeric>

#include "app/name_patterns.h"
#include "atlas/atlas_formats.h"
#include "base/text.h"
#include "platform/process_paths.h"

namespace treesheet {

namespace {

constexpr const char* kDefaultOutputName = "Trees.png";

// Where a sheet written as pages puts a kind's files, in the format asked for.
Paging PagingOf(const RunOptions& options, const OutputKindInfo& kind, std::size_t atlas) {
    if (kind.paging != Paging::kByFormat) return kind.paging;
    return FilePerPage(options.atlases[atlas].format) ? Paging::kEachPage : Paging::kNone;
}

// The name the option gave a file, before its page's name was made from it.
const std::string& GivenName(const RunOptions& options, const SheetFile& file) {
    return file.kind->name != nullptr ? options.*file.kind->name : options.atlases[file.atlas].path;
}

// "--atlas q.json writes it for page 2" when file is a page's file named
// from another name; else nothing.
std::string PageNote(const RunOptions& options, const SheetFile& file) {
    const std::string& given = GivenName(options, file);
    if (file.page == kWholeSheet || given.empty() || given == file.name) return "";
    return std::string(file.kind->option) + " " + ShownPath(given) + " writes it for page " + std::to_string(file.page);
}

}  // namespace

std::string SameFileRefusal(const RunOptions& options, const SheetFile& file, const SheetFile& earlier) {
    std::string notes;
    for (const SheetFile* each : {&earlier, &file}) {
        const std::string note = PageNote(options, *each);
        if (!note.empty()) notes += (notes.empty() ? " (" : "; ") + note;
    }
    if (!notes.empty()) notes += ")";
    const std::string named = std::string(file.kind->option) + " " + ShownPath(file.name);
    if (earlier.kind->kind == OutputKind::kImage && earlier.first) {
        const std::string png = earlier.ToStandardOutput() ? "standard output" : ShownPath(earlier.name);
        return named + " names the output PNG " + png + notes + "; give them different files";
    }
    return named + " and " + std::string(earlier.kind->option) + " " + ShownPath(earlier.name) + " name the same file" +
           notes + "; give each its own file";
}

std::string OneImageName(const RunOptions& options, const std::string& name) {
    return options.maxSize > 0 && NamesEachPage(name) ? PageName(name, 0) : name;
}

std::vector<SheetFile> SheetOutputFiles(const RunOptions& options, const std::optional<PagePlan>& pages) {
    std::vector<SheetFile> files;
    ForEachOutputName(options, [&](const OutputKindInfo& kind, const std::string& given, std::size_t atlas) {
        if (!kind.file || (given.empty() && !kind.writtenUnnamed)) return;
        const std::string name = given.empty() ? ExecutableFolder() + "/" + kDefaultOutputName : given;
        bool first = true;
        auto add = [&](std::string file, std::size_t page) {
            files.push_back({&kind, std::move(file), atlas, page, first});
            first = false;
        };
        if (kind.kind == OutputKind::kImage && name == "-") return add(name, 0);
        // A sheet of one image has its image and layers as its page 0; any
        // atlas describes the whole sheet.
        if (!pages) return add(OneImageName(options, name), kind.paging == Paging::kEachPage ? 0 : kWholeSheet);
        if (PagingOf(options, kind, atlas) == Paging::kEachPage) {
            for (std::size_t k = 0; k < pages->Pages(); ++k) add(PageName(name, k), k);
            return;
        }
        add(OneImageName(options, name), kWholeSheet);
        // Beside a JSON hash of every page, one of each page: PixiJS loads
        // them all from any one.
        if (kind.kind == OutputKind::kAtlas && options.atlases[atlas].format == AtlasFormat::kJsonHash) {
            for (std::size_t k = 0; k < pages->Pages(); ++k) add(PageName(name, k), k);
        }
    });
    return files;
}

std::vector<std::size_t> WrittenOrder(const std::vector<SheetFile>& files) {
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto rank = [&](std::size_t k) { return std::pair{files[k].kind->kind, !files[k].first}; };
        return rank(a) < rank(b);
    });
    return order;
}

RunOptions NamedSheet(const RunOptions& options, std::uint32_t seed, std::int64_t sheet) {
    RunOptions named = options;
    named.seed = seed;
    named.count = 1;
    ForEachOutputName(named, [&](const OutputKindInfo&, std::string& name, std::size_t) {
        name = ExpandName(name, seed, sheet);
    });
    return named;
}

bool NamesEachSheet(const RunOptions& options) {
    bool named = false;
    ForEachOutputName(options, [&](const OutputKindInfo&, const std::string& name, std::size_t) {
        named = named || NamesEachSheet(name);
    });
    return named;
}

}  // namespace treesheet
