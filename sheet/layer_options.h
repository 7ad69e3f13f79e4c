// The layers a sheet can have besides its colours, for 2D lighting: a normal
// map (in the axis convention of the engine that reads it) and each tree's
// cast shadow, as a layer of its own or baked under the trees.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace treesheet {

// Which way a normal map's green axis points: up (OpenGL: Godot, Phaser,
// Pixi) or down (DirectX: Unity's and Unreal's importers flip it).
enum class NormalConvention { kOpenGl, kDirectX };

struct NormalConventionInfo {
    NormalConvention convention;
    std::string_view name;     // as given to --normal-convention
    std::string_view summary;  // a few words for the help text
};
std::span<const NormalConventionInfo> NormalConventions();
std::string_view NormalConventionName(NormalConvention convention);
std::optional<NormalConvention> NormalConventionNamed(std::string_view name);

// A shadow: none, the cast shadow as a layer of its own (--shadow FILE) or
// drawn under each tree in the colour sheet (--shadow baked), or a contact
// shadow drawn under each tree's foot in the sheet (--shadow contact).
enum class ShadowKind { kNone, kLayer, kBaked, kContact };

// The words --shadow takes for a shadow drawn into the sheet itself.
inline constexpr std::string_view kBakedShadowWord = "baked";
inline constexpr std::string_view kContactShadowWord = "contact";

// Whether the shadow is drawn into the sheet's own pixels.
inline bool InTheSheet(ShadowKind shadow) { return shadow == ShadowKind::kBaked || shadow == ShadowKind::kContact; }

struct LayerOptions {
    bool normalMap = false;
    NormalConvention convention = NormalConvention::kOpenGl;
    ShadowKind shadow = ShadowKind::kNone;
    // Whether painting has anything to do besides the colours.
    bool Any() const { return normalMap || shadow != ShadowKind::kNone; }
    friend bool operator==(const LayerOptions&, const LayerOptions&) = default;
};

}  // namespace treesheet
