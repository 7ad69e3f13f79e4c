// The draws of a species tree and the hand-over to its painter: the trunk
// colour and the style as every tree draws them, then the shape's draws, then
// the default look's texture (or, in the pixel look, the jump over it).
#include "generator/species_tree.h"

#include <algorithm>
#include <cmath>

#include "generator/pixel_painter.h"
#include "generator/pixel_shade.h"
#include "generator/species_painters.h"
#include "generator/trunk_painter.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

std::uint64_t TextureDraws(Species species) {
    switch (species) {
        case Species::Conifer: return kConiferTextureDraws;
        case Species::Birch: return kBirchTextureDraws;
        case Species::Palm: return kPalmTextureDraws;
        case Species::Bush: return kBushTextureDraws;
        case Species::Dead: return kDeadTextureDraws;
        case Species::Broadleaf: break;
    }
    return 0;
}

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

// How much darker than the bark's lightest a birch's leaves stay, in OKLab
// lightness: the pale trunk is the lightest part of the tree.
constexpr float kBirchLeavesBelowBark = 0.18f;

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

DefaultLookCanvas Colours(DrawingSurface& surface, RandomSource& random, const SpeciesTree& tree, const TrunkColour& trunk) {
    const TreeStyle& look = *tree.look;
    const Palette& palette = CrownPaletteOf(tree.style, look);
    DefaultLookCanvas canvas{surface, random, {}, palette.hasAlternate, {}, palette.alternateChance, {}, look.blobJitter,
                      look.blobJitterStep};
    for (std::size_t band = 0; band < 3; ++band) {
        canvas.leaves[band] = Lifted(palette.bands[band], tree.style.brightnessShift);
        canvas.alternate[band] = Lifted(palette.alternateBands[band], tree.style.brightnessShift);
    }
    if (trunk.palette >= 0) {
        canvas.wood = look.speciesPalettes[static_cast<std::size_t>(trunk.palette)].bands;
    } else {
        canvas.wood = {Scaled(trunk.colour, 0.7), trunk.colour, Scaled(trunk.colour, 1.3)};
    }
    if (tree.style.species == Species::Birch) {
        const float ceiling = Lightness(canvas.wood[2]) - kBirchLeavesBelowBark;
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

std::uint64_t SpeciesDrawsAfterStyle(Species species) { return kSpeciesShapeDraws + TextureDraws(species); }

CrownStyle PaintSpeciesTree(DrawingSurface& surface, RandomSource& random, const CellFrame& frame,
                            const SheetSettings& settings, Species species, double swayAtTop) {
    const TreeStyle& look = settings.Style();
    const TrunkColour trunk = DrawTrunkColour(random, look, species);
    SpeciesTree tree;
    tree.style = ChooseCrownStyle(random, settings, species);
    tree.style.speciesTrunkPalette = trunk.palette;
    // A birch's leaves are light: its shift darkens them but a little.
    if (species == Species::Birch) tree.style.brightnessShift = std::max(tree.style.brightnessShift, -15);
    tree.look = &look;
    for (double& draw : tree.draws) draw = random.RandomReal(0.0, 1.0);
    tree.cellSize = settings.cellSize;
    tree.swayAtTop = swayAtTop;

    if (look.look == TreeLook::Pixel) {
        random.SkipDraws(TextureDraws(species));
        const std::int32_t edge = CellEdge(settings);
        // Below 8 pixels there is no room for a tree and its margins: nothing is painted.
        if (edge < 8) return tree.style;
        const bool outline = look.outline != OutlineKind::None;
        PixelCanvas canvas(edge, TrunkBaseY(frame, settings.cellSize) - frame.top, outline);
        canvas.Shape().anchorX = frame.centreX - frame.left;
        switch (species) {
            case Species::Conifer: ShapeConifer(canvas, tree); break;
            case Species::Birch: ShapeBirch(canvas, tree); break;
            case Species::Palm: ShapePalm(canvas, tree); break;
            case Species::Bush: ShapeBush(canvas, tree); break;
            case Species::Dead: ShapeDeadTree(canvas, tree); break;
            case Species::Broadleaf: break;
        }
        canvas.Shape().CloseHoles();
        ShadeRequest shade = ShadeRequestFor(tree.style, trunk, look);
        if (species == Species::Birch) shade.crownBelowTrunk = kBirchLeavesBelowBark;
        // A bush's alternate colour is its berries, never a whole clump's lights.
        if (species == Species::Bush) shade.alternateChance = 0.0;
        shade.woodOnly = species == Species::Dead;
        PutPixelTree(surface, frame, canvas.Shape(), shade);
        return tree.style;
    }

    DefaultLookCanvas canvas = Colours(surface, random, tree, trunk);
    const TreeRoom room = DefaultRoom(frame, settings.cellSize);
    switch (species) {
        case Species::Conifer: PaintConifer(canvas, tree, room); break;
        case Species::Birch: PaintBirch(canvas, tree, room); break;
        case Species::Palm: PaintPalm(canvas, tree, room); break;
        case Species::Bush: PaintBush(canvas, tree, room); break;
        case Species::Dead: PaintDeadTree(canvas, tree, room); break;
        case Species::Broadleaf: break;
    }
    surface.SetRotation(0.0f);
    return tree.style;
}

}  // namespace treesheet
