// treesheet: generates a tree sprite sheet and writes it as a PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/command_line.h"
#include "app/interactive.h"
#include "app/run.h"

namespace {

// Help and version go to standard output; a full device or a closed stream
// there is a failure, not a silent success.
treesheet::ExitStatus Print(const std::string& text) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return treesheet::ExitStatus::kDone;
    std::fprintf(stderr, "treesheet: cannot write to standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "the stream refused the text");
    return treesheet::ExitStatus::kOutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const treesheet::ParsedCommandLine parsed = treesheet::ParseCommandLine(argc, argv);
        if (!parsed.run) {
            if (!parsed.errorLine.empty()) std::fprintf(stderr, "%s\n", parsed.errorLine.c_str());
            if (!parsed.standardOutput.empty()) {
                const treesheet::ExitStatus printed = Print(parsed.standardOutput);
                if (printed != treesheet::ExitStatus::kDone) return treesheet::ToInt(printed);
            }
            return treesheet::ToInt(parsed.exitStatus);
        }
        if (parsed.options.interactive) return treesheet::ToInt(treesheet::RunInteractive(parsed.options));
        return treesheet::ToInt(treesheet::RunTreesheet(parsed.options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "treesheet: %s\n", error.what());
        return treesheet::ToInt(treesheet::ExitStatus::kOutputFailed);
    }
}
