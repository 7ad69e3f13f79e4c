// treesheet_docgen: writes the manual page and the shell completions from
// the program's option table, at build time, so none can drift from --help.
#include <cstdio>
#include <fstream>
#include <string>

#include "docgen/completions.h"
#include "docgen/man_page.h"

#ifndef TREESHEET_VERSION
#error "the build names the version (TREESHEET_VERSION)"
#endif

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "treesheet_docgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: treesheet_docgen FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = Write(folder + "/treesheet.1", treesheet::ManPage(TREESHEET_VERSION)) &&
                         Write(folder + "/treesheet.bash", treesheet::BashCompletion()) &&
                         Write(folder + "/_treesheet", treesheet::ZshCompletion()) &&
                         Write(folder + "/treesheet.fish", treesheet::FishCompletion());
    return written ? 0 : 1;
}
