// Exact Euclidean nearest opaque pixel by two separable passes: down each
// column to the nearest opaque row, then along each row over the lower
// envelope of the parabolas (x - q)^2 + dy(q)^2 (Felzenszwalb and
// Huttenlocher), keeping which column q wins.
#include "raster/alpha_bleed.h"

#include <limits>

namespace treesheet {

void AlphaBleeder::Bleed(std::uint32_t* pixels, int stride, int x0, int y0, int w, int h, std::uint32_t keyColour) {
    if (w <= 0 || h <= 0) return;
    const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    auto at = [&](int x, int y) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x0 + x)];
    };
    auto opaque = [&](std::uint32_t p) { return (p >> 24) != 0 && (p & 0xFFFFFFu) != keyColour; };

    // Down each column: the nearest opaque row above or below, or -1.
    nearestRow_.assign(size, -1);
    bool any = false;
    for (int x = 0; x < w; ++x) {
        int last = -1;
        for (int y = 0; y < h; ++y) {
            if (opaque(at(x, y))) last = y;
            nearestRow_[static_cast<std::size_t>(y) * w + x] = last;
        }
        last = -1;
        for (int y = h - 1; y >= 0; --y) {
            if (opaque(at(x, y))) last = y;
            int& nearest = nearestRow_[static_cast<std::size_t>(y) * w + x];
            if (last >= 0 && (nearest < 0 || last - y < y - nearest)) nearest = last;
        }
        any = any || nearestRow_[static_cast<std::size_t>(0) * w + x] >= 0;
    }
    if (!any) {
        // Nothing opaque to take a colour from: transparent black.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = 0;
        return;
    }

    // Along each row: which column's nearest opaque pixel is nearest overall.
    nearestColumn_.assign(size, -1);
    envelopeSites_.resize(static_cast<std::size_t>(w));
    envelopeBounds_.resize(static_cast<std::size_t>(w) + 1);
    columnCost_.resize(static_cast<std::size_t>(w));
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (int y = 0; y < h; ++y) {
        const int* rows = &nearestRow_[static_cast<std::size_t>(y) * w];
        int k = -1;
        for (int q = 0; q < w; ++q) {
            if (rows[q] < 0) continue;
            const long long dy = rows[q] - y;
            columnCost_[static_cast<std::size_t>(q)] = dy * dy;
            const double f = static_cast<double>(columnCost_[static_cast<std::size_t>(q)]) + static_cast<double>(q) * q;
            double s = -kInfinity;
            while (k >= 0) {
                const int v = envelopeSites_[static_cast<std::size_t>(k)];
                const double fv = static_cast<double>(columnCost_[static_cast<std::size_t>(v)]) + static_cast<double>(v) * v;
                s = (f - fv) / (2.0 * (q - v));
                if (s > envelopeBounds_[static_cast<std::size_t>(k)]) break;
                --k;
                s = -kInfinity;
            }
            ++k;
            envelopeSites_[static_cast<std::size_t>(k)] = q;
            envelopeBounds_[static_cast<std::size_t>(k)] = s;
        }
        if (k < 0) continue;  // no opaque pixel in any column: cannot happen once one exists
        envelopeBounds_[static_cast<std::size_t>(k) + 1] = kInfinity;
        int j = 0;
        for (int x = 0; x < w; ++x) {
            while (envelopeBounds_[static_cast<std::size_t>(j) + 1] < x) ++j;
            nearestColumn_[static_cast<std::size_t>(y) * w + x] = envelopeSites_[static_cast<std::size_t>(j)];
        }
    }

    // Colours are read from opaque pixels only, which are left as they are.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t& p = at(x, y);
            if (opaque(p)) continue;
            const int q = nearestColumn_[static_cast<std::size_t>(y) * w + x];
            const int r = nearestRow_[static_cast<std::size_t>(y) * w + q];
            p = at(q, r) & 0x00FFFFFFu;
        }
    }
}

}  // namespace treesheet
