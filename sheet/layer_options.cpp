// The normal conventions' names.
#include "sheet/layer_options.h"

#include <array>

namespace treesheet {

namespace {

// Both lookups scan this one table and the listing hands out a view of it, so an entry added here
// reaches all three.
constexpr std::array<NormalConventionInfo, 2> kConventions{{
    {NormalConvention::kOpenGl, "opengl", "green up: Godot 4, Phaser, PixiJS"},
    {NormalConvention::kDirectX, "directx", "green down: Godot 3, the default with a godot3 atlas"},
}};

}  // namespace

std::span<const NormalConventionInfo> NormalConventions() { return kConventions; }

std::string_view NormalConventionName(NormalConvention convention) {
    for (const NormalConventionInfo& info : kConventions) {
        if (info.convention == convention) return info.name;
    }
    // Only a value with no table entry gets here; it takes the first entry's name, "opengl".
    return kConventions.front().name;
}

std::optional<NormalConvention> NormalConventionNamed(std::string_view name) {
    for (const NormalConventionInfo& info : kConventions) {
        if (info.name == name) return info.convention;
    }
    // Names match exactly, case included: "directx" is found, "DirectX" ends here.
    return std::nullopt;
}

}  // namespace treesheet
