// The crown: a style chosen per cell, then three bands of blobs from the
// lowest (darkest) to the highest (brightest), each blob with its own
// brightness, radius and position.
#include "generator/crown_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/degrees.h"

namespace treesheet {

namespace {

struct Rgb {
    std::int32_t red, green, blue;
};

// Base colour per layer L is L times these.
constexpr Rgb kPaletteBase[4] = {{30, 70, 30}, {10, 70, 10}, {70, 40, 20}, {70, 60, 50}};
constexpr Rgb kPaleGreyBase = {70, 70, 70};

std::int32_t ClampChannel(std::int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

std::int32_t CrownCentreDepth(float cellSize) {
    return TruncToInt(static_cast<double>(cellSize) * static_cast<double>(0.45f));
}

std::int32_t RadiusBound(float cellSize, std::int32_t sizeClass, std::int32_t divisor) {
    // Product before quotient: cellSize * (sizeClass + 1) is exact in double
    // precision, so a whole quotient comes out whole.
    return TruncToInt(static_cast<double>(cellSize) * (sizeClass + 1) / divisor);
}

std::int32_t ConeHalfWidth(float offsetY, std::int32_t spread) {
    // For whole offsetY, 2y / 5 is correctly rounded, so a whole quotient stays whole.
    std::int32_t reach = TruncToInt(2.0 * offsetY / 5.0);
    if (reach < 2) reach = 2;
    if (reach > spread) reach = spread;
    return reach;
}

void PullIntoDisc(float& offsetX, float& offsetY, std::int32_t discDepth, std::int32_t spread) {
    const double c = discDepth;
    const float theta = static_cast<float>(Atan2Deg(offsetX, c - offsetY));
    float distance = static_cast<float>(
        std::sqrt(static_cast<double>(offsetX) * offsetX + (offsetY - c) * (offsetY - c)));
    if (distance > static_cast<float>(spread)) distance = static_cast<float>(spread);
    offsetX = static_cast<float>(SinDeg(theta) * distance);
    offsetY = static_cast<float>(c - CosDeg(theta) * distance);
}

CrownStyle ChooseCrownStyle(RandomSource& random, const SheetSettings& settings) {
    const double cellSize = settings.cellSize;
    CrownStyle style;

    const std::int32_t sizeChoice = settings.crownSizeChoice;
    style.sizeClass = (sizeChoice >= 0 && sizeChoice <= 4) ? sizeChoice : random.RandomInt(0, 4);

    style.radiusMax = RadiusBound(settings.cellSize, style.sizeClass, 80);
    style.radiusMin = RadiusBound(settings.cellSize, style.sizeClass, 120);
    style.spread =
        random.RandomInt(TruncToInt(cellSize / 4.0), TruncToInt(cellSize / 2.0 - style.radiusMax));

    // The layout and palette draws are made even when a setting replaces them.
    std::int32_t layout = random.RandomInt(0, 2);
    if (settings.crownLayoutChoice > -1 && settings.crownLayoutChoice < 3)
        layout = settings.crownLayoutChoice;
    style.layout = static_cast<CrownLayout>(layout);

    style.brightnessShift = random.RandomInt(-50, 50);

    std::int32_t palette = random.RandomInt(0, 3);
    if (settings.paletteChoice > -1 && settings.paletteChoice < 4) palette = settings.paletteChoice;
    style.palette = static_cast<CrownPalette>(palette);

    style.blobShape = ResolveBlobShape(settings.blobShapeChoice);
    return style;
}

std::uint64_t CrownLayerDrawCount(const CrownStyle& style) {
    // Must match PaintCrown's draws after the style: one depth jitter per
    // layer, then per blob the jitter, two radii, two offsets, and the extras.
    std::uint64_t perBlob = 5;
    if (style.palette == CrownPalette::Pale) perBlob += 1;      // the grey test
    if (style.layout == CrownLayout::Cone) perBlob += 1;        // the cone's offset
    if (style.blobShape == BlobShape::Tilted) perBlob += 3;     // two radii and the turn
    const std::uint64_t blobsPerLayer = 10 * static_cast<std::uint64_t>(std::max(style.spread, 0)) + 1;
    return 3 * (1 + blobsPerLayer * perBlob);
}

BlobShape ResolveBlobShape(std::int32_t blobShapeChoice) {
    if (blobShapeChoice == 1) return BlobShape::Ellipse;
    if (blobShapeChoice == 2) return BlobShape::Tilted;
    return BlobShape::Circle;
}

const char* CrownLayoutName(CrownLayout layout) {
    switch (layout) {
        case CrownLayout::Scatter: return "scatter";
        case CrownLayout::Disc: return "disc";
        case CrownLayout::Cone: return "cone";
    }
    return "scatter";
}

const char* CrownPaletteName(CrownPalette palette) {
    switch (palette) {
        case CrownPalette::Green: return "green";
        case CrownPalette::DeepGreen: return "deep-green";
        case CrownPalette::Autumn: return "autumn";
        case CrownPalette::Pale: return "pale";
    }
    return "green";
}

const char* BlobShapeName(BlobShape shape) {
    switch (shape) {
        case BlobShape::Circle: return "circle";
        case BlobShape::Ellipse: return "ellipse";
        case BlobShape::Tilted: return "tilted";
    }
    return "circle";
}

CrownStyle PaintCrown(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                      const SheetSettings& settings) {
    const double cellSize = settings.cellSize;
    CrownStyle style = ChooseCrownStyle(random, settings);
    std::int32_t radiusMin = style.radiusMin;
    std::int32_t radiusMax = style.radiusMax;
    const std::int32_t spread = style.spread;
    const std::int32_t halfSpread = spread / 2;
    const Rgb paletteBase = kPaletteBase[static_cast<int>(style.palette)];
    const bool pale = style.palette == CrownPalette::Pale;

    const std::int32_t crownCentreDepth = CrownCentreDepth(settings.cellSize);
    const double depthLimit = cellSize * 0.75;
    const std::int32_t depthJitter = std::max(TruncToInt(cellSize / 16.0), 2);

    for (std::int32_t layer = 1; layer <= 3; ++layer) {
        std::int32_t layerDepth =
            TruncToInt((4 - layer) * (cellSize * static_cast<double>(0.2f)) + 4.0);
        layerDepth += random.RandomInt(-depthJitter, depthJitter);
        if (layerDepth < 8) layerDepth = 8;
        if (layerDepth > depthLimit) layerDepth = TruncToInt(depthLimit);

        for (std::int32_t blob = 0; blob <= 10 * spread; ++blob) {
            const std::int32_t blobJitter = 8 * random.RandomInt(-3, 4);
            Rgb base = paletteBase;
            if (pale && random.RandomInt(0, 5) < 3) base = kPaleGreyBase;
            const std::int32_t lift = blobJitter + style.brightnessShift;
            surface.SetColour(ClampChannel(base.red * layer + lift),
                              ClampChannel(base.green * layer + lift),
                              ClampChannel(base.blue * layer + lift));

            // Tiny crowns would have no radius at all: raise the bounds for the
            // rest of the cell (after the spread was drawn with the old bound).
            if (radiusMin < 1) {
                radiusMin = 1;
                radiusMax = 2;
            }
            const float blobRadius = static_cast<float>(random.RandomReal(radiusMin, radiusMax));
            const float secondRadius = static_cast<float>(random.RandomReal(radiusMin, radiusMax));
            float radiusX = blobRadius;
            float radiusY = blobRadius;
            if (style.blobShape == BlobShape::Ellipse) {
                radiusY = secondRadius;
            } else if (style.blobShape == BlobShape::Tilted) {
                const float stretchX = static_cast<float>(random.RandomReal(radiusMin, radiusMax));
                const float stretchY = static_cast<float>(random.RandomReal(radiusMin, radiusMax));
                radiusX = static_cast<float>(0.75 * stretchX);
                radiusY = static_cast<float>(1.25 * stretchY);
            }

            float offsetX = static_cast<float>(random.RandomInt(-spread, spread));
            float offsetY =
                static_cast<float>(layerDepth + random.RandomInt(-halfSpread, halfSpread));

            if (style.layout == CrownLayout::Disc) {
                PullIntoDisc(offsetX, offsetY, crownCentreDepth, spread);
            } else if (style.layout == CrownLayout::Cone) {
                const std::int32_t coneHalfWidth = ConeHalfWidth(offsetY, spread);
                offsetX = static_cast<float>(random.RandomInt(-coneHalfWidth, coneHalfWidth));
            }

            if (style.blobShape == BlobShape::Tilted) {
                surface.SetRotation(static_cast<float>(random.RandomInt(-25, 25)));
            }
            surface.FillOval(static_cast<float>(frame.centreX + static_cast<double>(offsetX) - radiusX),
                             static_cast<float>(frame.top + static_cast<double>(offsetY) - radiusY),
                             static_cast<float>(2.0 * radiusX), static_cast<float>(2.0 * radiusY));
        }
    }
    return style;
}

}  // namespace treesheet
