// The draws of a species tree and the hand-over to its painters: the trunk
// colour and the style as every tree draws them, then the shape's draws, then
// the default look's texture (or, in the pixel look, the jump over it). The
// species' rules come from its form; nothing here names a species.
#include "generator/species_tree.h"

#include <algorithm>
#include <cmath>

#include "generator/pixel_painter.h"
#include "generator/pixel_shade.h"
#include "generator/pixel_tree_change.h"
#include "generator/trunk_painter.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

std::int32_t Channel(std::int32_t value) { return std::clamp(value, 0, 255); }

Rgb Lifted(const Rgb& colour, std::int32_t lift) {
    return {Channel(colour.red + lift), Channel(colour.green + lift), Channel(colour.blue + lift)};
}

Rgb Scaled(const Rgb& colour, double factor) {
    auto scale = [factor](std::int32_t channel) { return Channel(static_cast<std::int32_t>(std::lround(channel * factor))); };
    return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

float Lightness(const Rgb& colour) {
    return OkLab(static_cast<std::uint32_t>(Channel(colour.red)) << 16 | static_cast<std::uint32_t>(Channel(colour.green)) << 8 |
                 static_cast<std::uint32_t>(Channel(colour.blue)))[0];
}

// The room of the default look: the tree stands on the trunk's base, a
// twentieth of the cell is left free above it and beside it.
TreeRoom DefaultRoom(const CellFrame& frame, float cellSize) {
    const double size = cellSize;
    TreeRoom room;
    room.axisX = frame.centreX;
    room.baseY = TrunkBaseY(frame, cellSize);
    room.topY = frame.top + std::max(1.0, 0.05 * size);
    room.left = frame.left + std::max(1.0, 0.05 * size);
    room.right = frame.left + size - std::max(1.0, 0.05 * size);
    return room;
}

DefaultLookCanvas Colours(DrawingSurface& surface, RandomSource& random, const SpeciesTree& tree,
                          const TrunkColour& trunk, const SpeciesRules& rules) {
    const TreeStyle& look = *tree.look;
    const Palette& palette = CrownPaletteOf(tree.style, look);
    DefaultLookCanvas canvas{surface, random, {}, palette.hasAlternate, {}, palette.alternateChance, {}, look.blobJitter,
                      look.blobJitterStep, tree.style.brightnessShift};
    for (std::size_t band = 0; band < 3; ++band) {
        canvas.leaves[band] = Lifted(palette.bands[band], tree.style.brightnessShift);
        canvas.alternate[band] = Lifted(palette.alternateBands[band], tree.style.brightnessShift);
    }
    if (trunk.palette >= 0) {
        canvas.wood = look.speciesPalettes[static_cast<std::size_t>(trunk.palette)].bands;
    } else {
        canvas.wood = {Scaled(trunk.colour, 0.7), trunk.colour, Scaled(trunk.colour, 1.3)};
    }
    if (rules.leavesBelowBark > 0.0f) {
        const float ceiling = Lightness(canvas.wood[2]) - rules.leavesBelowBark;
        for (Rgb& band : canvas.leaves) {
            // Lightness goes about with the cube root of the channels.
            const float over = Lightness(band) - ceiling;
            if (over > 0.0f) band = Scaled(band, std::pow(std::max(0.05f, ceiling / (ceiling + over)), 3.0f));
        }
    }
    return canvas;
}

}  // namespace

Species ChooseSpecies(RandomSource& random, const TreeStyle& style) {
    const auto count = static_cast<std::int32_t>(style.randomSpecies.size());
    if (count == 0) return Species::Broadleaf;
    if (count == 1) return style.randomSpecies.front();
    return style.randomSpecies[static_cast<std::size_t>(random.RandomInt(0, count - 1))];
}

std::uint64_t SpeciesDrawsAfterStyle(const SpeciesForm& form) { return kSpeciesShapeDraws + form.textureDraws; }

CrownStyle PaintSpeciesTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                            const SheetSettings& settings, const SpeciesEntry& species, double swayAtTop,
                            const PixelTreeChange* change) {
    const TreeStyle& look = settings.Style();
    const SpeciesForm& form = *species.form;
    const TrunkColour trunk = DrawTrunkColour(random, look, species.species);
    SpeciesTree tree;
    tree.style = ChooseCrownStyle(random, settings, species.species);
    tree.style.speciesTrunkPalette = trunk.palette;
    tree.style.brightnessShift = std::max(tree.style.brightnessShift, form.rules.darkestShift);
    tree.look = &look;
    for (double& draw : tree.draws) draw = random.RandomReal(0.0, 1.0);
    tree.cellSize = settings.cellSize;
    tree.swayAtTop = swayAtTop;
    tree.light = LightFrom(look.light);

    if (look.look == TreeLook::Pixel) {
        random.SkipDraws(form.textureDraws);
        const std::int32_t edge = CellEdge(settings);
        // Below 8 pixels there is no room for a tree and its margins: nothing is painted.
        if (edge < 8) return tree.style;
        const bool outline = look.outline != OutlineKind::None;
        PixelCanvas canvas(edge, TrunkBaseY(frame, settings.cellSize) - frame.top, outline);
        canvas.Shape().anchorX = frame.centreX - frame.left;
        canvas.SetChange(change);
        form.shapePixel(canvas, tree);
        canvas.Shape().CloseHoles();
        ShadeRequest shade = ShadeRequestFor(tree.style, trunk, look, form.rules.bark);
        shade.crownBelowTrunk = form.rules.leavesBelowBark;
        if (form.rules.alternateIsBerries) shade.alternateChance = 0.0;
        shade.woodOnly = form.rules.bareWood;
        shade.weathered = form.rules.bareWood;
        if (change != nullptr) change->Finish(canvas.Shape(), shade, tree.style);
        PutPixelTree(surface, frame, canvas.Shape(), shade);
        return tree.style;
    }

    DefaultLookCanvas canvas = Colours(surface, random, tree, trunk, form.rules);
    form.paintDefault(canvas, tree, DefaultRoom(frame, settings.cellSize));
    surface.SetRotation(0.0f);
    return tree.style;
}

}  // namespace treesheet
