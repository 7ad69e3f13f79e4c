// The crown: a style chosen per cell, then three bands of blobs from the
// lowest (darkest) to the highest (brightest), each blob with its own
// brightness, radius and position.
#include "generator/crown_painter.h"

#include <algorithm>
#include <cmath>

#include "generator/shape_tag.h"
#include "raster/degrees.h"

namespace treesheet {

namespace {

std::int32_t ClampChannel(std::int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

std::int32_t LayerDepth(float cellSize, std::int32_t layer, std::int32_t jitter) {
    const double size = cellSize;
    std::int32_t depth = TruncToInt((4 - layer) * (size * static_cast<double>(0.2f)) + 4.0) + jitter;
    if (depth < 8) depth = 8;
    if (depth > size * 0.75) depth = TruncToInt(size * 0.75);
    return depth;
}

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

namespace {

// How many of the style's species palettes are for the part of the species.
std::int32_t SpeciesPaletteCount(const TreeStyle& look, PalettePart part, Species species) {
    return static_cast<std::int32_t>(std::count_if(look.speciesPalettes.begin(), look.speciesPalettes.end(),
                                                   [&](const Palette& p) { return p.part == part && p.Names(species); }));
}

// The index in the style's species palettes of the k-th one for the part of the species.
std::int32_t SpeciesPaletteAt(const TreeStyle& look, PalettePart part, Species species, std::int32_t k) {
    for (std::size_t i = 0; i < look.speciesPalettes.size(); ++i) {
        const Palette& palette = look.speciesPalettes[i];
        if (palette.part == part && palette.Names(species) && k-- == 0) return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace

const Palette& CrownPaletteOf(const CrownStyle& style, const TreeStyle& look) {
    if (style.speciesCrownPalette >= 0 && static_cast<std::size_t>(style.speciesCrownPalette) < look.speciesPalettes.size()) {
        return look.speciesPalettes[static_cast<std::size_t>(style.speciesCrownPalette)];
    }
    return look.palettes[static_cast<std::size_t>(style.palette)];
}

std::int32_t TrunkPaletteFor(const TreeStyle& look, Species species, double unit) {
    const std::int32_t count = SpeciesPaletteCount(look, PalettePart::Trunk, species);
    if (count == 0) return -1;
    const auto k = std::clamp(static_cast<std::int32_t>(unit * count), 0, count - 1);
    return SpeciesPaletteAt(look, PalettePart::Trunk, species, k);
}

CrownStyle ChooseCrownStyle(RandomSource& random, const SheetSettings& settings, Species species) {
    const double cellSize = settings.cellSize;
    const TreeStyle& look = settings.Style();
    CrownStyle style;
    style.species = species;

    // A pinned size class makes no draw; the layout and palette draws are
    // made even when a pinned setting then replaces them.
    if (auto pinned = PinnedChoice(settings.crownSizeChoice, SizeClassTable().size())) {
        style.sizeClass = *pinned;
    } else {
        style.sizeClass = look.randomSizeClasses[static_cast<std::size_t>(
            random.RandomInt(0, static_cast<std::int32_t>(look.randomSizeClasses.size()) - 1))];
    }

    style.radiusMax = RadiusBound(settings.cellSize, style.sizeClass, 80);
    style.radiusMin = RadiusBound(settings.cellSize, style.sizeClass, 120);
    style.spread =
        random.RandomInt(TruncToInt(cellSize / 4.0), TruncToInt(cellSize / 2.0 - style.radiusMax));

    style.layout = look.randomLayouts[static_cast<std::size_t>(
        random.RandomInt(0, static_cast<std::int32_t>(look.randomLayouts.size()) - 1))];
    if (auto pinned = PinnedChoice(settings.crownLayoutChoice, LayoutTable().size())) {
        style.layout = static_cast<CrownLayout>(*pinned);
    }

    style.brightnessShift = random.RandomInt(look.brightnessShift.min, look.brightnessShift.max);

    // A species with crown palettes of its own draws over those; a pinned
    // palette still wins, after its draw.
    if (const std::int32_t own = SpeciesPaletteCount(look, PalettePart::Crown, species); own > 0) {
        style.palette = look.randomPalettes.front();
        style.speciesCrownPalette = SpeciesPaletteAt(look, PalettePart::Crown, species, random.RandomInt(0, own - 1));
    } else {
        style.palette = look.randomPalettes[static_cast<std::size_t>(
            random.RandomInt(0, static_cast<std::int32_t>(look.randomPalettes.size()) - 1))];
    }
    if (auto pinned = PinnedChoice(settings.paletteChoice, look.palettes.size())) {
        style.palette = *pinned;
        style.speciesCrownPalette = -1;
    }

    style.blobShape = ResolveBlobShape(settings.blobShapeChoice);
    return style;
}

std::uint64_t CrownLayerDrawCount(const CrownStyle& style, const SheetSettings& settings) {
    // One depth jitter per layer, then per blob the jitter, two radii, two
    // offsets, and the extras of the palette, the layout and the blob shape.
    std::uint64_t perBlob = 5;
    if (CrownPaletteOf(style, settings.Style()).hasAlternate) perBlob += 1;
    if (style.layout == CrownLayout::Cone) perBlob += 1;
    perBlob += static_cast<std::uint64_t>(BlobShapeFor(style.blobShape).extraDrawsPerBlob);
    const std::uint64_t blobsPerLayer = 10 * static_cast<std::uint64_t>(std::max(style.spread, 0)) + 1;
    return 3 * (1 + blobsPerLayer * perBlob);
}

namespace {

// How far a blob's normal leans to the crown's: the crown reads as one lit
// mass (a light from the left lights its left side) and still blob by blob.
constexpr double kCrownBodyShare = 0.55;

// The crown as a whole, for the normal layer: a dome over the box its blobs
// can reach with the style's spread and radii (the disc's circle), moved as
// its middle sways. It depends on the style alone, never on the draws.
DrawingSurface::NormalBody CrownBody(const CrownStyle& style, const CellFrame& frame, const SheetSettings& settings,
                                     double baseDepth, double swayAtTop) {
    const double cellSize = settings.cellSize;
    const double reach = 1.25 * std::max(style.radiusMax, 2);  // the largest blob radius, tilted ones too
    const double depthJitter = std::max(TruncToInt(cellSize / 16.0), 2);
    const double halfSpread = style.spread / 2;
    double centreDepth, radiusX = style.spread + reach, radiusY;
    if (style.layout == CrownLayout::Disc) {
        centreDepth = CrownCentreDepth(settings.cellSize);
        radiusY = radiusX;
    } else {
        const double top = LayerDepth(settings.cellSize, 3, 0) - depthJitter - halfSpread - reach;
        const double bottom = LayerDepth(settings.cellSize, 1, 0) + depthJitter + halfSpread + reach;
        centreDepth = 0.5 * (top + bottom);
        radiusY = 0.5 * (bottom - top);
    }
    double centreX = frame.centreX;
    if (swayAtTop != 0.0 && baseDepth > 0.0) {
        centreX += swayAtTop * std::clamp((baseDepth - centreDepth) / baseDepth, 0.0, 1.0);
    }
    return {centreX, frame.top + centreDepth, radiusX, radiusY, kCrownBodyShare};
}

}  // namespace

CrownStyle PaintCrown(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                      const SheetSettings& settings, double swayAtTop) {
    const double cellSize = settings.cellSize;
    CrownStyle style = ChooseCrownStyle(random, settings);
    std::int32_t radiusMin = style.radiusMin;
    std::int32_t radiusMax = style.radiusMax;
    const std::int32_t spread = style.spread;
    const std::int32_t halfSpread = spread / 2;
    const TreeStyle& look = settings.Style();
    const Palette& palette = CrownPaletteOf(style, look);

    const std::int32_t crownCentreDepth = CrownCentreDepth(settings.cellSize);
    // The trunk's base, as a depth below the cell's top: where swaying stops.
    const double baseDepth = TrunkBaseY(frame, settings.cellSize) - frame.top;
    const std::int32_t depthJitter = std::max(TruncToInt(cellSize / 16.0), 2);
    surface.SetNormalBody(CrownBody(style, frame, settings, baseDepth, swayAtTop));

    for (std::int32_t layer = 1; layer <= 3; ++layer) {
        const std::int32_t layerDepth =
            LayerDepth(settings.cellSize, layer, random.RandomInt(-depthJitter, depthJitter));

        const Rgb bandBase = palette.bands[static_cast<std::size_t>(layer - 1)];
        const Rgb alternateBase = palette.alternateBands[static_cast<std::size_t>(layer - 1)];
        for (std::int32_t blob = 0; blob <= 10 * spread; ++blob) {
            const std::int32_t blobJitter =
                look.blobJitterStep * random.RandomInt(look.blobJitter.min, look.blobJitter.max);
            // The alternate test is the same draw and threshold as "below 3 of
            // 0..5" when the chance is a half: trunc(6u) < 3 exactly when u < 0.5.
            const bool alternate = palette.hasAlternate && random.RandomReal(0.0, 1.0) < palette.alternateChance;
            const Rgb base = alternate ? alternateBase : bandBase;
            const std::int32_t lift = blobJitter + style.brightnessShift;
            surface.SetColour(ClampChannel(base.red + lift), ClampChannel(base.green + lift),
                              ClampChannel(base.blue + lift));
            surface.SetShapeTag(
                ShapeTag{alternate ? ShapePart::kAlternate : ShapePart::kLeaf, layer - 1, lift}.Packed());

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
            double centreX = frame.centreX + static_cast<double>(offsetX);
            if (swayAtTop != 0.0 && baseDepth > 0.0) {
                centreX += swayAtTop * std::clamp((baseDepth - offsetY) / baseDepth, 0.0, 1.0);
            }
            surface.FillOval(static_cast<float>(centreX - radiusX),
                             static_cast<float>(frame.top + static_cast<double>(offsetY) - radiusY),
                             static_cast<float>(2.0 * radiusX), static_cast<float>(2.0 * radiusY));
        }
    }
    surface.ClearNormalBody();
    return style;
}

}  // namespace treesheet
