// Snapping colours to a fixed palette, for pixel-art games that use one: the
// nearest palette colour by distance in OKLab, a perceptual colour space in
// which equal distances look about equally different.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace treesheet {

class ColourQuantizer {
public:
    // colours as 0xRRGGBB.
    explicit ColourQuantizer(std::vector<std::uint32_t> colours);

    // An opaque pixel (0xAARRGGBB with alpha above 0) becomes the nearest
    // palette colour, keeping its alpha; transparent pixels stay as they are,
    // unless transparentToo: then their colour is snapped as well (a bled
    // sheet's transparent pixels carry a colour that filtering shows).
    std::uint32_t Snap(std::uint32_t pixel, bool transparentToo = false);
    void SnapRow(std::uint32_t* pixels, int count, bool transparentToo = false);

    const std::vector<std::uint32_t>& Colours() const { return colours_; }

private:
    std::vector<std::uint32_t> colours_;
    std::vector<std::array<float, 3>> lab_;
    std::unordered_map<std::uint32_t, std::uint32_t> nearest_;  // colour seen -> palette colour
};

// OKLab (L, a, b) of an sRGB colour 0xRRGGBB.
std::array<float, 3> OkLab(std::uint32_t rgb);

// The sRGB colour 0xRRGGBB nearest an OKLab colour, each channel clamped to 0..255.
std::uint32_t SrgbFromOkLab(const std::array<float, 3>& lab);

}  // namespace treesheet
