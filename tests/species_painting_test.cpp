// What each species' painters keep to, in both looks, measured on the painted
// trees: their pixels come from the species' own palettes and no other, their
// lit side follows the style's light, both looks draw one form, and the
// species' own details sit where they belong (a birch's marks on its bark).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "generator/sheet_run.h"
#include "raster/colour_quantizer.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace {

std::string LookText(TreeLook look) { return std::string(LookName(look)); }

TreeStyle StyleOf(Species species, TreeLook look) {
    TreeStyle style = BuiltInStyle();
    style.randomSpecies = {species};
    style.look = look;
    return style;
}

RgbaImage PaintedSheet(const TreeStyle& style, float cellSize, std::int32_t columns, std::int32_t rows, std::uint32_t seed) {
    RgbaImage image;
    EXPECT_TRUE(GenerateSheet(testing::GridOfCells(cellSize, columns, rows, style), seed, image).PlanHeld());
    return image;
}

float Lightness(std::uint32_t pixel) { return OkLab(pixel & 0xFFFFFFu)[0]; }

// The palettes a species' trees are painted from: its crown palettes (those
// named for it alone, or the style's crown palettes when it has none, as a
// broadleaf has none) and the trunk palettes named for it alone.
bool IsOwnPalette(const TreeStyle& style, const Palette& palette, bool speciesPalette, Species species) {
    if (speciesPalette) return palette.species == std::vector<Species>{species};
    return std::none_of(style.speciesPalettes.begin(), style.speciesPalettes.end(), [&](const Palette& p) {
        return p.part == PalettePart::Crown && p.species == std::vector<Species>{species};
    });
}

// The style with every palette that is (own) or is not the species' own
// turned a blue no palette has, its names, parts and chances kept.
TreeStyle Recoloured(TreeStyle style, Species species, bool own) {
    const std::array<Rgb, 3> blue{{{20, 40, 160}, {40, 70, 210}, {70, 110, 240}}};
    const TreeStyle given = style;
    auto recolour = [&](std::vector<Palette>& palettes, bool speciesPalettes) {
        for (Palette& palette : palettes) {
            if (IsOwnPalette(given, palette, speciesPalettes, species) != own) continue;
            palette.bands = blue;
            palette.alternateBands = blue;
        }
    };
    recolour(style.palettes, false);
    recolour(style.speciesPalettes, true);
    return style;
}

// A tree's pixels come from its species' own palettes and from no other:
// recolouring every other palette leaves the sheet as it was, recolouring its
// own turns its pixels blue; and the atlas names the palette that painted it.
TEST(SpeciesPaintingTest, EachSpeciesIsPaintedFromItsOwnPalettes) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
            for (float cellSize : {16.0f, 32.0f}) {
                const std::string where = std::string(entry.name) + ", " + LookText(look) + " look, cell " +
                                          std::to_string(static_cast<int>(cellSize));
                const TreeStyle style = StyleOf(entry.species, look);
                const RgbaImage plain = PaintedSheet(style, cellSize, 8, 2, 2026);
                EXPECT_EQ(PaintedSheet(Recoloured(style, entry.species, false), cellSize, 8, 2, 2026).pixels, plain.pixels)
                    << where << ": another species' palette shows";
                const RgbaImage blue = PaintedSheet(Recoloured(style, entry.species, true), cellSize, 8, 2, 2026);
                std::size_t opaque = 0, changed = 0, blueish = 0;
                for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
                    if ((plain.pixels[i] >> 24) == 0) continue;
                    ++opaque;
                    if (blue.pixels[i] == plain.pixels[i]) continue;
                    ++changed;
                    const std::uint32_t r = blue.pixels[i] >> 16 & 0xFF, g = blue.pixels[i] >> 8 & 0xFF, b = blue.pixels[i] & 0xFF;
                    if (b > r && b > g) ++blueish;
                }
                // Its own palettes colour most of the tree (a conifer's or
                // a bush's trunk is the style's trunk colour), and what they
                // colour turns blue (but for a few outline pixels of the
                // trunk, which take their darkness from the crown's).
                EXPECT_GE(changed * 2, opaque) << where << ": " << changed << " of " << opaque << " pixels its own";
                EXPECT_GE(blueish * 5, changed * 4) << where << ": " << blueish << " of " << changed << " blue";

                RgbaImage image;
                const SheetRun run = GenerateSheet(testing::GridOfCells(cellSize, 8, 2, style), 2026, image);
                for (const CellRecord& cell : run.cells) {
                    const Palette& crown = CrownPaletteOf(cell.style, style);
                    const bool speciesPalette = cell.style.speciesCrownPalette >= 0;
                    EXPECT_TRUE(IsOwnPalette(style, crown, speciesPalette, entry.species)) << where << ": " << crown.name;
                }
            }
        }
    }
}

// Mean OKLab lightness of a tree's opaque pixels on either side of its box's middle.
struct SideLightness {
    double left = 0, right = 0;
};

SideLightness SideLightnessOf(const RgbaImage& image, const CellFrame& cell, std::int32_t edge) {
    auto pixel = [&](std::int32_t x, std::int32_t y) { return image.Row(cell.top + y)[cell.left + x]; };
    std::int32_t minX = edge, maxX = -1;
    for (std::int32_t y = 0; y < edge; ++y)
        for (std::int32_t x = 0; x < edge; ++x)
            if ((pixel(x, y) >> 24) != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // By pixel centres: a middle column of an odd width belongs to neither.
    const double middle = 0.5 * (minX + maxX + 1);
    double sums[2] = {}, counts[2] = {};
    for (std::int32_t y = 0; y < edge; ++y) {
        for (std::int32_t x = minX; x <= maxX; ++x) {
            if ((pixel(x, y) >> 24) == 0 || x + 0.5 == middle) continue;
            const int half = x + 0.5 < middle ? 0 : 1;
            sums[half] += Lightness(pixel(x, y));
            ++counts[half];
        }
    }
    return {counts[0] > 0 ? sums[0] / counts[0] : 0.0, counts[1] > 0 ? sums[1] / counts[1] : 0.0};
}

// Each species' lit side follows the style's light, in both looks: the same
// trees lit from the left and from the right, each tree's left half against
// its right half. The default look's broadleaf alone is shaded by its
// crown's bands, whatever the light.
TEST(SpeciesPaintingTest, EachSpeciesIsLitOnTheSideOfTheStylesLight) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
            if (look == TreeLook::Default && entry.species == Species::Broadleaf) continue;
            for (float cellSize : {16.0f, 32.0f, 64.0f}) {
                const std::string where = std::string(entry.name) + ", " + LookText(look) + " look, cell " +
                                          std::to_string(static_cast<int>(cellSize));
                TreeStyle fromLeft = StyleOf(entry.species, look), fromRight = fromLeft;
                fromLeft.light = {-1.0, -0.6};
                fromRight.light = {1.0, -0.6};
                const SheetSettings settings = testing::GridOfCells(cellSize, 8, 2, fromLeft);
                const std::int32_t edge = CellEdge(settings);
                std::int32_t trees = 0, following = 0;
                double shift = 0.0;
                for (std::uint32_t seed : {2026u, 7u}) {
                    const RgbaImage a = PaintedSheet(fromLeft, cellSize, 8, 2, seed);
                    const RgbaImage b = PaintedSheet(fromRight, cellSize, 8, 2, seed);
                    for (std::int32_t row = 0; row < 2; ++row) {
                        for (std::int32_t column = 0; column < 8; ++column) {
                            const CellFrame cell = MakeCellFrame(settings, column, row);
                            const SideLightness left = SideLightnessOf(a, cell, edge), right = SideLightnessOf(b, cell, edge);
                            // How much lighter its left half is, against its
                            // right, lit from the left than lit from the right.
                            const double d = (left.left - left.right) - (right.left - right.right);
                            ++trees;
                            if (d > 0.0) ++following;
                            shift += d;
                        }
                    }
                }
                // Nine trees in ten or more, and clearly on the whole.
                EXPECT_GE(following * 10, trees * 9) << where << ": " << following << " of " << trees;
                EXPECT_GT(shift / trees, 0.02) << where;
            }
        }
    }
}

// Both looks draw a species' one form from the same draws: over 64 trees its
// width for its height differs by less than a fifth between the looks, and
// a dead tree's limbs spread as wide as three quarters of its height.
TEST(SpeciesPaintingTest, BothLooksDrawOneForm) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        if (entry.form == nullptr) continue;
        for (float cellSize : {32.0f, 64.0f}) {
            double ratio[2] = {};
            for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
                const SheetSettings settings = testing::GridOfCells(cellSize, 8, 4, StyleOf(entry.species, look));
                const std::int32_t edge = CellEdge(settings);
                double sum = 0.0;
                std::int32_t trees = 0;
                for (std::uint32_t seed : {2026u, 7u}) {
                    const RgbaImage image = PaintedSheet(StyleOf(entry.species, look), cellSize, 8, 4, seed);
                    for (std::int32_t row = 0; row < 4; ++row) {
                        for (std::int32_t column = 0; column < 8; ++column) {
                            const CellFrame cell = MakeCellFrame(settings, column, row);
                            const testing::Silhouette m = testing::MeasureSilhouette(image, cell.left, cell.top, edge);
                            ASSERT_FALSE(m.empty);
                            sum += static_cast<double>(m.width) / m.height;
                            ++trees;
                        }
                    }
                }
                ratio[look == TreeLook::Pixel ? 1 : 0] = sum / trees;
                if (entry.species == Species::Dead) {
                    EXPECT_GE(sum / trees, 0.74) << LookText(look) << " look, cell " << cellSize;
                }
            }
            const double between = ratio[1] / ratio[0];
            EXPECT_GT(between, 1.0 / 1.2) << entry.name << ", cell " << cellSize << ": " << ratio[0] << " / " << ratio[1];
            EXPECT_LT(between, 1.2) << entry.name << ", cell " << cellSize << ": " << ratio[0] << " / " << ratio[1];
        }
    }
}

// A mark's colour: a grey far darker than the bark (leaves are green).
bool DarkGrey(std::uint32_t pixel, double barkL) {
    const auto lab = OkLab(pixel & 0xFFFFFFu);
    return lab[0] < barkL - 0.3 && std::hypot(lab[1], lab[2]) < 0.03;
}

// A birch's dark marks lie on its pale bark: in the rows of its bare trunk
// every dark grey pixel has bark beside it (within two pixels in its row: an
// outline pixel beside a mark, a mark beside the bark) or above or below it
// (a mark across a thin trunk), and from 32 px up most birches show marks.
TEST(SpeciesPaintingTest, ABirchsMarksLieOnItsBark) {
    for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
        for (float cellSize : {16.0f, 32.0f, 64.0f}) {
            const TreeStyle style = StyleOf(Species::Birch, look);
            const SheetSettings settings = testing::GridOfCells(cellSize, 8, 2, style);
            const std::int32_t edge = CellEdge(settings);
            std::int32_t trees = 0, marked = 0;
            for (std::uint32_t seed : {2026u, 7u}) {
                const RgbaImage image = PaintedSheet(style, cellSize, 8, 2, seed);
                for (std::int32_t row = 0; row < 2; ++row) {
                    for (std::int32_t column = 0; column < 8; ++column) {
                        const CellFrame cell = MakeCellFrame(settings, column, row);
                        const std::string where = LookText(look) + " look, cell " + std::to_string(edge) + ", seed " +
                                                  std::to_string(seed) + ", tree " + std::to_string(column) + ", " +
                                                  std::to_string(row);
                        const testing::Silhouette m = testing::MeasureSilhouette(image, cell.left, cell.top, edge);
                        ASSERT_GT(m.bareTrunkRows, 0) << where;
                        auto pixel = [&](std::int32_t x, std::int32_t y) {
                            return x < 0 || x >= edge ? 0u : image.Row(cell.top + y)[cell.left + x];
                        };
                        std::int32_t lowest = edge - 1;
                        while (lowest > 0 && [&] {
                            for (std::int32_t x = 0; x < edge; ++x)
                                if ((pixel(x, lowest) >> 24) != 0) return false;
                            return true;
                        }()) {
                            --lowest;
                        }
                        // The bare trunk's rows above the lowest; dark grey
                        // in the upper third may be a twig leaving the trunk.
                        std::int32_t marks = 0;
                        for (std::int32_t y = lowest - m.bareTrunkRows; y <= lowest - 1; ++y) {
                            for (std::int32_t x = 0; x < edge; ++x) {
                                if ((pixel(x, y) >> 24) == 0 || !DarkGrey(pixel(x, y), m.trunkL)) continue;
                                auto bark = [&](std::int32_t bx, std::int32_t by) {
                                    return (pixel(bx, by) >> 24) != 0 && Lightness(pixel(bx, by)) > m.trunkL - 0.15;
                                };
                                // A mark, not the outline: bark above or below it.
                                const bool across = bark(x, y - 1) || bark(x, y + 1);
                                if (across) ++marks;
                                if (y < lowest - 2 * m.bareTrunkRows / 3) continue;
                                bool beside = false;
                                for (std::int32_t dx = -2; dx <= 2; ++dx) beside = beside || bark(x + dx, y);
                                EXPECT_TRUE(beside || across) << where << ": a dark pixel off the bark at " << x << ", " << y;
                            }
                        }
                        ++trees;
                        if (marks > 0) ++marked;
                    }
                }
            }
            // Most birches show a mark where the measure finds their bare trunk.
            if (edge >= 32) {
                EXPECT_GE(marked * 2, trees) << LookText(look) << " look, cell " << edge << ": " << marked << " of " << trees;
            }
        }
    }
}

}  // namespace
}  // namespace treesheet
