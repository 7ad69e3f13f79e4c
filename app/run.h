// One run of the program: generate the sheet (windowed or headless), write
// it and its atlas, report failures as one line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/run_options.h"
#include "base/status.h"
#include "sheet/page_layout.h"

namespace treesheet {

// One sheet: its names' {seed} and {n} filled in (n is 0), the failure
// reported as one line.
ExitStatus RunTreesheet(const RunOptions& options);

// One sheet whose names are as they are written; a failure is returned, not
// printed. The caller has installed the output cleanup.
Status RunSheet(const RunOptions& options);

// The sheet of the batch numbered sheet, of the seed given: every output
// name's {seed} and {n} filled in.
RunOptions NamedSheet(const RunOptions& options, std::uint32_t seed, std::int64_t sheet);

// The names of the files a sheet writes, as given (links not yet followed):
// its PNG, or each page's; each atlas's own file and its files of one page
// each (the tilesets of the pages after the first, or each page's JSON
// hash); the preview; each layer, or each page's. An output not named (-o
// left out) is Trees.png beside the program; "-" is standard output. pages
// is the sheet's plan when it is written as pages (PagesFor).
struct SheetFileNames {
    std::vector<std::string> pngs;
    std::vector<std::string> atlases;
    std::vector<std::vector<std::string>> atlasPages;  // by atlas
    std::string preview;                               // empty: none
    std::vector<std::string> normalMaps, shadows;      // empty: none
};
SheetFileNames FileNamesOf(const RunOptions& options, const std::optional<PagePlan>& pages);

// Whether any output name holds {seed} or {n}.
bool NamesEachSheet(const RunOptions& options);

}  // namespace treesheet
