// treesheet: generates a tree sprite sheet and writes it as a PNG.
#include <cstdio>

#include "app/command_line.h"
#include "app/run.h"

int main(int argc, char** argv) {
    const treesheet::ParsedCommandLine parsed = treesheet::ParseCommandLine(argc, argv);
    if (!parsed.run) {
        if (!parsed.standardOutput.empty()) std::fputs(parsed.standardOutput.c_str(), stdout);
        if (!parsed.errorLine.empty()) std::fprintf(stderr, "%s\n", parsed.errorLine.c_str());
        return treesheet::ToInt(parsed.exitStatus);
    }
    return treesheet::ToInt(treesheet::RunTreesheet(parsed.options));
}
