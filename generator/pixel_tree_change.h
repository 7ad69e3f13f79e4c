// A change made to a pixel tree between its stages: to its form before it
// becomes pixels, and to its pixels and shading before they are written. A
// tree's variants (its seasons, growing up, cut down, falling) are the still
// tree through such a change: its draws, its form and its shade stage stay
// the ones the still tree has, so its outline and its clean pixels do too.
#pragma once

#include "generator/crown_painter.h"
#include "generator/pixel_canvas.h"
#include "generator/pixel_shade.h"
#include "generator/tree_form.h"

namespace treesheet {

class PixelTreeChange {
public:
    // The tree's form, about to be rasterised into canvas.
    virtual void Reshape(TreeForm& form, const PixelCanvas& canvas) const = 0;
    // Its pixels once the shape stage is done, and how they will be shaded;
    // style is the cell's.
    virtual void Finish(TreeShape& shape, ShadeRequest& shade, const CrownStyle& style) const = 0;

protected:
    ~PixelTreeChange() = default;
};

}  // namespace treesheet
