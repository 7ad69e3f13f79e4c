// The drawing state (colour, rotation, clip) and its fills over a pixel
// buffer that the caller owns. It knows nothing of windows or pacing: whoever
// owns the buffer shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/rgba_image.h"
#include "raster/shape_surface.h"

namespace treesheet {

// Pixel rule: pixel (px, py) is filled when its centre (px + 0.5, py + 0.5)
// lies inside the shape. A centre exactly on the boundary counts as inside on
// the shape's top and left edges and outside on its bottom and right edges
// (rows are taken from [top, bottom), and in each row the span [left, right)),
// so shapes that share an edge never both claim the pixels along it.
class DrawingSurface {
public:
    // Colour white, rotation 0, no clip, over width * height pixels owned by
    // the caller (0xAARRGGBB, row 0 at the top), left as they are. Two
    // surfaces over one buffer, each with its own state, can paint disjoint
    // cells from two threads. The buffer holds the sheet's pixels from
    // (originX, originY) on: shapes are worked out in sheet coordinates, so a
    // cell painted into a buffer of its own size gets exactly the pixels it
    // gets in the whole sheet.
    DrawingSurface(std::uint32_t* pixels, int width, int height, int originX = 0, int originY = 0);
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills the buffer (within the clip) with opaque black.
    void Clear();
    // Each channel clamped to 0..255.
    void SetColour(int red, int green, int blue);
    // Later drawing touches only x <= px < x + w, y <= py < y + h (sheet
    // coordinates), within the buffer.
    void SetClip(int x, int y, int w, int h);
    // Degrees; later shapes turn clockwise by this angle about their (x, y).
    void SetRotation(float degrees);

    // Which side of a rectangle its surface, a cylinder, lies along for the
    // normal layer: its height (a trunk standing in it) or its width (a limb
    // drawn from one end to the other).
    enum class CylinderAxis : std::uint8_t { kAlongHeight, kAlongWidth };
    // The quadrilateral with local corners (0, 0), (w, 0), (w, h), (0, h).
    void FillRect(float x, float y, float w, float h, CylinderAxis axis = CylinderAxis::kAlongHeight);
    // The convex polygon of n points (rx + rx cos t, ry - ry sin t), t = k * 360 / n,
    // with rx = w / 2, ry = h / 2 and n = trunc(|rx| + |ry|), at least 12, a multiple of 4.
    void FillOval(float x, float y, float w, float h);

    // Writes count pixels of row y from column x on (sheet coordinates),
    // within the clip, as given: each non-zero entry is stored as it is,
    // each zero entry leaves the pixel under it. The colour is not used.
    void PutRow(int x, int y, const std::uint32_t* pixels, int count);
    // The same, and with a normal layer each stored pixel's normal from
    // normals (encoded, as the layer holds them) beside it.
    void PutRow(int x, int y, const std::uint32_t* pixels, const std::uint32_t* normals, int count);

    // The normal layer: a second buffer of the same size and origin, owned
    // by the caller, or null for none (the default). While it is set, every
    // fill also stores, for each pixel it paints, the surface normal of its
    // shape there (raster/shape_surface.h): an oval is a dome over its
    // ellipse (its centre faces the viewer, its rim outwards), a rectangle a
    // cylinder, each in its own turned frame. So where shapes overlap, the
    // normal is the one of the shape whose colour shows. Without the layer
    // the fills are the colour-only ones.
    void SetNormalLayer(std::uint32_t* normals) { normals_ = normals; }
    std::uint32_t* NormalLayer() const { return normals_; }

    // A body the next shapes lie on, for the normal layer (NormalBody in
    // raster/shape_surface.h). It changes no colour.
    using NormalBody = treesheet::NormalBody;
    void SetNormalBody(const NormalBody& body) { body_ = body; }
    void ClearNormalBody() { body_.share = 0.0; }
    // Fills the normal layer (within the clip) with value; nothing without one.
    void FillNormalLayer(std::uint32_t value);
    // While painting, the fills mark each pixel of the normal layer with the
    // shape that painted it last; this turns the marks within the clip into
    // the shapes' normals there. So each pixel's normal is worked out once,
    // however many shapes overlap it. Call it once the clip's shapes are all
    // drawn (a cell's, say), before the clip moves.
    void ResolveNormals();

    const std::uint32_t* Pixels() const { return pixels_; }
    std::uint32_t Colour() const { return colour_; }
    // The pixel at (x, y) in sheet coordinates, or 0 outside the buffer.
    std::uint32_t PixelAt(int x, int y) const;

    // A straight cut: while set, the fills paint only the pixels whose
    // centre (px + 0.5, py + 0.5) has a * x + b * y <= c (sheet pixels), each
    // shape clipped to that half-plane before it is filled. A painter cuts
    // a tree across its trunk with it, however the tree is turned.
    void SetCut(double a, double b, double c);
    void ClearCut() { cut_ = false; }

    // One shape as a fill would paint it: the fill and its arguments, and
    // the state it is painted in.
    struct LoggedShape {
        enum class Kind : std::uint8_t { kRect, kOval };
        Kind kind = Kind::kOval;
        CylinderAxis axis = CylinderAxis::kAlongHeight;
        bool normals = true;  // whether the normal layer was set: a shape may paint colour alone
        float x = 0, y = 0, w = 0, h = 0;
        float degrees = 0;  // the rotation
        std::uint32_t colour = 0;
        NormalBody body;
        std::uint32_t tag = 0;  // what the painter said the shape is (SetShapeTag)
    };
    // The shape log: while set, every fill is recorded there, with the
    // state it would be painted in and the current tag, and paints nothing.
    // Replay paints a recorded shape as its fill would have (changed or
    // not), leaving the surface in its state. So a painter can record a
    // tree once and paint it again recoloured, moved, turned or in part.
    void SetShapeLog(std::vector<LoggedShape>* log) { log_ = log; }
    void SetShapeTag(std::uint32_t tag) { tag_ = tag; }
    void Replay(const LoggedShape& shape);

private:
    // The span filler of a shape with a normal layer, and the one of the
    // next shape, recorded in the table.
    struct NormalSpan;
    NormalSpan NormalSpanFor(const ShapeSurface& shape);
    // Fills the convex polygon of n vertices (x, y), already mapped through
    // the rotation, handing each row's span to span(row, sheetRow, c0, c1)
    // (buffer row and columns [c0, c1) of the buffer).
    template <class Span>
    void FillConvexPolygon(const double* xs, const double* ys, int n, const Span& span);
    // The same fill for a convex polygon whose points run monotonically down
    // from index top to index bottom both ways round (an unturned oval).
    template <class Span>
    void FillMonotoneChains(const double* xs, const double* ys, int n, int top, int bottom, const Span& span);
    // Maps local (u, v) about the origin (ox, oy) with the current rotation.
    void Transform(double ox, double oy, const double* us, const double* vs, int n, double* xs,
                   double* ys) const;
    const std::vector<double>& OvalTable(int n);
    // The buffer row that holds the sheet's row.
    std::uint32_t* BufferRow(int sheetRow) const;
    // Records the fill in the shape log; false when there is none.
    bool Logged(LoggedShape::Kind kind, float x, float y, float w, float h, CylinderAxis axis);
    // The polygon of n points cut to the half-plane of SetCut (into the
    // cut buffers), filled as a convex polygon.
    template <class Span>
    void FillCut(const double* xs, const double* ys, int n, const Span& span);
    // Where the polygon of n points lies against the cut: 1 wholly kept
    // (or no cut), -1 wholly dropped, 0 across it.
    int CutSide(const double* xs, const double* ys, int n) const;

    int width_;
    int height_;
    int originX_;
    int originY_;
    std::uint32_t* pixels_;
    std::uint32_t* normals_ = nullptr;
    NormalBody body_;
    // The shapes drawn since the normals were last resolved, by id - 1.
    std::vector<ShapeSurface> shapes_;
    std::uint32_t colour_ = 0xFFFFFFFFu;
    double rotationSin_ = 0.0;
    double rotationCos_ = 1.0;
    float rotationDegrees_ = 0.0f;
    bool rotated_ = false;
    bool cut_ = false;
    double cutA_ = 0.0, cutB_ = 0.0, cutC_ = 0.0;
    std::vector<double> cutXs_, cutYs_;
    std::vector<LoggedShape>* log_ = nullptr;
    std::uint32_t tag_ = 0;
    int clipX0_, clipY0_, clipX1_, clipY1_;  // in sheet coordinates

    // Per-row span limits for the polygon fill, reused across shapes.
    std::vector<double> spanLeft_;
    std::vector<double> spanRight_;
    // Oval tables: for each n, n cosines then n sines of k * 360 / n degrees.
    std::vector<std::vector<double>> ovalTables_;
    std::vector<double> scratch_;
};

}  // namespace treesheet
