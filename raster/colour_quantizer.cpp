// sRGB to OKLab through linear light, and a nearest-colour search cached per
// colour seen (a sheet has a few thousand distinct colours at most).
#include "raster/colour_quantizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace treesheet {

namespace {

// Converts colours between 8-bit sRGB and OKLab and replaces pixels by the closest entry of a
// fixed palette. The constructor converts the palette once; Snap then searches it for a colour not
// met before and remembers the answer, which SnapRow reuses across a run of pixels. Because Snap
// writes to that cache, threads sharing a quantizer need a lock.
float Linear(std::uint32_t channel) {
    const float c = static_cast<float>(channel) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// An OKLab colour may lie outside sRGB and give linear values below 0 or above 1. Clamping keeps
// the result within 0..255, so the shifted channels cannot overlap.
std::uint32_t Encoded(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float v = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::uint32_t SrgbFromOkLab(const std::array<float, 3>& lab) {
    const float l = lab[0] + 0.3963377774f * lab[1] + 0.2158037573f * lab[2];
    const float m = lab[0] - 0.1055613458f * lab[1] - 0.0638541728f * lab[2];
    const float s = lab[0] - 0.0894841775f * lab[1] - 1.2914855480f * lab[2];
    // Cubing undoes the cube roots taken in OkLab.
    const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    return Encoded(4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3) << 16 |
           Encoded(-1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3) << 8 |
           Encoded(-0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3);
}

std::array<float, 3> OkLab(std::uint32_t rgb) {
    const float r = Linear(rgb >> 16 & 0xFF), g = Linear(rgb >> 8 & 0xFF), b = Linear(rgb & 0xFF);
    // Each row of weights sums to 1, so white gives l = m = s = 1, and from that L near 1 with a
    // and b near 0.
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

ColourQuantizer::ColourQuantizer(std::vector<std::uint32_t> colours) : colours_(std::move(colours)) {
    // lab_[i] must stay the conversion of colours_[i], as Snap uses one index for both.
    for (std::uint32_t colour : colours_) lab_.push_back(OkLab(colour));
}

std::uint32_t ColourQuantizer::Snap(std::uint32_t pixel, bool transparentToo) {
    // Returning early on an empty palette also makes the front() below valid.
    if (((pixel >> 24) == 0 && !transparentToo) || colours_.empty()) return pixel;
    // The cache key leaves out alpha, so 0xFF102030 and 0x80102030 share one entry.
    const std::uint32_t rgb = pixel & 0xFFFFFFu;
    auto found = nearest_.find(rgb);
    if (found == nearest_.end()) {
        const std::array<float, 3> lab = OkLab(rgb);
        float best = std::numeric_limits<float>::infinity();
        std::uint32_t chosen = colours_.front();
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const float dl = lab[0] - lab_[i][0], da = lab[1] - lab_[i][1], db = lab[2] - lab_[i][2];
            const float distance = dl * dl + da * da + db * db;
            // The strict comparison lets the earlier palette entry win a tie; squared distances
            // order the same as true ones.
            if (distance < best) {
                best = distance;
                chosen = colours_[i];
            }
        }
        found = nearest_.emplace(rgb, chosen).first;
    }
    // Palette entries need a zero top byte, or their bits would mix into the alpha: 0x80102030
    // snapped to 0x112233 gives 0x80112233.
    return (pixel & 0xFF000000u) | found->second;
}

void ColourQuantizer::SnapRow(std::uint32_t* pixels, int count, bool transparentToo) {
    for (int i = 0; i < count; ++i) pixels[i] = Snap(pixels[i], transparentToo);
}

}  // namespace treesheet
