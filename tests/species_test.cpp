// Species, tree by tree: each is told apart by its silhouette in both looks
// and at the sizes games use, two of one species differ, the pixel look's
// rules hold for every species and frame, and the draws keep to the plan: a
// sheet that does not ask for species makes no species draw.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "generator/species_tree.h"
#include "generator/trunk_painter.h"
#include "input/style_file.h"
#include "raster/colour_quantizer.h"
#include "sheet/square_sheet.h"
#include "tests/sheet_fixture.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace {

using testing::MeasureSilhouette;
using testing::MeasureTree;
using testing::Silhouette;
using testing::TreeMeasure;

SheetSettings SpeciesSettings(std::vector<Species> species, TreeLook look, float cellSize, std::int32_t columns,
                              std::int32_t rows) {
    TreeStyle style = BuiltInStyle();
    style.randomSpecies = std::move(species);
    style.look = look;
    return testing::GridOfCells(cellSize, columns, rows, std::move(style));
}

// How the measure finds each species' stem: the broadleaf's as the
// pixel-look tests find it, a bush has none.
testing::StemFinder FinderFor(Species species) {
    if (species == Species::Broadleaf) return testing::StemFinder::kNarrowestRow;
    return SpeciesFor(species).hasTrunk ? testing::StemFinder::kCommonestRow : testing::StemFinder::kNoTrunk;
}

using testing::EverySpecies;

std::string LookWord(TreeLook look) { return std::string(LookName(look)); }

// What sets each species apart, measured on one still tree.
void ExpectRecognisable(Species species, const Silhouette& m, const std::string& where) {
    ASSERT_FALSE(m.empty) << where;
    switch (species) {
        case Species::Conifer:
            EXPECT_GE(m.height * 5, m.width * 6) << where;
            EXPECT_LE(2 * m.topQuarterWidest, m.widestRow) << where;
            break;
        case Species::Palm:
            EXPECT_GE(3 * m.bareTrunkRows, m.height) << where;
            EXPECT_GT(m.crownWidest, m.stemWidth) << where;
            break;
        case Species::Bush: EXPECT_GT(m.width, m.height) << where; break;
        case Species::Dead:
            EXPECT_EQ(m.greenPixels, 0) << where;
            // Limbs are lines: no solid patch in the upper half wider than
            // the trunk with its outline and a fork's two pixels (a crown of
            // leaves is a mass many times that).
            EXPECT_LE(m.upperMass, m.stemWidth + 2) << where;
            break;
        case Species::Birch:
            EXPECT_GT(m.bareTrunkRows, 0) << where;
            EXPECT_GT(m.trunkL, m.crownL) << where;
            break;
        case Species::Broadleaf: break;
    }
}

TEST(SpeciesTest, EachSpeciesIsToldApartByItsSilhouetteAndTwoTreesDiffer) {
    const std::uint32_t seeds[] = {2026, 7, 90001};
    for (const SpeciesEntry& entry : SpeciesTable()) {
        if (entry.species == Species::Broadleaf) continue;
        for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
            for (float cellSize : {16.0f, 32.0f, 64.0f}) {
                std::set<std::vector<bool>> silhouettes;
                std::int32_t trees = 0;
                for (std::uint32_t seed : seeds) {
                    const SheetSettings settings = SpeciesSettings({entry.species}, look, cellSize, 8, 2);
                    RgbaImage image;
                    ASSERT_TRUE(GenerateSheet(settings, seed, image).PlanHeld());
                    const std::int32_t edge = CellEdge(settings);
                    for (std::int32_t row = 0; row < 2; ++row) {
                        for (std::int32_t column = 0; column < 8; ++column) {
                            const CellFrame cell = MakeCellFrame(settings, column, row);
                            const std::string where = std::string(entry.name) + ", " + LookWord(look) + " look, cell " +
                                                      std::to_string(edge) + ", seed " + std::to_string(seed) + ", tree " +
                                                      std::to_string(column) + ", " + std::to_string(row);
                            const Silhouette m = MeasureSilhouette(image, cell.left, cell.top, edge);
                            ExpectRecognisable(entry.species, m, where + ": " + m.Describe());
                            std::vector<bool> mask;
                            for (std::int32_t y = 0; y < edge; ++y)
                                for (std::int32_t x = 0; x < edge; ++x) mask.push_back((image.Row(cell.top + y)[cell.left + x] >> 24) != 0);
                            silhouettes.insert(mask);
                            ++trees;
                        }
                    }
                }
                // Two trees of one species differ in shape: three in four
                // have a silhouette of their own (two in three in the few
                // pixels of a 16 px cell).
                const std::int32_t distinct = static_cast<std::int32_t>(silhouettes.size());
                EXPECT_GE(cellSize < 24.0f ? distinct * 3 : distinct * 4, cellSize < 24.0f ? trees * 2 : trees * 3)
                    << entry.name << ", " << LookWord(look) << " look, cell " << cellSize;
            }
        }
    }
}

// The shipped styles' own species palettes keep each species recognisable.
TEST(SpeciesTest, ShippedStylesKeepEverySpeciesRecognisable) {
    for (const char* name : {"winter", "cherry-blossom", "dry-summer", "dark-forest"}) {
        TreeStyle read;
        std::string content;
        ASSERT_TRUE(ReadStyleFile(std::string(TREESHEET_SOURCE_DIR) + "/styles/" + name + ".toml", read, content).ok());
        for (const SpeciesEntry& entry : SpeciesTable()) {
            if (entry.species == Species::Broadleaf) continue;
            for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
                TreeStyle style = read;
                style.randomSpecies = {entry.species};
                style.look = look;
                SheetSettings settings = SpeciesSettings({entry.species}, look, 32.0f, 8, 1);
                settings.style = std::make_shared<const TreeStyle>(style);
                RgbaImage image;
                ASSERT_TRUE(GenerateSheet(settings, 12, image).PlanHeld());
                for (std::int32_t column = 0; column < 8; ++column) {
                    const Silhouette m = MeasureSilhouette(image, column * 32, 0, 32);
                    ExpectRecognisable(entry.species, m,
                                       std::string(name) + ", " + std::string(entry.name) + ", " + LookWord(look) +
                                           " look, tree " + std::to_string(column) + ": " + m.Describe());
                }
            }
        }
    }
}

// The pixel look's rules for every species, tree by tree and frame by frame,
// with the strongest sway the command line takes at one seed: inside the cell,
// outlined and clean, lit from the upper left, few colours, a bare trunk
// where the species has one. Species are drawn from 16 px up; at 12 px a
// tree only keeps inside its cell, its colours and no holes.
TEST(SpeciesTest, EverySpeciesKeepsThePixelLooksRulesInEveryFrame) {
    const std::uint32_t seeds[] = {2026, 7};
    for (const SpeciesEntry& entry : SpeciesTable()) {
        for (float cellSize : {12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f}) {
            std::int32_t measured = 0, litClearly = 0;
            for (std::size_t k = 0; k < std::size(seeds); ++k) {
                const SheetSettings settings = SpeciesSettings({entry.species}, TreeLook::Pixel, cellSize, 8, 2);
                const double sway = k == 1 ? cellSize / 4.0 : 2.0;
                const SquareSheet sheet = testing::EveryTreeInSquares(settings, seeds[k], 4, sway);
                const std::int32_t edge = CellEdge(sheet.grid);
                for (std::int32_t tree = 0; tree < 16; ++tree) {
                    for (int frame = 0; frame < 4; ++frame) {
                        const TreeMeasure m = MeasureTree(sheet.pixels, frame * edge, tree * edge, edge,
                                                          FinderFor(entry.species));
                        const std::string where = std::string(entry.name) + ", cell " + std::to_string(edge) + ", seed " +
                                                  std::to_string(seeds[k]) + ", tree " + std::to_string(tree) +
                                                  ", frame " + std::to_string(frame) + ": " + m.Describe();
                        EXPECT_GT(m.opaque, 0) << where;
                        EXPECT_EQ(m.edgePixels, 0) << where;
                        EXPECT_LE(m.colours, edge <= 32 ? 8 : 12) << where;
                        EXPECT_EQ(m.holes, 0) << where;
                        if (edge >= 16) {
                            EXPECT_LE(m.isolated, std::max(1, m.opaque * 3 / 100)) << where;
                        }
                        // A dead tree has no crown: its wood as a whole is lit
                        // from the upper left, its limbs above its trunk.
                        const TreeMeasure lit = entry.species == Species::Dead
                                                    ? MeasureTree(sheet.pixels, frame * edge, tree * edge, edge,
                                                                  testing::StemFinder::kNoTrunk)
                                                    : m;
                        if (edge >= 16) {
                            EXPECT_TRUE(lit.crownFound) << where;
                            ++measured;
                            if (lit.leftL - lit.rightL >= 0.05 && lit.upperL > lit.lowerL) ++litClearly;
                        }
                        if (entry.hasTrunk && edge >= 16) {
                            EXPECT_GE(m.bareTrunkRows, 2) << where;
                        }
                    }
                }
            }
            // Nine in ten trees and frames or more are clearly lit, the left
            // half 0.05 lighter and the upper half lighter. The rest are a
            // few bare trees and very dark or very small crowns, where a
            // handful of pixels of limbs or needles split the halves evenly.
            EXPECT_GE(litClearly * 10, measured * 9) << entry.name << ", cell " << cellSize << ": " << litClearly
                                                    << " of " << measured << " clearly lit";
        }
    }
}

// Every species' craft in the pixel look, tree by tree over three seeds: no
// colour above the chroma cap, an outline darker than what it borders and
// in its part's hue, a trunk that widens to its foot (every species with a
// trunk), dead limbs that fill at most two fifths of their box at 32 px, and
// the leafy species' clumps each lit on its own from 32 px.
TEST(SpeciesTest, EverySpeciesHasThePixelLooksCraft) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        if (entry.species == Species::Broadleaf) continue;
        for (float cellSize : {16.0f, 24.0f, 32.0f, 48.0f}) {
            std::int32_t trees = 0, twoLit = 0, offHue = 0, checked = 0;
            for (std::uint32_t seed : {2026u, 7u, 90001u}) {
                const SheetSettings settings = SpeciesSettings({entry.species}, TreeLook::Pixel, cellSize, 8, 2);
                const SquareSheet sheet = testing::EveryTreeInSquares(settings, seed, 1, 0.0);
                const std::int32_t edge = CellEdge(sheet.grid);
                for (std::int32_t tree = 0; tree < 16; ++tree) {
                    const testing::Craft c = testing::MeasureCraft(sheet.pixels, (tree % 8) * edge, (tree / 8) * edge, edge,
                                                                    FinderFor(entry.species));
                    const std::string where = std::string(entry.name) + ", cell " + std::to_string(edge) + ", seed " +
                                              std::to_string(seed) + ", tree " + std::to_string(tree) + ": " + c.Describe();
                    ++trees;
                    twoLit += c.litClusters >= 2 ? 1 : 0;
                    offHue += c.outlineOffHue;
                    checked += c.outlineChecked;
                    EXPECT_LE(c.mostChroma, 0.205) << where;
                    EXPECT_EQ(c.outlineLighter, 0) << where;
                    if (entry.hasTrunk) {
                        EXPECT_GE(c.footWidth, c.stemWidth + (edge >= 32 ? 2 : 1)) << where;
                    }
                    if (entry.species == Species::Dead && edge == 32) {
                        EXPECT_LE(c.filled, 0.40) << where;
                    }
                }
            }
            EXPECT_LE(offHue * 100, checked * 8) << entry.name << ", cell " << cellSize << ": " << offHue << " of " << checked;
            // The clumps of birches and bushes each keep a highlight of their
            // own: four crowns in five show two lit clusters or more.
            if ((entry.species == Species::Birch || entry.species == Species::Bush) && cellSize >= 32.0f) {
                EXPECT_GE(twoLit * 10, trees * 8) << entry.name << ", cell " << cellSize << ": " << twoLit << " of " << trees;
            }
        }
    }
}

// From 32 px a bush with berries or flowers shows three clusters of them
// or more (two read as a pair of eyes): berry pixels (coloured, off the
// leaves' greens) in separate 8-connected clusters, four bushes in five.
TEST(SpeciesTest, BushesShowThreeBerryClustersFrom32Px) {
    for (float cellSize : {32.0f, 48.0f}) {
        std::int32_t withBerries = 0, three = 0;
        for (std::uint32_t seed : {83357u, 2026u, 7u}) {
            const SheetSettings settings = SpeciesSettings({Species::Bush}, TreeLook::Pixel, cellSize, 8, 2);
            const SquareSheet sheet = testing::EveryTreeInSquares(settings, seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 16; ++tree) {
                std::vector<std::uint8_t> berry(static_cast<std::size_t>(edge * edge), 0);
                for (std::int32_t y = 0; y < edge; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        const std::uint32_t p = sheet.pixels.Row((tree / 8) * edge + y)[(tree % 8) * edge + x];
                        if ((p >> 24) != 0xFFu) continue;
                        const auto lab = OkLab(p & 0xFFFFFFu);
                        const double hue = std::atan2(lab[2], lab[1]) * 180.0 / 3.14159265358979;
                        berry[static_cast<std::size_t>(y * edge + x)] =
                            lab[0] >= 0.3f && std::hypot(lab[1], lab[2]) >= 0.04 && (hue < 80.0 || hue > 200.0);
                    }
                }
                std::int32_t clusters = 0;
                for (std::size_t start = 0; start < berry.size(); ++start) {
                    if (berry[start] != 1) continue;
                    ++clusters;
                    std::vector<std::size_t> stack{start};
                    berry[start] = 2;
                    while (!stack.empty()) {
                        const auto at = static_cast<std::int32_t>(stack.back());
                        stack.pop_back();
                        for (std::int32_t dy = -1; dy <= 1; ++dy) {
                            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                                const std::int32_t x = at % edge + dx, y = at / edge + dy;
                                if (x < 0 || y < 0 || x >= edge || y >= edge) continue;
                                const auto near = static_cast<std::size_t>(y * edge + x);
                                if (berry[near] == 1) {
                                    berry[near] = 2;
                                    stack.push_back(near);
                                }
                            }
                        }
                    }
                }
                if (clusters == 0) continue;
                ++withBerries;
                three += clusters >= 3 ? 1 : 0;
            }
        }
        ASSERT_GT(withBerries, 0) << "cell " << cellSize;
        EXPECT_GE(three * 5, withBerries * 4) << "cell " << cellSize << ": " << three << " of " << withBerries;
    }
}

// Dead wood reads against the ground by its value: its wood (every opaque
// pixel but the dark outline and cracks) is on the whole clearly lighter
// than dirt and than grass, tree by tree at every size.
TEST(SpeciesTest, DeadWoodIsLighterThanGrassAndDirt) {
    const float dirt = OkLab(0x8A6A48u)[0], grass = OkLab(0x7A9A4Au)[0];
    for (float cellSize : {16.0f, 24.0f, 32.0f, 48.0f}) {
        for (std::uint32_t seed : {61843u, 4242u}) {
            const SheetSettings settings = SpeciesSettings({Species::Dead}, TreeLook::Pixel, cellSize, 8, 2);
            const SquareSheet sheet = testing::EveryTreeInSquares(settings, seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 16; ++tree) {
                double sum = 0.0;
                std::int32_t count = 0;
                for (std::int32_t y = 0; y < edge; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        const std::uint32_t p = sheet.pixels.Row((tree / 8) * edge + y)[(tree % 8) * edge + x];
                        if ((p >> 24) != 0xFFu) continue;  // clear, or the contact shadow
                        const float l = OkLab(p & 0xFFFFFFu)[0];
                        if (l < 0.3f) continue;
                        sum += l;
                        ++count;
                    }
                }
                const std::string where = "cell " + std::to_string(edge) + ", seed " + std::to_string(seed) + ", tree " +
                                          std::to_string(tree);
                ASSERT_GT(count, 0) << where;
                EXPECT_GE(sum / count, dirt + 0.12) << where << " (dirt " << dirt << ")";
                EXPECT_GE(sum / count, grass + 0.02) << where << " (grass " << grass << ")";
            }
        }
    }
}

// What a small cell's trees keep to so each reads at a glance, tree by tree
// over three seeds: at 16 px a conifer stands on a base of seven pixels or
// more and a broad-leaved crown is five or more across (outline aside), not
// a dart or a post; and a birch's pale bark is an off-white, never paper
// white, at every size.
TEST(SpeciesTest, SmallTreesReadAtAGlanceAndPaleBarkIsNotPaperWhite) {
    struct Case {
        Species species;
        float cellSize;
        std::int32_t narrowestCrown;  // inner pixels, the outline's two aside; 0: not checked
        float lightest;               // the most OKLab L of any pixel of the tree; 1: not checked
    };
    const Case cases[] = {{Species::Conifer, 16.0f, 7, 1.0f},
                          {Species::Broadleaf, 16.0f, 5, 1.0f},
                          {Species::Birch, 16.0f, 0, 0.88f},
                          {Species::Birch, 32.0f, 0, 0.88f},
                          {Species::Birch, 48.0f, 0, 0.88f}};
    for (const Case& c : cases) {
        const std::string name(SpeciesName(c.species));
        for (std::uint32_t seed : {2026u, 7u, 90001u}) {
            const SquareSheet sheet = testing::EveryTreeInSquares(SpeciesSettings({c.species}, TreeLook::Pixel, c.cellSize, 8, 2),
                                                                  seed, 1, 0.0);
            const std::int32_t edge = CellEdge(sheet.grid);
            for (std::int32_t tree = 0; tree < 16; ++tree) {
                const std::int32_t left = (tree % 8) * edge, top = (tree / 8) * edge;
                const testing::Craft m = testing::MeasureCraft(sheet.pixels, left, top, edge, FinderFor(c.species));
                const std::string where = name + ", cell " + std::to_string(edge) + ", seed " + std::to_string(seed) +
                                          ", tree " + std::to_string(tree) + ": " + m.Describe();
                if (c.narrowestCrown > 0) EXPECT_GE(m.crownWidth - 2, c.narrowestCrown) << where;
                float lightest = 0.0f;
                for (std::int32_t y = top; y < top + edge; ++y) {
                    for (std::int32_t x = left; x < left + edge; ++x) {
                        const std::uint32_t pixel = sheet.pixels.Row(y)[x];
                        if ((pixel >> 24) == 0xFFu) lightest = std::max(lightest, OkLab(pixel & 0xFFFFFFu)[0]);
                    }
                }
                EXPECT_GT(lightest, 0.0f) << where;
                EXPECT_LE(lightest, c.lightest) << where;
            }
        }
    }
}

// A sheet that does not ask for species makes no species draw; one that
// lists more than one species makes exactly one draw a cell, first, and the
// plan jumps over every species' cells to where painting ends, in both looks.
TEST(SpeciesTest, OneSpeciesDrawACellOnlyWhenTheStyleDrawsSpecies) {
    // A cell's draws are today's broadleaf's (its trunk, its style, its
    // crown's), after one species draw only when the style lists two species.
    auto broadleafDraws = [](RandomSource random, const SheetSettings& settings) {
        random.SkipDraws(TrunkDrawCount(settings.cellSize));
        const CrownStyle style = ChooseCrownStyle(random, settings);
        random.SkipDraws(CrownLayerDrawCount(style, settings));
        return random;
    };
    SheetSettings plain;
    plain.sheetWidth = 256;
    plain.sheetHeight = 128;
    const SheetSettings twice = SpeciesSettings({Species::Broadleaf, Species::Broadleaf}, TreeLook::Default, 64.0f, 4, 2);
    for (const SheetSettings* settings : std::initializer_list<const SheetSettings*>{&plain, &twice}) {
        const SheetPlan plan = PlanSheet(*settings, 11);
        for (std::int32_t column = 0; column < plan.columns; ++column) {
            for (std::int32_t row = 0; row < plan.rows; ++row) {
                RandomSource start = plan.StartOf(column, row);
                if (settings == &twice) start.RandomReal(0.0, 1.0);
                EXPECT_EQ(broadleafDraws(start, *settings), plan.EndOf(column, row)) << column << ", " << row;
            }
        }
    }
    // Two draws of broadleaf paint broadleaves: the same trees a cell's draw later.
    RgbaImage image;
    const SheetRun run = GenerateSheet(SpeciesSettings({Species::Broadleaf, Species::Broadleaf}, TreeLook::Default, 64.0f, 4, 2), 11, image);
    ASSERT_TRUE(run.PlanHeld());
    for (const CellRecord& cell : run.cells) EXPECT_EQ(cell.style.species, Species::Broadleaf);

    for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
        for (float cellSize : {1.0f, 3.0f, 5.5f, 8.0f, 12.0f, 17.5f, 33.3f, 96.0f, 128.0f}) {
            SCOPED_TRACE(LookWord(look) + ", cell " + std::to_string(cellSize));
            const SheetSettings settings = SpeciesSettings(EverySpecies(), look, cellSize, 12, 3);
            RgbaImage painted;
            const SheetRun mixed = GenerateSheet(settings, 2026, painted);
            ASSERT_TRUE(mixed.PlanHeld());
            EXPECT_EQ(mixed.random, PlanSheet(settings, 2026).end);
        }
    }
    // Cells of the largest size the command line takes.
    RgbaImage huge;
    EXPECT_TRUE(GenerateSheet(SpeciesSettings(EverySpecies(), TreeLook::Pixel, 1024.0f, 2, 1), 5, huge).PlanHeld());
    EXPECT_TRUE(GenerateSheet(SpeciesSettings(EverySpecies(), TreeLook::Default, 1024.0f, 2, 1), 5, huge).PlanHeld());
}

// A list draws its species by weight; both looks give every cell the same
// species and style and end at the same draw, so a seed's sheet is the same
// forest in either look.
TEST(SpeciesTest, RandomSpeciesByWeightTheSameInBothLooks) {
    const std::vector<Species> weighted = {Species::Conifer, Species::Conifer, Species::Conifer, Species::Palm};
    RgbaImage a, b;
    const SheetRun plain = GenerateSheet(SpeciesSettings(weighted, TreeLook::Default, 32.0f, 16, 8), 4, a);
    const SheetRun pixel = GenerateSheet(SpeciesSettings(weighted, TreeLook::Pixel, 32.0f, 16, 8), 4, b);
    ASSERT_TRUE(plain.PlanHeld() && pixel.PlanHeld());
    EXPECT_EQ(plain.cells, pixel.cells);
    EXPECT_EQ(plain.random, pixel.random);
    std::map<Species, int> counts;
    for (const CellRecord& cell : plain.cells) ++counts[cell.style.species];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[Species::Conifer], 2 * counts[Species::Palm]);
    EXPECT_GT(counts[Species::Palm], 10);

    RgbaImage mixed;
    const SheetRun all = GenerateSheet(SpeciesSettings(EverySpecies(), TreeLook::Pixel, 32.0f, 16, 8), 4, mixed);
    std::set<Species> seen;
    for (const CellRecord& cell : all.cells) seen.insert(cell.style.species);
    EXPECT_EQ(seen.size(), SpeciesTable().size());
}

// A swaying or picked tree's frame 0 is its cell of the still sheet, pixel
// for pixel, for every species in both looks; the sway moves the trees.
TEST(SpeciesTest, SquaresAreTheirCellsAndTheSwayMovesEverySpecies) {
    for (TreeLook look : {TreeLook::Default, TreeLook::Pixel}) {
        for (float cellSize : {24.0f, 33.3f}) {
            SCOPED_TRACE(LookWord(look) + ", cell " + std::to_string(cellSize));
            const SheetSettings settings = SpeciesSettings(EverySpecies(), look, cellSize, 6, 2);
            RgbaImage still;
            const SheetRun run = GenerateSheet(settings, 77, still);
            ASSERT_TRUE(run.PlanHeld());
            const SquareSheet sheet = testing::EveryTreeInSquares(settings, 77, 3, cellSize / 8.0);
            const std::int32_t edge = CellEdge(settings);
            std::set<Species> moved;
            for (std::int32_t tree = 0; tree < 12; ++tree) {
                const CellFrame cell = MakeCellFrame(settings, tree % 6, tree / 6);
                bool swayed = false;
                for (std::int32_t y = 0; y < edge; ++y) {
                    for (std::int32_t x = 0; x < edge; ++x) {
                        const std::uint32_t expected = cell.left + x < still.width && cell.top + y < still.height
                                                           ? still.Row(cell.top + y)[cell.left + x]
                                                           : 0u;
                        ASSERT_EQ(sheet.pixels.Row(tree * edge + y)[x], expected) << "tree " << tree << " at " << x << ", " << y;
                        swayed = swayed || sheet.pixels.Row(tree * edge + y)[edge + x] != expected;
                    }
                }
                if (swayed) moved.insert(sheet.trees[static_cast<std::size_t>(tree)].style.species);
            }
            std::set<Species> present;
            for (const CellRecord& tree : sheet.trees) present.insert(tree.style.species);
            EXPECT_EQ(moved, present);
        }
    }
}

// Every species stands where the atlases say: on the trunk's base, its
// foot on the ground row; a bush on the middle of its base.
TEST(SpeciesTest, EverySpeciesStandsOnItsAnchor) {
    for (const SpeciesEntry& entry : SpeciesTable()) {
        for (float cellSize : {16.0f, 32.0f, 64.0f}) {
            SCOPED_TRACE(std::string(entry.name) + ", cell " + std::to_string(cellSize));
            const SheetSettings settings = SpeciesSettings({entry.species}, TreeLook::Pixel, cellSize, 8, 1);
            RgbaImage image;
            ASSERT_TRUE(GenerateSheet(settings, 31, image).PlanHeld());
            const std::int32_t edge = CellEdge(settings);
            for (std::int32_t column = 0; column < 8; ++column) {
                const CellFrame cell = MakeCellFrame(settings, column, 0);
                const double anchorX = cell.centreX - cell.left;
                const auto ground = static_cast<std::int32_t>(std::ceil(TrunkBaseY(cell, cellSize) - cell.top));
                // The ground row is the lowest row inside the outline (the row under it is the outline's).
                std::int32_t first = edge, last = -1, lowest = -1;
                for (std::int32_t y = 0; y < edge; ++y)
                    for (std::int32_t x = 0; x < edge; ++x)
                        if ((image.Row(cell.top + y)[cell.left + x] >> 24) != 0) lowest = y;
                for (std::int32_t x = 0; x < edge; ++x) {
                    if ((image.Row(cell.top + ground)[cell.left + x] >> 24) == 0) continue;
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
                EXPECT_EQ(lowest, ground + 1) << column;
                ASSERT_LE(first, last) << column;
                // The anchor lies on the foot, a bush's in the middle of its base.
                EXPECT_GE(anchorX, first) << column;
                EXPECT_LE(anchorX, last + 1) << column;
                if (entry.species == Species::Bush) {
                    EXPECT_LE(std::abs(0.5 * (first + last + 1) - anchorX), 1.5) << column;
                }
            }
        }
    }
}

}  // namespace
}  // namespace treesheet
