// The stem is found from the bottom up: the narrowest row of the tree's lower
// half is the bare trunk's width (outline included); rows no wider than it
// and a pixel are bare trunk, the wider rows below them the root flare (under
// its own outline's row), and every row above the crown.
#include "tests/tree_measure.h"

#include <algorithm>
#include <set>

#include "raster/colour_quantizer.h"

namespace treesheet::testing {

std::string TreeMeasure::Describe() const {
    return "opaque " + std::to_string(opaque) + ", colours " + std::to_string(colours) + ", isolated " +
           std::to_string(isolated) + ", holes " + std::to_string(holes) + ", edge pixels " +
           std::to_string(edgePixels) + ", L left/right " + std::to_string(leftL) + "/" + std::to_string(rightL) +
           ", upper/lower " + std::to_string(upperL) + "/" + std::to_string(lowerL) + ", bare trunk rows " +
           std::to_string(bareTrunkRows);
}

TreeMeasure MeasureTree(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge) {
    auto pixel = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= edge || y >= edge) return 0;
        const std::int32_t sx = left + x, sy = top + y;
        if (sx >= image.width || sy >= image.height) return 0;
        return image.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(sx)];
    };
    auto opaque = [&](std::int32_t x, std::int32_t y) { return (pixel(x, y) >> 24) != 0; };

    TreeMeasure m;
    std::set<std::uint32_t> colours;
    std::vector<std::int32_t> rowCount(static_cast<std::size_t>(edge), 0);
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y)) {
                if (opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1)) ++m.holes;
                continue;
            }
            ++m.opaque;
            ++rowCount[static_cast<std::size_t>(y)];
            colours.insert(pixel(x, y));
            if (y == 0 || x == 0 || x == edge - 1) ++m.edgePixels;
            bool alone = true;
            for (std::int32_t dy = -1; dy <= 1 && alone; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && opaque(x + dx, y + dy) && pixel(x + dx, y + dy) == pixel(x, y)) alone = false;
            if (alone) ++m.isolated;
        }
    }
    m.colours = static_cast<std::int32_t>(colours.size());
    if (m.opaque == 0) return m;

    std::int32_t firstRow = 0, lastRow = edge - 1;
    while (rowCount[static_cast<std::size_t>(firstRow)] == 0) ++firstRow;
    while (rowCount[static_cast<std::size_t>(lastRow)] == 0) --lastRow;
    std::int32_t stem = edge;
    for (std::int32_t y = (firstRow + lastRow) / 2; y <= lastRow; ++y) stem = std::min(stem, rowCount[static_cast<std::size_t>(y)]);
    // Up from the bottom: the flare's outline, the flare, then the bare
    // trunk, then the crown.
    std::int32_t y = lastRow;
    while (y > firstRow && rowCount[static_cast<std::size_t>(y)] <= stem + 1) --y;
    while (y > firstRow && rowCount[static_cast<std::size_t>(y)] > stem + 1) --y;
    while (y > firstRow && rowCount[static_cast<std::size_t>(y)] <= stem + 1) {
        ++m.bareTrunkRows;
        --y;
    }
    const std::int32_t crownBottom = y;
    if (crownBottom <= firstRow) return m;

    std::int32_t minX = edge, maxX = -1;
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy)
        for (std::int32_t x = 0; x < edge; ++x)
            if (opaque(x, cy)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // Halves by pixel centres: a middle column of an odd width belongs to neither.
    const double middleX = 0.5 * (minX + maxX + 1), middleY = 0.5 * (firstRow + crownBottom + 1);
    double sums[4] = {}, counts[4] = {};
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, cy) || !opaque(x - 1, cy) || !opaque(x + 1, cy) || !opaque(x, cy - 1) || !opaque(x, cy + 1)) continue;
            const double lightness = OkLab(pixel(x, cy) & 0xFFFFFFu)[0];
            const double cx = x + 0.5, centreY = cy + 0.5;
            if (cx < middleX) { sums[0] += lightness; ++counts[0]; }
            if (cx > middleX) { sums[1] += lightness; ++counts[1]; }
            if (centreY < middleY) { sums[2] += lightness; ++counts[2]; }
            if (centreY > middleY) { sums[3] += lightness; ++counts[3]; }
        }
    }
    if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0 || counts[3] == 0) return m;
    m.crownFound = true;
    m.leftL = sums[0] / counts[0];
    m.rightL = sums[1] / counts[1];
    m.upperL = sums[2] / counts[2];
    m.lowerL = sums[3] / counts[3];
    return m;
}

}  // namespace treesheet::testing
