// Command-line parsing on CLI11.
#include "app/command_line.h"

#include <CLI/CLI.hpp>

namespace treesheet {

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    CLI::App cli{"Procedural tree sprite sheet generator", "treesheet"};
    std::int64_t seed = 0;
    auto* seedOption = cli.add_option("-s,--seed", seed, "seed");
    cli.add_option("-o,--output", parsed.options.outputPath, "output PNG path");
    cli.add_flag("--headless", parsed.options.headless, "run without a window");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        parsed.exitStatus = e.get_exit_code() == 0 ? kExitDone : kExitBadCommandLine;
        if (e.get_exit_code() == 0) parsed.standardOutput = cli.help();
        else parsed.errorLine = std::string("treesheet: ") + e.what();
        return parsed;
    }
    if (*seedOption) parsed.options.seed = static_cast<std::uint32_t>(seed);
    parsed.run = true;
    return parsed;
}

}  // namespace treesheet
