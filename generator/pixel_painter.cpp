// The pixel look's cell: draws, shape, shade, and the cell's pixels written.
#include "generator/pixel_painter.h"

#include <algorithm>
#include <vector>

#include "generator/pixel_shape.h"
#include "generator/trunk_painter.h"
#include "raster/surface_normal.h"

namespace treesheet {

namespace {

// The trunk's colour: the default trunk's first two draws, green then red.
constexpr std::uint64_t kTrunkColourDraws = 2;
// PaintPixelTree skips the crown's draw count less kPixelLookDraws, a difference that must not go
// below zero.
static_assert(kPixelLookDraws <= kFewestCrownLayerDraws,
              "the pixel look's draws must fit in the fewest the default crown makes");

}  // namespace

void PutShadedTree(DrawingSurface& surface, std::int32_t left, std::int32_t top, const TreeShape& shape,
                   const ShadeRequest& request) {
    std::vector<std::uint32_t> pixels;
    // A negative edge counts as 0, so no row is written.
    const std::size_t edge = static_cast<std::size_t>(std::max(shape.edge, 0));
    // Without a normal layer, ShadeTree is not asked for normals and only colours are written.
    if (surface.NormalLayer() == nullptr) {
        ShadeTree(shape, request, pixels);
        for (std::size_t y = 0; y < edge; ++y) {
            surface.PutRow(left, top + static_cast<std::int32_t>(y), pixels.data() + y * edge, shape.edge);
        }
        return;
    }
    std::vector<SurfaceNormal> normals;
    ShadeTree(shape, request, pixels, &normals);
    std::vector<std::uint32_t> encoded(normals.size());
    for (std::size_t i = 0; i < normals.size(); ++i) encoded[i] = EncodeNormal(normals[i].x, normals[i].y, normals[i].z);
    // Colours and encoded normals go in together, row by row, both indexed by y * edge, so
    // ShadeTree has to fill both lists with a full square.
    for (std::size_t y = 0; y < edge; ++y) {
        surface.PutRow(left, top + static_cast<std::int32_t>(y), pixels.data() + y * edge, encoded.data() + y * edge,
                       shape.edge);
    }
}

// The order of the random draws is part of the result: trunk colour, crown style, then the shape's
// own draws. After the trunk and after the crown, the draws this look doesn't use are skipped, so
// the source moves on by the default painter's counts and what is drawn next doesn't depend on the
// look.
CrownStyle PaintPixelTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                          const SheetSettings& settings, double swayAtTop, const PixelTreeChange* change) {
    const TreeStyle& look = settings.Style();
    const TrunkColour trunk = DrawTrunkColour(random, look, Species::Broadleaf);
    random.SkipDraws(TrunkDrawCount(settings.cellSize) - kTrunkColourDraws);

    ShapeRequest request;
    request.style = ChooseCrownStyle(random, settings);
    request.style.speciesTrunkPalette = trunk.palette;
    for (double& draw : request.draws) draw = random.RandomReal(0.0, 1.0);
    // The count depends on the chosen style, so this can only come after ChooseCrownStyle.
    random.SkipDraws(CrownLayerDrawCount(request.style, settings) - kPixelLookDraws);

    request.edge = CellEdge(settings);
    request.cellSize = settings.cellSize;
    // The shape is built in the cell's own coordinates: a centre at 120 in a cell starting at 96
    // becomes 24. PutPixelTree adds the cell's corner back when writing.
    request.centreX = frame.centreX - frame.left;
    request.baseDepth = TrunkBaseY(frame, settings.cellSize) - frame.top;
    request.outline = look.outline != OutlineKind::None;
    request.swayAtTop = swayAtTop;
    request.forms = look.randomCrownForms;
    const Light light = LightFrom(look.light);
    request.lightX = static_cast<float>(light.x);
    request.lightY = static_cast<float>(light.y);
    request.change = change;
    TreeShape shape = ShapeBroadleaf(request);

    ShadeRequest shade = ShadeRequestFor(request.style, trunk, look, kBroadleafBark);
    // Finish needs both the finished shape and its shading, and must run before the pixels are
    // written for its work to show in them.
    if (change != nullptr) change->Finish(shape, shade, request.style);
    PutPixelTree(surface, frame, shape, shade);
    return request.style;
}

ShadeRequest ShadeRequestFor(const CrownStyle& style, const TrunkColour& trunk, const TreeStyle& look,
                             const BarkTint& bark) {
    const Palette& palette = CrownPaletteOf(style, look);
    // The cell's brightness shift moves the bands' lightness (by half) and
    // keeps their colour, so a lifted green stays green rather than greying.
    const std::int32_t shift = style.brightnessShift;
    auto lifted = [shift](const std::array<Rgb, 3>& bands) {
        std::array<Rgb, 3> out = bands;
        for (Rgb& band : out) band = KeptColour(band, {band.red + shift, band.green + shift, band.blue + shift});
        return out;
    };
    ShadeRequest shade;
    shade.bands = lifted(palette.bands);
    shade.hasAlternate = palette.hasAlternate;
    shade.alternateBands = lifted(palette.alternateBands);
    shade.alternateChance = palette.alternateChance;
    // The test sees the bands after the brightness shift. When it holds, the settings below
    // replace any alternate the palette brought.
    if (IsColourless(shade.bands)) {
        // Cream, grey or a frosted brown would paint eggs and boulders: the
        // tree keeps a leaf green, and the palette's own light colour shows
        // as blossom or frost in the lights of most of its clumps.
        shade.alternateBands = shade.bands;
        // The pale bands were copied to alternateBands first, because this overwrites them.
        shade.bands = LeafGreenUnder(shade.bands);
        shade.hasAlternate = true;
        shade.alternateChance = kBlossomChance;
        shade.alternateFlecks = true;
    }
    shade.trunk = TintedBark(trunk.colour, bark);
    // A negative index means no species palette, and 0 is a valid one. These bands are taken as
    // they stand, without the crown's brightness shift.
    if (trunk.palette >= 0) {
        shade.hasTrunkBands = true;
        shade.trunkBands = look.speciesPalettes[static_cast<std::size_t>(trunk.palette)].bands;
    }
    // PaintPixelTree derives the shape's light from the same direction, so form and shading agree
    // on the lit side.
    shade.light = LightFrom(look.light);
    shade.outline = look.outline;
    return shade;
}

void PutPixelTree(DrawingSurface& surface, const CellFrame& frame, const TreeShape& shape, const ShadeRequest& shade) {
    PutShadedTree(surface, frame.left, frame.top, shape, shade);
}

}  // namespace treesheet
