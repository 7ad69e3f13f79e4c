// The trunk: one brown rectangle hanging from the cell's centre line, and a
// stack of small ovals down its lower part, scattered wider the lower they sit.
// Below 32 px the same draws are laid out scaled to the cell (see SmallCellTrunk).
#include "generator/trunk_painter.h"

#include <algorithm>

#include "generator/crown_painter.h"
#include "generator/shape_tag.h"

namespace treesheet {

namespace {

// 16 root strokes past the first; 20 above cellSize 64, 24 above 96.
std::int32_t RootStrokeCount(float cellSize) {
    // Both tests are strict: 64 gives 16 and 96 gives 20.
    std::int32_t count = 16;
    if (cellSize > 64.0f) count = 20;
    if (cellSize > 96.0f) count = 24;
    return count;
}

}  // namespace

std::int32_t SmallCellTrunkTopDepth(float cellSize) { return LayerDepth(cellSize, 2, 0); }

std::uint64_t TrunkDrawCount(float cellSize) {
    // Green, red and the trunk's half-width, then three per root stroke.
    return 3 + 3 * static_cast<std::uint64_t>(RootStrokeCount(cellSize) + 1);
}

namespace {

// The root flare as a whole, for the normal layer: each stroke is painted a
// little below the last, so what shows of each is its top, which alone would
// face the sky. Leaning the strokes onto a tall dome over the flare's box
// (from top to bottom, halfWidth either side of centreX) makes the flare a
// mound whose sides face outwards and whose strokes still show. It depends
// on the style and the cell alone, never on the draws.
DrawingSurface::NormalBody RootBody(double centreX, double top, double bottom, double halfWidth) {
    constexpr double kTall = 3.0;         // the body's height over the flare's
    constexpr double kRootBodyShare = 0.8;
    const double height = std::max(bottom - top, 1.0);
    return {centreX, 0.5 * (top + bottom), std::max(halfWidth, 1.0), kTall * height, kRootBodyShare};
}

}  // namespace

TrunkColour DrawTrunkColour(RandomSource& random, const TreeStyle& look, Species species) {
    // Green is drawn before red.
    const double greenDrawn = random.RandomReal(look.trunkGreen.min, look.trunkGreen.max);
    const std::int32_t green = TruncToInt(greenDrawn);
    const std::int32_t red = TruncToInt(random.RandomReal(look.trunkRed.min, look.trunkRed.max));
    TrunkColour trunk{{red, green, look.trunkBlue}, -1};
    const double span = look.trunkGreen.max - look.trunkGreen.min;
    trunk.palette = TrunkPaletteFor(look, species, span > 0.0 ? (greenDrawn - look.trunkGreen.min) / span : 0.0);
    if (trunk.palette >= 0) trunk.colour = look.speciesPalettes[static_cast<std::size_t>(trunk.palette)].bands[1];
    return trunk;
}

TrunkColour PaintTrunk(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                       const SheetSettings& settings) {
    const double cellSize = settings.cellSize;
    const TreeStyle& look = settings.Style();

    const TrunkColour trunk = DrawTrunkColour(random, look, Species::Broadleaf);
    surface.SetColour(trunk.colour.red, trunk.colour.green, trunk.colour.blue);
    surface.SetShapeTag(ShapeTag{ShapePart::kWood, 1, 0}.Packed());

    // The factors are single-precision constants; the products are taken from them.
    std::int32_t halfWidthMin = TruncToInt(cellSize * static_cast<double>(look.halfWidthMinFactor));
    if (halfWidthMin < look.halfWidthFloor) halfWidthMin = look.halfWidthFloor;
    std::int32_t halfWidthMax = TruncToInt(cellSize * static_cast<double>(look.halfWidthMaxFactor));
    if (halfWidthMax < halfWidthMin + look.halfWidthGap) halfWidthMax = halfWidthMin + look.halfWidthGap;

    const std::int32_t trunkHalfWidth = random.RandomInt(halfWidthMin, halfWidthMax);
    const std::int32_t rootStrokeCount = RootStrokeCount(settings.cellSize);

    if (ScalesWithCell(settings.cellSize)) {
        // Small cells: the widths, heights and scatter drawn for a 32 px tree,
        // scaled by cellSize / 32 about the trunk's centre line; the trunk
        // hangs from the middle band's depth (the crown's centre) to the base,
        // and the root strokes step evenly over that same stretch, so nothing
        // brown stands above the crown's centre and the flare sits at the foot.
        const double scale = cellSize / kFixedTrunkFromCellSize;
        const double top = frame.top + SmallCellTrunkTopDepth(settings.cellSize);
        const double base = TrunkBaseY(frame, settings.cellSize);
        surface.FillRect(static_cast<float>(frame.centreX - trunkHalfWidth * scale), static_cast<float>(top),
                         static_cast<float>(2 * trunkHalfWidth * scale), static_cast<float>(base - top));
        const double step = (base - top) / rootStrokeCount;
        surface.SetNormalBody(RootBody(frame.centreX, top, base + halfWidthMax * scale,
                                       (halfWidthMax + rootStrokeCount / 2) * scale));
        surface.SetShapeTag(ShapeTag{ShapePart::kRoot, 1, 0}.Packed());
        for (std::int32_t k = 0; k <= rootStrokeCount; ++k) {
            const std::int32_t halfWidth = random.RandomInt(halfWidthMin, halfWidthMax);
            const std::int32_t height = random.RandomInt(halfWidthMin, halfWidthMax);
            const std::int32_t shift = random.RandomInt(-(k / 2), k / 2);
            surface.FillOval(static_cast<float>(frame.centreX + (shift - halfWidth) * scale),
                             static_cast<float>(top + k * step), static_cast<float>(2 * halfWidth * scale),
                             static_cast<float>(height * scale));
        }
        surface.ClearNormalBody();
        return trunk;
    }

    surface.FillRect(static_cast<float>(frame.centreX - trunkHalfWidth),
                     static_cast<float>(frame.centreY), static_cast<float>(2 * trunkHalfWidth),
                     static_cast<float>(cellSize / 2.0 - 4.0));

    // Stroke k's box starts k pixels below the first; its sideways scatter
    // grows by one pixel every second stroke. Strokes 0 and 1 still draw a
    // (zero) shift.
    const double firstStrokeY = frame.centreY + cellSize / 2.0 - (rootStrokeCount + 4);
    surface.SetNormalBody(RootBody(frame.centreX, firstStrokeY, firstStrokeY + rootStrokeCount + halfWidthMax,
                                   halfWidthMax + rootStrokeCount / 2));
    surface.SetShapeTag(ShapeTag{ShapePart::kRoot, 1, 0}.Packed());
    for (std::int32_t k = 0; k <= rootStrokeCount; ++k) {
        const std::int32_t halfWidth = random.RandomInt(halfWidthMin, halfWidthMax);
        const std::int32_t height = random.RandomInt(halfWidthMin, halfWidthMax);
        const std::int32_t shift = random.RandomInt(-(k / 2), k / 2);
        surface.FillOval(static_cast<float>(frame.centreX + shift - halfWidth),
                         static_cast<float>(firstStrokeY + k), static_cast<float>(2 * halfWidth),
                         static_cast<float>(height));
    }
    surface.ClearNormalBody();
    return trunk;
}

}  // namespace treesheet
