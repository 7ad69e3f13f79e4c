// Species, tree by tree: each is told apart by its silhouette in both looks
// and at the sizes games use, two of one species differ, the pixel look's
// rules hold for every species and frame, and the draws keep to the plan: a
// sheet that does not ask for species makes no species draw.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "generator/species_tree.h"
#include "sheet/square_sheet.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace {

using testing::MeasureSilhouette;
using testing::MeasureTree;
using testing::Silhouette;
using testing::TreeMeasure;

SheetSettings SpeciesSettings(std::vector<Species> species, TreeLook look, float cellSize, std::int32_t columns,
                              std::int32_t rows) {
    SheetSettings settings;
    settings.cellSize = cellSize;
    settings.sheetWidth = static_cast<std::int32_t>(static_cast<double>(columns) * cellSize);
    settings.sheetHeight = static_cast<std::int32_t>(static_cast<double>(rows) * cellSize);
    TreeStyle style = BuiltInStyle();
    style.randomSpecies = std::move(species);
    style.look = look;
    settings.style = std::make_shared<const TreeStyle>(std::move(style));
    return settings;
}

// Every tree of the seed's sheet in frames squares, row by row (frame 0 the still tree).
SquareSheet Squares(const SheetSettings& settings, std::uint32_t seed, int frames, double sway) {
    const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, seed));
    std::vector<TreeSource> trees;
    for (std::int32_t row = 0; row < plan->rows; ++row)
        for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
    SquareSheet sheet;
    EXPECT_TRUE(PaintSquareSheet(settings, trees, frames, sway, ColumnCount(settings), sheet));
    return sheet;
}

// How the measure finds each species' stem: the broadleaf's as the
// pixel-look tests find it, a bush has none.
testing::StemFinder FinderFor(Species species) {
    if (species == Species::Broadleaf) return testing::StemFinder::kNarrowestRow;
    return SpeciesFor(species).hasTrunk ? testing::StemFinder::kCommonestRow : testing::StemFinder::kNoTrunk;
}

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
                const SquareSheet sheet = Squares(settings, seeds[k], 4, sway);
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

}  // namespace
}  // namespace treesheet
