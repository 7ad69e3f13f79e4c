// Everything one run of the program needs to know, as the command line gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "generator/sheet_settings.h"
#include "output/sheet_layout.h"

namespace treesheet {

struct RunOptions {
    SheetSettings settings;
    LayoutOptions layout;
    std::optional<std::uint32_t> seed;  // none: the millisecond clock
    std::string outputPath;             // empty: Trees.png beside the executable
    std::string atlasPath;              // empty: no atlas
    bool headless = false;
    int zoom = 1;
    bool verbose = false;
};

}  // namespace treesheet
