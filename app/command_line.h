// Turns the command line into RunOptions, or into what to print and the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/run_options.h"
#include "base/status.h"

namespace treesheet {

struct ParsedCommandLine {
    bool run = false;  // true: run with options; false: print and exit
    RunOptions options;
    std::vector<RunOptions> batch;  // --batch: the jobs (options holds -j and -v)
    ExitStatus exitStatus = ExitStatus::kDone;
    std::string standardOutput;  // help or version text
    Status refusal;              // why the line is refused
    std::string errorLine;       // the refusal as the program prints it, without newline
};

// Reads the arguments without printing anything. Bad input yields run false,
// exit status 2 and a refusal that names the option, the value given and
// what is accepted.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The size of the image a run writes: the painted sheet, laid out again
// when asked; or, for swaying or picked trees, their grid of squares laid out.
struct SheetExtent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
SheetExtent WrittenSheetSize(const RunOptions& run);

// The options that make the same sheet again: seed, size, cell size, the
// four style selectors and the layout, spelled as the command line accepts them.
std::string ReproducingArguments(const SheetSettings& settings, std::uint32_t seed,
                                 const LayoutOptions& layout = {});

// The same for a whole run: also the style and palette files it read.
std::string ReproducingArguments(const RunOptions& options, std::uint32_t seed);

// The whole command that writes the same files again, headless: program,
// options, the output, each atlas with its format, the preview.
std::string ReproducingCommand(const std::string& program, const RunOptions& options, std::uint32_t seed);

}  // namespace treesheet
