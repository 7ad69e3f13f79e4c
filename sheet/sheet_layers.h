// The layers painted beside a sheet's colours, cell by cell: the normal
// layer the painters fill with their shapes' normals, keyed out wherever the
// colours are, and each tree's cast shadow, in a layer of its own or under
// the tree; and the normal map written in its convention.
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "generator/sheet_settings.h"
#include "output/output_stream.h"
#include "output/png_writer.h"
#include "raster/rgba_image.h"
#include "sheet/layer_options.h"
#include "sheet/sheet_layout.h"

namespace treesheet {

// The layers asked for, in the painted sheet's pixels (or a sheet of
// squares'): while painting, the key colour wherever nothing is, as in the
// colours; once painted, keyed out as the colours are.
struct SheetLayers {
    LayerOptions options;
    RgbaImage normals;  // with options.normalMap: each pixel's surface normal (raster/surface_normal.h)
    RgbaImage shadow;   // with a shadow layer: black at the style's opacity where a shadow falls

    // The layers asked for, width x height, holding the key colour.
    static SheetLayers Made(const LayerOptions& options, int width, int height);
    // Every layer's key colour made transparent, once painting is done.
    void KeyOut();
};

// One painting's buffers, all over the same pixels as a drawing surface's:
// width x height from (originX, originY) of the sheet. Null for a layer not
// painted.
struct LayerBuffers {
    std::uint32_t* colour = nullptr;
    std::uint32_t* normals = nullptr;
    std::uint32_t* shadow = nullptr;
    int width = 0, height = 0, originX = 0, originY = 0;
};

// After a cell is painted into buffers (colours, and normals when they are
// painted): the normal layer takes the key colour wherever the colours have
// it, and the tree's shadow is cast from its silhouette, into the shadow
// layer, or onto the transparent pixels of the cell when baked (the tree's
// pixels stay as painted; the normals under a baked shadow face the viewer,
// at its alpha). Only the cell's square is touched, so cells can be finished
// on two threads at once. scratch is reused between cells.
void FinishCell(const SheetSettings& settings, const CellFrame& frame, const LayerOptions& options,
                const LayerBuffers& buffers, std::vector<std::uint8_t>& scratch);

// Writes the painted normals through the layout (the sheet's own, without
// its colour snapping), in the convention asked for: a DirectX map has its
// green mirrored, here, in place.
Status WriteNormalMapPng(RgbaImage& normals, NormalConvention convention, const SheetLayout& layout,
                         const PngEncoding& encoding, OutputStream& out);

}  // namespace treesheet
