// Software back buffer: scanline fill of convex polygons, clipped once per shape.
#include "raster/drawing_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/degrees.h"
#include "raster/surface_normal.h"

namespace treesheet {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Tables are kept for ovals up to this many points; larger ones (radii in the
// thousands of pixels) compute their points on the fly.
constexpr int kMaxCachedOvalPoints = 4096;

// Ovals more than a million pixels across are drawn with this many points;
// on any surface the difference from more points is far below a pixel.
constexpr int kMaxOvalPoints = 1 << 20;

// Ceiling for values known to lie well within int range.
inline int FastCeil(double v) {
    const int truncated = static_cast<int>(v);
    return truncated + (static_cast<double>(truncated) < v ? 1 : 0);
}

// Ceiling that saturates far outside any surface, so that huge or infinite
// shapes still clip correctly.
int SaturatingCeil(double v) {
    constexpr double kLimit = 1e9;
    if (!(v > -kLimit)) return -static_cast<int>(kLimit);
    if (v > kLimit) return static_cast<int>(kLimit);
    return FastCeil(v);
}

void FillOvalPoint(int k, int n, double& c, double& s) {
    double degrees = static_cast<double>(k) * 360.0 / n;
    c = CosDeg(degrees);
    s = SinDeg(degrees);
}

// The colour-only span: the colour, nothing else.
struct ColourSpan {
    std::uint32_t colour;
    void operator()(std::uint32_t* row, int, int c0, int c1) const { std::fill(row + c0, row + c1, colour); }
};

}  // namespace

DrawingSurface::DrawingSurface(std::uint32_t* pixels, int width, int height, int originX, int originY)
    : width_(width),
      height_(height),
      originX_(originX),
      originY_(originY),
      pixels_(pixels),
      clipX0_(originX),
      clipY0_(originY),
      clipX1_(originX + width),
      clipY1_(originY + height),
      spanLeft_(static_cast<std::size_t>(height)),
      spanRight_(static_cast<std::size_t>(height)) {}

std::uint32_t* DrawingSurface::BufferRow(int sheetRow) const {
    return pixels_ + static_cast<std::size_t>(sheetRow - originY_) * static_cast<std::size_t>(width_);
}

std::uint32_t DrawingSurface::PixelAt(int x, int y) const {
    if (x < originX_ || y < originY_ || x >= originX_ + width_ || y >= originY_ + height_) return 0;
    return BufferRow(y)[x - originX_];
}

void DrawingSurface::Clear() {
    for (int y = clipY0_; y < clipY1_; ++y) {
        std::uint32_t* row = BufferRow(y);
        std::fill(row + (clipX0_ - originX_), row + (clipX1_ - originX_), kOpaqueBlack);
    }
}

void DrawingSurface::FillNormalLayer(std::uint32_t value) {
    if (normals_ == nullptr) return;
    for (int y = clipY0_; y < clipY1_; ++y) {
        std::uint32_t* row = normals_ + (BufferRow(y) - pixels_);
        std::fill(row + (clipX0_ - originX_), row + (clipX1_ - originX_), value);
    }
}

// The span with a normal layer: the colour, and beside it the shape's id in
// the surface's table (ResolveNormals turns it into the normal), or, with the
// table full, the normal itself.
struct DrawingSurface::NormalSpan {
    std::uint32_t colour;
    std::uint32_t* pixels;
    std::uint32_t* normals;
    int originX;
    const ShapeSurface* surface;  // null: the id below is written
    std::uint32_t id;
    void operator()(std::uint32_t* row, int sheetRow, int c0, int c1) const {
        std::fill(row + c0, row + c1, colour);
        std::uint32_t* normalRow = normals + (row - pixels);
        if (surface == nullptr) {
            std::fill(normalRow + c0, normalRow + c1, id);
            return;
        }
        const float py = static_cast<float>(sheetRow) + 0.5f;
        for (int c = c0; c < c1; ++c) normalRow[c] = surface->EncodedNormalAt(static_cast<float>(c + originX) + 0.5f, py);
    }
};

// Shape ids sit below the lowest encoded normal (whose alpha is 255): id k
// is the table's entry k - 1, and 0 is nothing.
constexpr std::uint32_t kShapeIdEnd = 0x01000000u;

DrawingSurface::NormalSpan DrawingSurface::NormalSpanFor(const ShapeSurface& shape) {
    if (shapes_.size() + 1 >= kShapeIdEnd) {
        shapes_.push_back(shape);
        return {colour_, pixels_, normals_, originX_, &shapes_.back(), 0};
    }
    shapes_.push_back(shape);
    return {colour_, pixels_, normals_, originX_, nullptr, static_cast<std::uint32_t>(shapes_.size())};
}

void DrawingSurface::ResolveNormals() {
    if (normals_ != nullptr && !shapes_.empty()) {
        for (int y = clipY0_; y < clipY1_; ++y) {
            std::uint32_t* row = normals_ + (BufferRow(y) - pixels_) - originX_;
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = clipX0_; x < clipX1_; ++x) {
                const std::uint32_t id = row[x];
                if (id == 0 || id >= kShapeIdEnd) continue;
                row[x] = shapes_[id - 1].EncodedNormalAt(static_cast<float>(x) + 0.5f, py);
            }
        }
    }
    shapes_.clear();
}

void DrawingSurface::PutRow(int x, int y, const std::uint32_t* pixels, const std::uint32_t* normals, int count) {
    if (normals_ == nullptr) {
        PutRow(x, y, pixels, count);
        return;
    }
    if (y < clipY0_ || y >= clipY1_) return;
    const int begin = std::max(x, clipX0_);
    const int end = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + count, clipX1_));
    std::uint32_t* row = BufferRow(y) - originX_;
    std::uint32_t* normalRow = normals_ + (row - pixels_);
    for (int c = begin; c < end; ++c) {
        const std::uint32_t pixel = pixels[c - x];
        if (pixel == 0) continue;
        row[c] = pixel;
        normalRow[c] = normals[c - x];
    }
}

void DrawingSurface::PutRow(int x, int y, const std::uint32_t* pixels, int count) {
    if (y < clipY0_ || y >= clipY1_) return;
    const int begin = std::max(x, clipX0_);
    const int end = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + count, clipX1_));
    std::uint32_t* row = BufferRow(y) - originX_;
    for (int c = begin; c < end; ++c) {
        const std::uint32_t pixel = pixels[c - x];
        if (pixel != 0) row[c] = pixel;
    }
}

void DrawingSurface::SetColour(int red, int green, int blue) {
    auto clamp = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    colour_ = kOpaqueBlack | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

void DrawingSurface::SetClip(int x, int y, int w, int h) {
    // 64-bit ends so that x + w cannot overflow.
    auto x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + w, originX_ + width_);
    auto y1 = std::min<std::int64_t>(static_cast<std::int64_t>(y) + h, originY_ + height_);
    clipX0_ = std::clamp(x, originX_, originX_ + width_);
    clipY0_ = std::clamp(y, originY_, originY_ + height_);
    clipX1_ = static_cast<int>(std::max<std::int64_t>(x1, clipX0_));
    clipY1_ = static_cast<int>(std::max<std::int64_t>(y1, clipY0_));
}

void DrawingSurface::SetRotation(float degrees) {
    rotationDegrees_ = degrees;
    rotationSin_ = SinDeg(degrees);
    rotationCos_ = CosDeg(degrees);
    rotated_ = !(rotationSin_ == 0.0 && rotationCos_ == 1.0);
}

void DrawingSurface::Transform(double ox, double oy, const double* us, const double* vs, int n,
                               double* xs, double* ys) const {
    if (!rotated_) {
        for (int i = 0; i < n; ++i) {
            xs[i] = ox + us[i];
            ys[i] = oy + vs[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        xs[i] = ox + us[i] * rotationCos_ - vs[i] * rotationSin_;
        ys[i] = oy + us[i] * rotationSin_ + vs[i] * rotationCos_;
    }
}

void DrawingSurface::SetCut(double a, double b, double c) {
    cut_ = true;
    cutA_ = a;
    cutB_ = b;
    cutC_ = c;
}

bool DrawingSurface::Logged(LoggedShape::Kind kind, float x, float y, float w, float h, CylinderAxis axis) {
    if (log_ == nullptr) return false;
    log_->push_back({kind, axis, normals_ != nullptr, x, y, w, h, rotationDegrees_, colour_, body_, tag_});
    return true;
}

void DrawingSurface::Replay(const LoggedShape& shape) {
    colour_ = shape.colour;
    // Most shapes of a tree share their turn: its sine and cosine are kept.
    if (shape.degrees != rotationDegrees_) SetRotation(shape.degrees);
    body_ = shape.body;
    std::uint32_t* normals = normals_;
    if (!shape.normals) normals_ = nullptr;
    if (shape.kind == LoggedShape::Kind::kRect) {
        FillRect(shape.x, shape.y, shape.w, shape.h, shape.axis);
    } else {
        FillOval(shape.x, shape.y, shape.w, shape.h);
    }
    normals_ = normals;
}

int DrawingSurface::CutSide(const double* xs, const double* ys, int n) const {
    if (!cut_) return 1;
    int kept = 0;
    for (int i = 0; i < n; ++i) kept += cutA_ * xs[i] + cutB_ * ys[i] - cutC_ <= 0.0 ? 1 : 0;
    return kept == n ? 1 : (kept == 0 ? -1 : 0);
}

template <class Span>
void DrawingSurface::FillCut(const double* xs, const double* ys, int n, const Span& span) {
    // Sutherland and Hodgman's clip against one line: a convex polygon stays
    // convex, with at most one point more.
    cutXs_.clear();
    cutYs_.clear();
    auto side = [&](int i) { return cutA_ * xs[i] + cutB_ * ys[i] - cutC_; };
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 == n ? 0 : i + 1;
        const double si = side(i), sj = side(j);
        if (si <= 0.0) {
            cutXs_.push_back(xs[i]);
            cutYs_.push_back(ys[i]);
        }
        if ((si <= 0.0) != (sj <= 0.0)) {
            const double t = si / (si - sj);
            cutXs_.push_back(xs[i] + t * (xs[j] - xs[i]));
            cutYs_.push_back(ys[i] + t * (ys[j] - ys[i]));
        }
    }
    if (cutXs_.size() < 3) return;
    FillConvexPolygon(cutXs_.data(), cutYs_.data(), static_cast<int>(cutXs_.size()), span);
}

void DrawingSurface::FillRect(float x, float y, float w, float h, CylinderAxis axis) {
    if (w == 0.0f || h == 0.0f) return;
    if (Logged(LoggedShape::Kind::kRect, x, y, w, h, axis)) return;
    const double us[4] = {0.0, w, w, 0.0};
    const double vs[4] = {0.0, 0.0, h, h};
    double xs[4];
    double ys[4];
    Transform(x, y, us, vs, 4, xs, ys);
    // A shape wholly on one side of the cut is kept or dropped whole.
    const int cut = CutSide(xs, ys, 4);
    if (cut < 0) return;
    if (normals_ == nullptr) {
        if (cut == 0) {
            FillCut(xs, ys, 4, ColourSpan{colour_});
        } else {
            FillConvexPolygon(xs, ys, 4, ColourSpan{colour_});
        }
        return;
    }
    // The rectangle's centre is its local (w / 2, h / 2), turned about (x, y).
    const ShapeSurface cylinder = ShapeSurface::Cylinder(
        0.5 * (xs[0] + xs[2]), 0.5 * (ys[0] + ys[2]), w, h,
        axis == CylinderAxis::kAlongWidth ? ShapeSurface::Solid::kCylinderAlongWidth
                                          : ShapeSurface::Solid::kCylinderAlongHeight);
    const NormalSpan span = NormalSpanFor(cylinder.Placed(rotationCos_, rotationSin_, body_));
    if (cut == 0) {
        FillCut(xs, ys, 4, span);
    } else {
        FillConvexPolygon(xs, ys, 4, span);
    }
}

const std::vector<double>& DrawingSurface::OvalTable(int n) {
    std::size_t slot = static_cast<std::size_t>(n / 4);
    if (ovalTables_.size() <= slot) ovalTables_.resize(slot + 1);
    std::vector<double>& table = ovalTables_[slot];
    if (table.empty()) {
        table.resize(static_cast<std::size_t>(2 * n));
        for (int k = 0; k < n; ++k) FillOvalPoint(k, n, table[k], table[n + k]);
    }
    return table;
}

void DrawingSurface::FillOval(float x, float y, float w, float h) {
    if (w == 0.0f || h == 0.0f) return;
    if (Logged(LoggedShape::Kind::kOval, x, y, w, h, CylinderAxis::kAlongHeight)) return;
    double rx = static_cast<double>(w) / 2.0;
    double ry = static_cast<double>(h) / 2.0;
    double count = std::trunc(std::abs(rx) + std::abs(ry));
    if (!(count < static_cast<double>(std::numeric_limits<int>::max() / 4))) return;
    int n = std::clamp(static_cast<int>(count), 12, kMaxOvalPoints) & ~3;

    // Layout of scratch_: us, vs, xs, ys, each n long.
    if (scratch_.size() < static_cast<std::size_t>(4 * n)) scratch_.resize(static_cast<std::size_t>(4 * n));
    double* us = scratch_.data();
    double* vs = us + n;
    double* xs = vs + n;
    double* ys = xs + n;
    const double ox = x;
    const double oy = y;
    const double* table = n <= kMaxCachedOvalPoints ? OvalTable(n).data() : nullptr;
    if (table != nullptr && !rotated_) {
        // The common case, in one pass: the same sums Transform forms.
        for (int k = 0; k < n; ++k) {
            xs[k] = ox + (rx + rx * table[k]);
            ys[k] = oy + (ry - ry * table[n + k]);
        }
    } else {
        for (int k = 0; k < n; ++k) {
            double c, s;
            if (table != nullptr) {
                c = table[k];
                s = table[n + k];
            } else {
                FillOvalPoint(k, n, c, s);
            }
            us[k] = rx + rx * c;
            vs[k] = ry - ry * s;
        }
        Transform(ox, oy, us, vs, n, xs, ys);
    }
    // Unturned, the point list runs top to bottom monotonically along both
    // halves, which the faster chain walk relies on.
    const int top = ry > 0 ? n / 4 : 3 * n / 4;
    const int cut = CutSide(xs, ys, n);
    if (cut < 0) return;
    if (normals_ == nullptr) {
        const ColourSpan span{colour_};
        if (cut == 0) {
            FillCut(xs, ys, n, span);
        } else if (rotated_) {
            FillConvexPolygon(xs, ys, n, span);
        } else {
            FillMonotoneChains(xs, ys, n, top, (top + n / 2) % n, span);
        }
        return;
    }
    // The dome's centre is the oval's local (rx, ry), turned about (x, y).
    const ShapeSurface dome = ShapeSurface::Dome(ox + rx * rotationCos_ - ry * rotationSin_,
                                                 oy + rx * rotationSin_ + ry * rotationCos_, rx, ry);
    const NormalSpan span = NormalSpanFor(dome.Placed(rotationCos_, rotationSin_, body_));
    if (cut == 0) {
        FillCut(xs, ys, n, span);
    } else if (rotated_) {
        FillConvexPolygon(xs, ys, n, span);
    } else {
        FillMonotoneChains(xs, ys, n, top, (top + n / 2) % n, span);
    }
}

namespace {

// One side of a convex polygon, walked edge by edge from its top vertex down.
// An edge's slope is worked out only when a row centre falls on it, with the
// same expression as FillConvexPolygon, so both give identical spans.
struct ChainWalk {
    const double* xs;
    const double* ys;
    int n;
    int step;  // +1 or -1 around the point list
    int at;    // the current edge runs from point at to point at + step
    int end;   // the bottom point
    int next = 0;
    double xa = 0, ya = 0, yb = 0, slope = 0;
    bool sloped = false;

    void Load() {
        next = at + step;
        next = next == n ? 0 : (next < 0 ? n - 1 : next);
        xa = xs[at];
        ya = ys[at];
        yb = ys[next];
        sloped = false;
    }
    // x where the edge holding centreY (ya <= centreY < yb) crosses it.
    double XAt(double centreY) {
        while (!(centreY < yb) && at != end) {
            at = next;
            Load();
        }
        if (!sloped) {
            slope = yb > ya ? (xs[next] - xa) / (yb - ya) : 0.0;
            sloped = true;
        }
        return xa + (centreY - ya) * slope;
    }
};

}  // namespace

template <class Span>
void DrawingSurface::FillMonotoneChains(const double* xs, const double* ys, int n, int top, int bottom,
                                        const Span& span) {
    // Rows whose centre lies in [top y, bottom y), within the clip; same
    // rule and same edge arithmetic as FillConvexPolygon.
    constexpr double kNear = 1e8;
    if (!(ys[top] > -kNear && ys[bottom] < kNear && xs[0] > -kNear && xs[0] < kNear &&
          xs[n / 2] > -kNear && xs[n / 2] < kNear)) {
        FillConvexPolygon(xs, ys, n, span);
        return;
    }
    const int rowBegin = std::max(clipY0_, FastCeil(ys[top] - 0.5));
    const int rowEnd = std::min(clipY1_, FastCeil(ys[bottom] - 0.5));
    if (rowBegin >= rowEnd || clipX0_ >= clipX1_) return;

    ChainWalk forward{xs, ys, n, +1, top, bottom};
    ChainWalk backward{xs, ys, n, -1, top, bottom};
    forward.Load();
    backward.Load();
    // Locals, so the pixel stores cannot force the members to be re-read.
    const int clipX0 = clipX0_;
    const int clipX1 = clipX1_;
    const int originX = originX_;
    std::uint32_t* row = BufferRow(rowBegin);
    for (int r = rowBegin; r < rowEnd; ++r, row += width_) {
        const double centreY = r + 0.5;
        const double a = forward.XAt(centreY);
        const double b = backward.XAt(centreY);
        const double left = std::min(a, b);
        const double right = std::max(a, b);
        if (!(left < right)) continue;
        const int c0 = std::max(clipX0, FastCeil(left - 0.5)) - originX;
        const int c1 = std::min(clipX1, FastCeil(right - 0.5)) - originX;
        if (c0 < c1) span(row, r, c0, c1);
    }
}

template <class Span>
void DrawingSurface::FillConvexPolygon(const double* xs, const double* ys, int n, const Span& span) {
    double yMin = ys[0];
    double yMax = ys[0];
    double xMin = xs[0];
    double xMax = xs[0];
    for (int i = 1; i < n; ++i) {
        yMin = std::min(yMin, ys[i]);
        yMax = std::max(yMax, ys[i]);
        xMin = std::min(xMin, xs[i]);
        xMax = std::max(xMax, xs[i]);
    }
    // Shapes near the surface (all of the painters' shapes) take ceilings
    // without range checks; far-off or non-finite ones saturate.
    constexpr double kNear = 1e8;
    const bool near = yMin > -kNear && yMax < kNear && xMin > -kNear && xMax < kNear;
    auto ceilToInt = [near](double v) { return near ? FastCeil(v) : SaturatingCeil(v); };
    // Rows whose centre r + 0.5 lies in [yMin, yMax), within the clip.
    int rowBegin = std::max(clipY0_, ceilToInt(yMin - 0.5));
    int rowEnd = std::min(clipY1_, ceilToInt(yMax - 0.5));
    if (rowBegin >= rowEnd || clipX0_ >= clipX1_) return;

    // Span limits are kept per buffer row: the sheet's row r is r - originY.
    double* left = spanLeft_.data() - originY_;
    double* right = spanRight_.data() - originY_;
    std::fill(left + rowBegin, left + rowEnd, std::numeric_limits<double>::infinity());
    std::fill(right + rowBegin, right + rowEnd, -std::numeric_limits<double>::infinity());

    // Every edge widens the span of each row whose centre it crosses, taking
    // each edge's rows half-open so a vertex on a row centre counts once per side.
    for (int i = 0; i < n; ++i) {
        int j = (i + 1 == n) ? 0 : i + 1;
        double xa = xs[i], ya = ys[i], xb = xs[j], yb = ys[j];
        if (ya == yb) continue;
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        int r0 = std::max(rowBegin, ceilToInt(ya - 0.5));
        int r1 = std::min(rowEnd, ceilToInt(yb - 0.5));
        if (r0 >= r1) continue;  // most edges of a small oval cross no row centre
        double slope = (xb - xa) / (yb - ya);
        for (int r = r0; r < r1; ++r) {
            double x = xa + ((r + 0.5) - ya) * slope;
            left[r] = std::min(left[r], x);
            right[r] = std::max(right[r], x);
        }
    }

    // In each row, the pixels whose centre lies in [left, right).
    for (int r = rowBegin; r < rowEnd; ++r) {
        if (!(left[r] < right[r])) continue;
        int c0 = std::max(clipX0_, ceilToInt(left[r] - 0.5));
        int c1 = std::min(clipX1_, ceilToInt(right[r] - 0.5));
        if (c0 >= c1) continue;
        span(BufferRow(r), r, c0 - originX_, c1 - originX_);
    }
}

}  // namespace treesheet
