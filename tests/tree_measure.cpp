// The stem is found from the bottom up: the narrowest (or the commonest) row
// of the tree's lower half is the bare trunk's width (outline included); rows
// no wider than it and a pixel are bare trunk, the wider rows below them the
// root flare (under its own outline's row), and every row above the crown.
#include "tests/tree_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <limits>
#include <set>
#include <vector>

#include "generator/sheet_plan.h"
#include "raster/colour_quantizer.h"
#include "sheet/sheet_layout.h"

namespace treesheet::testing {

SheetSettings GridOfCells(float cellSize, std::int32_t columns, std::int32_t rows, TreeStyle style) {
    SheetSettings settings;
    settings.cellSize = cellSize;
    settings.sheetWidth = static_cast<std::int32_t>(static_cast<double>(columns) * cellSize);
    settings.sheetHeight = static_cast<std::int32_t>(static_cast<double>(rows) * cellSize);
    settings.style = std::make_shared<const TreeStyle>(std::move(style));
    return settings;
}

SquareSheet EveryTreeInSquares(const SheetSettings& settings, std::uint32_t seed, int frames, double sway) {
    const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, seed));
    std::vector<TreeSource> trees;
    for (std::int32_t row = 0; row < plan->rows; ++row)
        for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
    SquareSheet sheet;
    EXPECT_TRUE(PaintSquareSheet(settings, trees, frames, sway, ColumnCount(settings), sheet));
    return sheet;
}

std::string TreeMeasure::Describe() const {
    return "opaque " + std::to_string(opaque) + ", colours " + std::to_string(colours) + ", isolated " +
           std::to_string(isolated) + ", holes " + std::to_string(holes) + ", edge pixels " +
           std::to_string(edgePixels) + ", L left/right " + std::to_string(leftL) + "/" + std::to_string(rightL) +
           ", upper/lower " + std::to_string(upperL) + "/" + std::to_string(lowerL) + ", bare trunk rows " +
           std::to_string(bareTrunkRows);
}

namespace {

// The pixels of one edge x edge cell at (left, top) of an image, by cell
// coordinates: transparent outside the cell or past the image's edge.
struct CellPixels {
    const RgbaImage& image;
    std::int32_t left, top, edge;

    std::uint32_t operator()(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= edge || y >= edge) return 0;
        const std::int32_t sx = left + x, sy = top + y;
        if (sx >= image.width || sy >= image.height) return 0;
        return image.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(sx)];
    }
};

// The bare trunk by the commonest row width of the lower half (of rows at
// most two thirds as wide as the widest): from the
// bottom up, within the rows of foot, flare and outline (a sixth of the box,
// at least five rows), the longest run of rows no wider than the stem and a
// third (at least a pixel), so that a trunk may taper or curve.
struct BareTrunk {
    std::int32_t stem = 0, rows = 0;
    std::int32_t bottom = 0;       // the lowest bare row
    std::int32_t crownBottom = 0;  // the row above the highest
};

BareTrunk FindBareTrunk(const std::vector<std::int32_t>& count, std::int32_t firstRow, std::int32_t lastRow) {
    BareTrunk trunk;
    const std::int32_t height = lastRow - firstRow + 1;
    // Rows more than two thirds as wide as the widest are crown, not stem: they do not vote.
    std::int32_t widest = 0;
    for (std::int32_t y = firstRow; y <= lastRow; ++y) widest = std::max(widest, count[static_cast<std::size_t>(y)]);
    std::map<std::int32_t, std::int32_t> widths;
    for (std::int32_t y = firstRow + height / 2; y <= lastRow; ++y) {
        const std::int32_t c = count[static_cast<std::size_t>(y)];
        if (3 * c <= 2 * widest) ++widths[c];
    }
    std::int32_t seen = 0;
    for (const auto& [width, rows] : widths) {
        if (rows > seen) {
            trunk.stem = width;
            seen = rows;
        }
    }
    auto stemRow = [&](std::int32_t y) {
        const std::int32_t c = count[static_cast<std::size_t>(y)];
        return c > 0 && c <= trunk.stem + std::max(1, trunk.stem / 3);
    };
    trunk.bottom = lastRow;
    trunk.crownBottom = lastRow;
    for (std::int32_t start = lastRow; start >= std::max(firstRow + 1, lastRow - std::max(4, height / 6)); --start) {
        std::int32_t up = start, run = 0;
        while (up > firstRow && stemRow(up)) {
            ++run;
            --up;
        }
        if (run > trunk.rows) {
            trunk.rows = run;
            trunk.bottom = start;
            trunk.crownBottom = up;
        }
    }
    return trunk;
}

// Where the crown ends: the bare trunk's rows found from the bottom up, the
// flare's outline, the flare, then the bare trunk (kNarrowestRow), or as
// FindBareTrunk finds them; all crown with kNoTrunk.
struct CrownSplit {
    std::int32_t crownBottom = 0, bareRows = 0, bareBottom = 0;
};

CrownSplit SplitCrown(const std::vector<std::int32_t>& rowCount, std::int32_t firstRow, std::int32_t lastRow,
                      StemFinder finder) {
    CrownSplit split{lastRow, 0, lastRow};
    auto count = [&](std::int32_t y) { return rowCount[static_cast<std::size_t>(y)]; };
    if (finder == StemFinder::kNarrowestRow) {
        std::int32_t stem = std::numeric_limits<std::int32_t>::max();
        for (std::int32_t y = (firstRow + lastRow) / 2; y <= lastRow; ++y) stem = std::min(stem, count(y));
        std::int32_t y = lastRow;
        while (y > firstRow && count(y) <= stem + 1) --y;
        while (y > firstRow && count(y) > stem + 1) --y;
        split.bareBottom = y;
        while (y > firstRow && count(y) <= stem + 1) {
            ++split.bareRows;
            --y;
        }
        split.crownBottom = y;
    } else if (finder == StemFinder::kCommonestRow) {
        const BareTrunk trunk = FindBareTrunk(rowCount, firstRow, lastRow);
        split = {trunk.crownBottom, trunk.rows, trunk.bottom};
    }
    return split;
}

}  // namespace

TreeMeasure MeasureTree(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge, StemFinder finder) {
    const CellPixels pixel{image, left, top, edge};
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
    const CrownSplit split = SplitCrown(rowCount, firstRow, lastRow, finder);
    m.bareTrunkRows = split.bareRows;
    const std::int32_t y = split.crownBottom;
    const std::int32_t crownBottom = y;
    if (crownBottom <= firstRow) return m;

    std::int32_t minX = edge, maxX = -1;
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy)
        for (std::int32_t x = 0; x < edge; ++x)
            if (opaque(x, cy)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // The outline's colours: the colours most of whose pixels lie on the
    // silhouette's edge (a selective outline also takes a part's darkest
    // tone along its lit edge, a tone that mostly lies inside). Inside thin
    // limbs and fronds the outline between two of them is walled in by
    // opaque pixels, so the species' measure leaves out those colours too.
    std::set<std::uint32_t> outline;
    if (finder != StemFinder::kNarrowestRow) {
        std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> onEdge;  // colour: edge pixels, all pixels
        for (std::int32_t oy = 0; oy < edge; ++oy) {
            for (std::int32_t x = 0; x < edge; ++x) {
                if (!opaque(x, oy)) continue;
                auto& [edgeCount, all] = onEdge[pixel(x, oy)];
                ++all;
                if (!opaque(x - 1, oy) || !opaque(x + 1, oy) || !opaque(x, oy - 1) || !opaque(x, oy + 1)) ++edgeCount;
            }
        }
        for (const auto& [colour, counts] : onEdge)
            if (2 * counts.first > counts.second) outline.insert(colour);
    }
    // Halves by pixel centres: a middle column of an odd width belongs to neither.
    const double middleX = 0.5 * (minX + maxX + 1), middleY = 0.5 * (firstRow + crownBottom + 1);
    double sums[4] = {}, counts[4] = {};
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, cy) || !opaque(x - 1, cy) || !opaque(x + 1, cy) || !opaque(x, cy - 1) || !opaque(x, cy + 1)) continue;
            if (outline.count(pixel(x, cy)) > 0) continue;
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

namespace treesheet::testing {

std::string Silhouette::Describe() const {
    return "box " + std::to_string(width) + " x " + std::to_string(height) + ", widest row " + std::to_string(widestRow) +
           ", top quarter's widest " + std::to_string(topQuarterWidest) + ", stem " + std::to_string(stemWidth) +
           ", bare trunk rows " + std::to_string(bareTrunkRows) + ", crown's widest " + std::to_string(crownWidest) +
           ", L trunk/crown " + std::to_string(trunkL) + "/" + std::to_string(crownL) + ", green pixels " +
           std::to_string(greenPixels) + ", upper mass " + std::to_string(upperMass) + ", crown run " + std::to_string(crownRun);
}

Silhouette MeasureSilhouette(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge) {
    const CellPixels pixel{image, left, top, edge};
    auto opaque = [&](std::int32_t x, std::int32_t y) { return (pixel(x, y) >> 24) != 0; };
    auto inner = [&](std::int32_t x, std::int32_t y) {
        return opaque(x, y) && opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1);
    };

    Silhouette m;
    std::vector<std::int32_t> count(static_cast<std::size_t>(edge), 0), first(static_cast<std::size_t>(edge), edge),
        last(static_cast<std::size_t>(edge), -1);
    std::int32_t minX = edge, maxX = -1, firstRow = edge, lastRow = -1;
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y)) continue;
            const auto row = static_cast<std::size_t>(y);
            ++count[row];
            first[row] = std::min(first[row], x);
            last[row] = std::max(last[row], x);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            firstRow = std::min(firstRow, y);
            lastRow = y;
            const auto lab = OkLab(pixel(x, y) & 0xFFFFFFu);
            if (lab[1] < -0.025f) ++m.greenPixels;
        }
    }
    if (lastRow < 0) return m;
    m.empty = false;
    m.width = maxX - minX + 1;
    m.height = lastRow - firstRow + 1;
    auto span = [&](std::int32_t y) {
        const auto row = static_cast<std::size_t>(y);
        return count[row] == 0 ? 0 : last[row] - first[row] + 1;
    };
    const std::int32_t quarter = std::max(1, m.height / 4);
    for (std::int32_t y = firstRow; y <= lastRow; ++y) {
        m.widestRow = std::max(m.widestRow, span(y));
        if (y < firstRow + quarter) m.topQuarterWidest = std::max(m.topQuarterWidest, span(y));
    }

    const BareTrunk trunk = FindBareTrunk(count, firstRow, lastRow);
    m.stemWidth = trunk.stem;
    m.bareTrunkRows = trunk.rows;
    const std::int32_t bareBottom = trunk.bottom;
    const std::int32_t y = trunk.crownBottom;
    const std::int32_t crownBottom = y;
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy) m.crownWidest = std::max(m.crownWidest, span(cy));

    // Median lightness of rows [from, to]: of inner pixels, or of all when
    // none is inner. The median is the part's typical pixel: a few dark marks
    // on a pale trunk leave it pale.
    auto meanL = [&](std::int32_t from, std::int32_t to) {
        std::vector<double> innerL, allL;
        for (std::int32_t ry = from; ry <= to; ++ry) {
            for (std::int32_t x = 0; x < edge; ++x) {
                if (!opaque(x, ry)) continue;
                const double lightness = OkLab(pixel(x, ry) & 0xFFFFFFu)[0];
                allL.push_back(lightness);
                if (inner(x, ry)) innerL.push_back(lightness);
            }
        }
        std::vector<double>& chosen = innerL.empty() ? allL : innerL;
        if (chosen.empty()) return 0.0;
        std::nth_element(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(chosen.size() / 2), chosen.end());
        return chosen[chosen.size() / 2];
    };
    // The trunk's lightness where it is surely bare trunk: the lower half of
    // the bare rows above the lowest, clear of the foot below and of a
    // narrow crown's fringe above.
    if (m.bareTrunkRows > 0) {
        const std::int32_t lowest = m.bareTrunkRows > 2 ? bareBottom - 1 : bareBottom;
        m.trunkL = meanL(std::min(lowest, bareBottom - m.bareTrunkRows / 2), lowest);
    }
    m.crownL = meanL(firstRow, crownBottom);

    // The largest square of inner pixels in the upper half, by the usual running table.
    const std::int32_t upperEnd = firstRow + m.height / 2;
    std::vector<std::int32_t> side(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge), 0);
    for (std::int32_t sy = firstRow; sy < upperEnd; ++sy) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!inner(x, sy)) continue;
            auto at = [&](std::int32_t ax, std::int32_t ay) {
                return ax < 0 || ay < firstRow ? 0 : side[static_cast<std::size_t>(ay) * static_cast<std::size_t>(edge) + static_cast<std::size_t>(ax)];
            };
            const std::int32_t here = 1 + std::min({at(x - 1, sy), at(x, sy - 1), at(x - 1, sy - 1)});
            side[static_cast<std::size_t>(sy) * static_cast<std::size_t>(edge) + static_cast<std::size_t>(x)] = here;
            m.upperMass = std::max(m.upperMass, here);
        }
    }
    for (std::int32_t cy = firstRow; cy <= crownBottom; ++cy) {
        std::int32_t run = 0;
        for (std::int32_t x = 0; x < edge; ++x) {
            run = opaque(x, cy) ? run + 1 : 0;
            m.crownRun = std::max(m.crownRun, run);
        }
    }
    return m;
}

}  // namespace treesheet::testing

namespace treesheet::testing {

std::string Craft::Describe() const {
    return "lit clusters " + std::to_string(litClusters) + ", crown " + std::to_string(crownWidth) + " x " +
           std::to_string(crownHeight) + ", off the axis " + std::to_string(offAxis) + ", solidity " +
           std::to_string(solidity) + ", edge dents " + std::to_string(edgeDents) + ", most chroma " + std::to_string(mostChroma) + ", filled " +
           std::to_string(filled) + ", stem " + std::to_string(stemWidth) + ", foot " + std::to_string(footWidth) +
           ", narrowing rows " + std::to_string(narrowingRows) +
           ", outline lighter " + std::to_string(outlineLighter) + ", off hue " + std::to_string(outlineOffHue) +
           " of " + std::to_string(outlineChecked);
}

namespace {

// Twice the area of the convex hull of points (monotone chain).
double HullArea(std::vector<std::pair<double, double>> points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return 0.0;
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    double area = 0.0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const auto& a = hull[i];
        const auto& b = hull[(i + 1) % hull.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return std::abs(area);
}

double ChromaOf(std::uint32_t pixel) {
    const auto lab = OkLab(pixel & 0xFFFFFFu);
    return std::hypot(lab[1], lab[2]);
}

// 8-connected runs of two or more pixels of the colour among the marked ones.
std::int32_t ClustersOf(const CellPixels& pixel, const std::vector<bool>& marked, std::uint32_t colour, std::int32_t edge) {
    std::vector<bool> seen(marked.size(), false);
    std::int32_t clusters = 0;
    for (std::int32_t start = 0; start < edge * edge; ++start) {
        if (seen[static_cast<std::size_t>(start)] || !marked[static_cast<std::size_t>(start)] ||
            pixel(start % edge, start / edge) != colour) {
            continue;
        }
        std::vector<std::int32_t> todo{start};
        seen[static_cast<std::size_t>(start)] = true;
        std::int32_t size = 0;
        while (!todo.empty()) {
            const std::int32_t at = todo.back();
            todo.pop_back();
            ++size;
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    const std::int32_t x = at % edge + dx, y = at / edge + dy;
                    if (x < 0 || y < 0 || x >= edge || y >= edge) continue;
                    const auto next = static_cast<std::size_t>(y * edge + x);
                    if (seen[next] || !marked[next] || pixel(x, y) != colour) continue;
                    seen[next] = true;
                    todo.push_back(y * edge + x);
                }
            }
        }
        if (size >= 2) ++clusters;
    }
    return clusters;
}

// Dents in a profile (one value a step along an edge, larger further out):
// places where it turns back in between two bumps, plateaus taken as one.
std::int32_t DentsOf(const std::vector<std::int32_t>& profile) {
    std::vector<std::int32_t> steps;
    for (std::int32_t value : profile) {
        if (steps.empty() || steps.back() != value) steps.push_back(value);
    }
    std::int32_t dents = 0;
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        if (steps[i] < steps[i - 1] && steps[i] < steps[i + 1]) ++dents;
    }
    return dents;
}

// The dents of a crown's top (how high it reaches in each column) and of its
// sides (how far out it reaches in each row).
template <typename Opaque>
std::int32_t EdgeDents(const Opaque& opaque, std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right) {
    std::vector<std::int32_t> up, leftSide, rightSide;
    for (std::int32_t x = left; x <= right; ++x) {
        std::int32_t y = top;
        while (y <= bottom && !opaque(x, y)) ++y;
        if (y <= bottom) up.push_back(bottom - y);
    }
    for (std::int32_t y = top; y <= bottom; ++y) {
        std::int32_t a = left, b = right;
        while (a <= right && !opaque(a, y)) ++a;
        while (b >= left && !opaque(b, y)) --b;
        if (a > b) continue;
        leftSide.push_back(right - a);
        rightSide.push_back(b - left);
    }
    return DentsOf(up) + DentsOf(leftSide) + DentsOf(rightSide);
}

}  // namespace

Craft MeasureCraft(const RgbaImage& image, std::int32_t left, std::int32_t top, std::int32_t edge, StemFinder finder) {
    const CellPixels pixel{image, left, top, edge};
    auto opaque = [&](std::int32_t x, std::int32_t y) { return (pixel(x, y) >> 24) != 0; };
    auto inner = [&](std::int32_t x, std::int32_t y) {
        return opaque(x, y) && opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1);
    };
    Craft m;
    std::vector<std::int32_t> rowCount(static_cast<std::size_t>(edge), 0);
    std::int32_t minX = edge, maxX = -1, firstRow = edge, lastRow = -1, count = 0;
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y)) continue;
            ++rowCount[static_cast<std::size_t>(y)];
            ++count;
            minX = std::min(minX, x), maxX = std::max(maxX, x), firstRow = std::min(firstRow, y), lastRow = y;
            m.mostChroma = std::max(m.mostChroma, ChromaOf(pixel(x, y)));
        }
    }
    if (count == 0) return m;
    m.filled = static_cast<double>(count) / ((maxX - minX + 1) * (lastRow - firstRow + 1));
    const CrownSplit split = SplitCrown(rowCount, firstRow, lastRow, finder);
    const std::int32_t crownBottom = split.crownBottom;
    // The trunk: its bare rows' widths and middle, and the foot's rows.
    double trunkMiddle = 0.0;
    std::int32_t trunkPixels = 0;
    m.stemWidth = edge;
    for (std::int32_t y = split.bareBottom - split.bareRows + 1; y <= split.bareBottom && split.bareRows > 0; ++y) {
        m.stemWidth = std::min(m.stemWidth, rowCount[static_cast<std::size_t>(y)]);
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y)) continue;
            trunkMiddle += x + 0.5;
            ++trunkPixels;
        }
    }
    for (std::int32_t y = split.bareBottom - split.bareRows + 3; y < split.bareBottom; ++y) {
        if (rowCount[static_cast<std::size_t>(y + 1)] < rowCount[static_cast<std::size_t>(y)]) ++m.narrowingRows;
    }
    for (std::int32_t y = std::max(firstRow, lastRow - 2); y <= lastRow; ++y) {
        m.footWidth = std::max(m.footWidth, rowCount[static_cast<std::size_t>(y)]);
    }
    if (crownBottom <= firstRow) return m;

    // The crown: its box, its hull, its lit clusters.
    std::int32_t crownLeft = edge, crownRight = -1, crownPixels = 0;
    std::vector<std::pair<double, double>> corners;
    std::vector<bool> innerCrown(static_cast<std::size_t>(edge * edge), false);
    std::map<std::uint32_t, std::int32_t> innerColours;
    for (std::int32_t y = firstRow; y <= crownBottom; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y)) continue;
            ++crownPixels;
            crownLeft = std::min(crownLeft, x), crownRight = std::max(crownRight, x);
            for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
                corners.emplace_back(x + cx, y + cy);
            }
            if (!inner(x, y)) continue;
            innerCrown[static_cast<std::size_t>(y * edge + x)] = true;
            ++innerColours[pixel(x, y)];
        }
    }
    m.crownFound = !innerColours.empty();
    m.crownWidth = crownRight - crownLeft + 1;
    m.crownHeight = crownBottom - firstRow + 1;
    if (trunkPixels > 0) m.offAxis = 0.5 * (crownLeft + crownRight + 1) - trunkMiddle / trunkPixels;
    const double hull = 0.5 * HullArea(std::move(corners));
    if (hull > 0.0) m.solidity = crownPixels / hull;
    std::uint32_t lit = 0;
    float litL = -1.0f;
    for (const auto& [colour, pixels] : innerColours) {
        const float l = OkLab(colour & 0xFFFFFFu)[0];
        // Leaves have colour: a birch's pale bark in the crown's rows is not its light.
        if (pixels >= 3 && l > litL && ChromaOf(colour) >= 0.03) {
            lit = colour;
            litL = l;
        }
    }
    if (litL >= 0.0f) m.litClusters = ClustersOf(pixel, innerCrown, lit, edge);

    m.edgeDents = EdgeDents(opaque, firstRow, crownBottom, crownLeft, crownRight);

    // The outline against the pixels just inside it.
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = 0; x < edge; ++x) {
            if (!opaque(x, y) || inner(x, y)) continue;
            const std::uint32_t edgeColour = pixel(x, y);
            const auto a = OkLab(edgeColour & 0xFFFFFFu);
            bool checked = false, nearHue = false;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                if (!inner(x + dx, y + dy)) continue;
                const std::uint32_t innerColour = pixel(x + dx, y + dy);
                if (edgeColour == innerColour || ChromaOf(innerColour) < 0.04) continue;
                checked = true;
                const auto b = OkLab(innerColour & 0xFFFFFFu);
                if (a[0] >= b[0]) ++m.outlineLighter;
                const double turn = std::abs(std::remainder(std::atan2(a[2], a[1]) - std::atan2(b[2], b[1]), 2.0 * M_PI));
                nearHue = nearHue || (ChromaOf(edgeColour) >= 0.015 && turn <= 70.0 * M_PI / 180.0);
            }
            if (!checked) continue;
            ++m.outlineChecked;
            if (!nearHue) ++m.outlineOffHue;
        }
    }
    return m;
}

}  // namespace treesheet::testing
