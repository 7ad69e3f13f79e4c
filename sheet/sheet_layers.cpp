// The per-cell finishing of the layers, and the normal map's convention.
#include "sheet/sheet_layers.h"

#include <algorithm>

#include "generator/sheet_run.h"
#include "generator/tree_shadow.h"
#include "raster/surface_normal.h"
#include "sheet/laid_out_png.h"

namespace treesheet {

namespace {

constexpr std::uint32_t kKeyPixel = 0xFF000000u | kKeyColour;

bool IsKey(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == kKeyColour; }

}  // namespace

SheetLayers SheetLayers::Made(const LayerOptions& options, int width, int height) {
    SheetLayers layers;
    layers.options = options;
    if (options.normalMap) {
        layers.normals = RgbaImage(width, height);
        std::fill(layers.normals.pixels.begin(), layers.normals.pixels.end(), kKeyPixel);
    }
    if (options.shadow == ShadowKind::kLayer) {
        layers.shadow = RgbaImage(width, height);
        std::fill(layers.shadow.pixels.begin(), layers.shadow.pixels.end(), kKeyPixel);
    }
    return layers;
}

void SheetLayers::KeyOut() {
    KeyOutBackground(normals);
    KeyOutBackground(shadow);
}

void FinishCell(const SheetSettings& settings, const CellFrame& frame, const LayerOptions& options,
                const LayerBuffers& buffers, std::vector<std::uint8_t>& scratch) {
    // The cell's visible square, as the sheet shows it, within the buffers:
    // a square painted on its own (a sheet of squares) has the same shadow
    // as its cell, cut by the sheet's edge or not.
    const std::int32_t edge = CellEdge(settings);
    const int left = std::max(frame.left, buffers.originX);
    const int top = std::max(frame.top, buffers.originY);
    const int right = static_cast<int>(std::min({std::int64_t{frame.left} + edge, std::int64_t{settings.sheetWidth},
                                                 std::int64_t{buffers.originX} + buffers.width}));
    const int bottom = static_cast<int>(std::min({std::int64_t{frame.top} + edge, std::int64_t{settings.sheetHeight},
                                                  std::int64_t{buffers.originY} + buffers.height}));
    if (left >= right || top >= bottom) return;
    const int w = right - left, h = bottom - top;
    const std::size_t stride = static_cast<std::size_t>(buffers.width);
    const std::size_t corner = static_cast<std::size_t>(top - buffers.originY) * stride + static_cast<std::size_t>(left - buffers.originX);
    std::uint32_t* colour = buffers.colour + corner;
    std::uint32_t* normals = buffers.normals != nullptr ? buffers.normals + corner : nullptr;

    // Normals show only where colours do (a shape painted in the key colour
    // is a hole in both).
    if (normals != nullptr) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* from = colour + static_cast<std::size_t>(y) * stride;
            std::uint32_t* to = normals + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < w; ++x) {
                if (IsKey(from[x])) to[x] = kKeyPixel;
            }
        }
    }
    if (options.shadow == ShadowKind::kNone) return;

    const ShadowCast cast = ShadowOf(settings.Style());
    const double anchorY = TrunkBaseY(frame, settings.cellSize) - top;
    if (options.shadow == ShadowKind::kContact) {
        ContactShadow(colour, static_cast<int>(stride), w, h, frame.centreX - left, anchorY, settings.cellSize,
                      settings.Style(), kKeyColour, scratch);
    } else {
        CastShadow(colour, static_cast<int>(stride), w, h, anchorY, cast, kKeyColour, scratch);
    }
    if (options.shadow == ShadowKind::kLayer) {
        std::uint32_t* shadow = buffers.shadow + corner;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* covered = scratch.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            std::uint32_t* to = shadow + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < w; ++x) to[x] = covered[x] != 0 ? cast.Pixel() : kKeyPixel;
        }
        return;
    }
    // Baked or at the foot: only onto what is transparent, so every tree pixel stays.
    if (cast.alpha == 0) return;
    const std::uint32_t ground = static_cast<std::uint32_t>(cast.alpha) << 24 | (kFacingViewer & 0xFFFFFFu);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* covered = scratch.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint32_t* row = colour + static_cast<std::size_t>(y) * stride;
        std::uint32_t* normalRow = normals != nullptr ? normals + static_cast<std::size_t>(y) * stride : nullptr;
        for (int x = 0; x < w; ++x) {
            if (covered[x] == 0 || !IsKey(row[x])) continue;
            row[x] = cast.Pixel();
            if (normalRow != nullptr) normalRow[x] = ground;
        }
    }
}

Status WriteNormalMapPng(RgbaImage& normals, NormalConvention convention, const SheetLayout& layout,
                         const PngEncoding& encoding, OutputStream& out) {
    if (convention == NormalConvention::kDirectX) {
        // Every normal, those bled into transparent pixels too; not what is nothing.
        for (std::uint32_t& pixel : normals.pixels) {
            if (pixel != 0 && !IsKey(pixel)) pixel = FlippedGreen(pixel);
        }
    }
    return WriteLaidOutPng(normals, layout, encoding, out);
}

}  // namespace treesheet
