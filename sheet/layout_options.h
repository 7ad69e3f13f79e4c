// How the painted cells are laid out again in the written image: margin,
// spacing and extrude, and whether transparent pixels take a colour.
#pragma once

#include <cstdint>

namespace treesheet {

struct LayoutOptions {
    bool regrid = false;  // a margin, spacing or extrude was asked for
    std::int32_t margin = 0;
    std::int32_t spacing = 0;
    std::int32_t extrude = 0;
    bool alphaBleed = false;
    friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

}  // namespace treesheet
