// The pixel look's variants of a tree, measured from their pixels: each
// frame keeps the look's rules (inside its cell, few colours, clean, lit
// from the light's side, outlined) and the cell's draws; the seasons are
// the same tree (the same silhouette, the same trunk; a bare winter's limbs
// inside the summer crown's outline); growing up stands on one foot and
// grows; the stump is low, the felled log lies at the foot; the hit comes
// back to the still tree; the fall turns one way about the foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "generator/light.h"
#include "generator/pixel_variants.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "generator/sway.h"
#include "raster/colour_quantizer.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace pixel_variants_test {
namespace {

using testing::MeasureTree;
using testing::TreeMeasure;

constexpr Species kEverySpecies[] = {Species::Broadleaf, Species::Conifer, Species::Birch,
                                     Species::Palm,      Species::Bush,    Species::Dead};
constexpr float kSizes[] = {16.0f, 24.0f, 32.0f, 48.0f, 64.0f};

// A sheet of one row of trees of the species in the pixel look, lit from
// the style's default (the upper left) or from light.
SheetSettings Trees(float cellSize, Species species, std::int32_t columns = 4,
                    std::array<double, 2> light = {0.0, 0.0}) {
    TreeStyle style = *BuiltInStylePointer();
    style.look = TreeLook::Pixel;
    style.randomSpecies = {species};
    style.light = light;
    return testing::GridOfCells(cellSize, columns, 1, std::move(style));
}

// One cell's tree, painted alone in its square, keyed out.
struct Cell {
    RgbaImage image;
    bool onPlan = false;
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return x < 0 || y < 0 || x >= image.width || y >= image.height ? 0u : image.Row(y)[x];
    }
    bool Opaque(std::int32_t x, std::int32_t y) const { return (At(x, y) >> 24) != 0; }
};

Cell Paint(const SheetSettings& settings, const SheetPlan& plan, std::int32_t column, const TreeVariant& variant,
           double sway = 0.0) {
    const std::int32_t edge = CellEdge(settings);
    Cell cell;
    cell.image = RgbaImage(edge, edge);
    const CellFrame frame = MakeCellFrame(settings, column, 0);
    DrawingSurface surface(cell.image.pixels.data(), edge, edge, frame.left, frame.top);
    PaintBackground(surface, settings);
    cell.onPlan = PaintPlannedCell(surface, settings, plan, column, 0, sway, variant).has_value();
    KeyOutPixels(cell.image.pixels.data(), cell.image.pixels.size());
    return cell;
}

Cell Still(const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
    return Paint(settings, plan, column, {});
}

// The opaque pixels' box and centre of mass.
struct Box {
    std::int32_t left = 0, right = -1, top = 0, bottom = -1, count = 0;
    double cx = 0, cy = 0;
    std::int32_t Width() const { return right - left + 1; }
    std::int32_t Height() const { return bottom - top + 1; }
};

// Over the rows from `from` to `to` (all of them by default).
Box BoxOf(const Cell& cell, std::int32_t from = 0, std::int32_t to = 1 << 20) {
    Box box;
    box.left = box.top = 1 << 20;
    for (std::int32_t y = std::max(from, 0); y < cell.image.height && y <= to; ++y) {
        for (std::int32_t x = 0; x < cell.image.width; ++x) {
            if (!cell.Opaque(x, y)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.cx += x + 0.5;
            box.cy += y + 0.5;
            ++box.count;
        }
    }
    if (box.count > 0) {
        box.cx /= box.count;
        box.cy /= box.count;
    }
    return box;
}

double Lightness(std::uint32_t pixel) { return OkLab(pixel & 0xFFFFFFu)[0]; }

// How much lighter each part is on its side towards the light: along
// every row (and every column) each run of inner pixels (every 4-neighbour
// opaque, so the outline is left out) of two or more is split in thirds (a
// pixel each end for two), and the mean OKLab L of the ends towards the
// light less that of the ends away from it is taken over the rows, and
// over the columns; the larger of the two (an upright part shows its lit
// side across its rows, a lying one down its columns). NaN with no run.
double LitSideGain(const Cell& cell, const Light& light) {
    auto inner = [&](std::int32_t x, std::int32_t y) {
        return cell.Opaque(x, y) && cell.Opaque(x - 1, y) && cell.Opaque(x + 1, y) && cell.Opaque(x, y - 1) &&
               cell.Opaque(x, y + 1);
    };
    auto gainAlong = [&](bool rows, double towards) {
        double lit = 0, away = 0;
        int count = 0;
        const std::int32_t lines = rows ? cell.image.height : cell.image.width;
        const std::int32_t length = rows ? cell.image.width : cell.image.height;
        auto x = [&](std::int32_t line, std::int32_t k) { return rows ? k : line; };
        auto y = [&](std::int32_t line, std::int32_t k) { return rows ? line : k; };
        for (std::int32_t line = 0; line < lines; ++line) {
            for (std::int32_t k = 0; k < length;) {
                std::int32_t end = k;
                while (end < length && inner(x(line, end), y(line, end))) ++end;
                const std::int32_t run = end - k;
                if (run >= 2) {
                    const std::int32_t third = std::max(1, run / 3);
                    double low = 0, high = 0;
                    for (std::int32_t i = 0; i < third; ++i) {
                        low += Lightness(cell.At(x(line, k + i), y(line, k + i)));
                        high += Lightness(cell.At(x(line, end - 1 - i), y(line, end - 1 - i)));
                    }
                    lit += (towards < 0 ? low : high) / third;
                    away += (towards < 0 ? high : low) / third;
                    ++count;
                }
                k = std::max(end, k + 1);
            }
        }
        return count == 0 ? std::nan("") : (lit - away) / count;
    };
    const double across = gainAlong(true, light.x), down = gainAlong(false, light.y);
    if (std::isnan(across)) return down;
    if (std::isnan(down)) return across;
    return std::max(across, down);
}

// The silhouette's edge pixels beside an inner pixel of another colour:
// the share of them darker than it.
double DarkerEdgeShare(const Cell& cell) {
    int darker = 0, checked = 0;
    for (std::int32_t y = 0; y < cell.image.height; ++y) {
        for (std::int32_t x = 0; x < cell.image.width; ++x) {
            if (!cell.Opaque(x, y)) continue;
            const bool edge = !cell.Opaque(x - 1, y) || !cell.Opaque(x + 1, y) || !cell.Opaque(x, y - 1) || !cell.Opaque(x, y + 1);
            if (!edge) continue;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const std::uint32_t inside = cell.At(x + dx, y + dy);
                if ((inside >> 24) == 0 || inside == cell.At(x, y)) continue;
                ++checked;
                if (Lightness(cell.At(x, y)) < Lightness(inside)) ++darker;
                break;
            }
        }
    }
    return checked == 0 ? 1.0 : static_cast<double>(darker) / checked;
}

std::vector<bool> MaskOf(const Cell& cell) {
    std::vector<bool> mask;
    for (const std::uint32_t pixel : cell.image.pixels) mask.push_back((pixel >> 24) != 0);
    return mask;
}

std::string Where(Species species, float cellSize, std::uint32_t seed, std::int32_t column) {
    return std::string(SpeciesName(species)) + ", cell " + std::to_string(static_cast<int>(cellSize)) + ", seed " +
           std::to_string(seed) + ", tree " + std::to_string(column);
}

TEST(PixelVariantsTest, EveryFrameOfEveryStateKeepsTheLooksRules) {
    const std::vector<TreeVariant> frames = VariantFrames(VariantGroups().back().states, 3);
    // Per state: frames measured, and those clearly lit from the light's side.
    std::map<TreeState, std::pair<int, int>> lit;
    for (const Species species : kEverySpecies) {
        for (const float cellSize : kSizes) {
            for (const std::uint32_t seed : {41u, 9001u}) {
                const SheetSettings settings = Trees(cellSize, species, 3);
                const SheetPlan plan = PlanSheet(settings, seed);
                const std::int32_t edge = CellEdge(settings);
                const Light light = LightFrom(settings.Style().light);
                for (std::int32_t column = 0; column < plan.columns; ++column) {
                    for (const TreeVariant& variant : frames) {
                        const double sway = VariantSway(variant, seed, column, 0, 2.0);
                        const Cell cell = Paint(settings, plan, column, variant, sway);
                        const TreeMeasure m = MeasureTree(cell.image, 0, 0, edge);
                        const std::string where = Where(species, cellSize, seed, column) + ", " +
                                                  std::string(VariantFor(variant.state).name) + " frame " +
                                                  std::to_string(variant.frame) + ": " + m.Describe();
                        EXPECT_TRUE(cell.onPlan) << where;
                        EXPECT_GT(m.opaque, 0) << where;
                        EXPECT_EQ(m.edgePixels, 0) << where;
                        EXPECT_LE(m.colours, edge <= 32 ? 8 : 12) << where;
                        EXPECT_LE(m.isolated, std::max(1, m.opaque * 3 / 100)) << where;
                        EXPECT_EQ(m.holes, 0) << where;
                        EXPECT_GE(DarkerEdgeShare(cell), 0.8) << where;
                        auto& [measured, clearly] = lit[variant.state];
                        ++measured;
                        if (LitSideGain(cell, light) >= 0.05) ++clearly;
                    }
                }
            }
        }
    }
    // Every state is lit from the light's side as clearly as the still
    // trees are (nine in ten of them; the rest are a few pixels of limbs,
    // needles or a sapling's leaves that split evenly).
    const auto& [stillMeasured, stillClearly] = lit[TreeState::Summer];
    EXPECT_GE(stillClearly * 10, stillMeasured * 8);
    for (const auto& [state, counts] : lit) {
        EXPECT_GE(static_cast<double>(counts.second) / counts.first,
                  static_cast<double>(stillClearly) / stillMeasured - 0.03)
            << VariantFor(state).name << ": " << counts.second << " of " << counts.first << " clearly lit";
    }
}


// Each tree of one seed at every size, of every species.
template <typename Check>
void ForEveryTree(const Check& check, std::array<double, 2> light = {0.0, 0.0}) {
    for (const Species species : kEverySpecies) {
        for (const float cellSize : kSizes) {
            const SheetSettings settings = Trees(cellSize, species, 3, light);
            const SheetPlan plan = PlanSheet(settings, 77);
            for (std::int32_t column = 0; column < plan.columns; ++column) {
                SCOPED_TRACE(Where(species, cellSize, 77, column));
                check(species, settings, plan, column);
            }
        }
    }
}

double MeanOf(const Cell& cell, std::size_t channel) {
    double sum = 0;
    int count = 0;
    for (const std::uint32_t pixel : cell.image.pixels) {
        if ((pixel >> 24) == 0) continue;
        sum += OkLab(pixel & 0xFFFFFFu)[channel];
        ++count;
    }
    return count == 0 ? 0.0 : sum / count;
}

// The rows from the still tree's foot up through its bare trunk (none for a
// species without one).
std::int32_t TrunkRowsOf(const Cell& still, Species species) {
    if (!SpeciesFor(species).hasTrunk) return 0;
    const auto finder = species == Species::Broadleaf ? testing::StemFinder::kNarrowestRow : testing::StemFinder::kCommonestRow;
    return MeasureTree(still.image, 0, 0, still.image.width, finder).bareTrunkRows;
}

// The seasons are the tree itself: spring and autumn have its silhouette
// and only their colours change (autumn warmer, spring lighter); an
// evergreen's winter keeps its silhouette, snow in its lights; a shedding
// tree's winter keeps the trunk's pixels and shows limbs that stay inside
// the summer crown's outline, its leaves mostly gone.
TEST(PixelVariantsTest, SeasonsAreTheSameTree) {
    ForEveryTree([](Species species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
        const Cell summer = Still(settings, plan, column);
        const Cell spring = Paint(settings, plan, column, {TreeState::Spring});
        const Cell autumn = Paint(settings, plan, column, {TreeState::Autumn});
        const Cell winter = Paint(settings, plan, column, {TreeState::Winter});
        EXPECT_EQ(MaskOf(spring), MaskOf(summer));
        EXPECT_EQ(MaskOf(autumn), MaskOf(summer));
        const bool leaves = species != Species::Dead;
        if (leaves) {
            EXPECT_NE(spring.image.pixels, summer.image.pixels);
            // Lighter, or nearly: a birch's pale bark and light yellow-green
            // leaves leave a fresher, bluer green a little darker on average.
            EXPECT_GE(MeanOf(spring, 0), MeanOf(summer, 0) - 0.025);
        }
        const bool sheds = !SpeciesFor(species).evergreen;
        if (sheds && leaves) {
            // Warm: yellow, orange or red, never green.
            EXPECT_NE(autumn.image.pixels, summer.image.pixels);
            EXPECT_GT(MeanOf(autumn, 1) + MeanOf(autumn, 2), 0.04);
        }
        if (!sheds) {
            EXPECT_EQ(MaskOf(winter), MaskOf(summer));
            return;
        }
        const Box box = BoxOf(summer);
        // The foot and the bare trunk above it (as many rows as it has bare).
        const std::int32_t trunkFrom = box.bottom + 1 - TrunkRowsOf(summer, species);
        // Winter's wood and snow (its pixels inside its own outline) lie
        // where the summer tree is; on a dead tree's limbs, with nothing
        // over them, the snow lies on their top, a pixel or two above.
        std::int32_t outside = 0;
        for (std::int32_t y = 0; y < summer.image.height; ++y) {
            for (std::int32_t x = 0; x < summer.image.width; ++x) {
                if (y >= trunkFrom) {
                    EXPECT_EQ(winter.Opaque(x, y), summer.Opaque(x, y)) << "trunk row " << y << ", column " << x;
                }
                const bool inner = winter.Opaque(x - 1, y) && winter.Opaque(x + 1, y) && winter.Opaque(x, y - 1) &&
                                   winter.Opaque(x, y + 1);
                const bool under = summer.Opaque(x, y) || (!leaves && (summer.Opaque(x, y + 1) || summer.Opaque(x, y + 2) || summer.Opaque(x, y + 3)));
                if (winter.Opaque(x, y) && inner && !under) ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
        if (leaves) {
            // The crown is gone: limbs are lines, no mass of leaves is left.
            const testing::Silhouette bare = testing::MeasureSilhouette(winter.image, 0, 0, winter.image.width);
            const testing::Silhouette full = testing::MeasureSilhouette(summer.image, 0, 0, summer.image.width);
            if (full.upperMass >= 3) {
                EXPECT_LT(bare.upperMass, full.upperMass);
            }
            if (settings.cellSize >= 48.0f) {
                EXPECT_LE(bare.upperMass * 10, full.upperMass * 6);
            }
        }
    });
}

// Growing up: the sapling and the young tree stand on the grown tree's
// foot, each larger than the one before.
TEST(PixelVariantsTest, GrowthStandsOnOneFootAndGrows) {
    ForEveryTree([](Species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
        const Box grown = BoxOf(Still(settings, plan, column));
        const Box young = BoxOf(Paint(settings, plan, column, {TreeState::Young}));
        const Box sapling = BoxOf(Paint(settings, plan, column, {TreeState::Sapling}));
        const Cell still = Still(settings, plan, column);
        const Box foot = BoxOf(still, grown.bottom - 1, grown.bottom);
        for (const Box& stage : {sapling, young}) {
            EXPECT_NEAR(stage.bottom, grown.bottom, 1);
            EXPECT_GE(foot.right + 1, stage.left);
            EXPECT_LE(foot.left - 1, stage.right);
        }
        EXPECT_LT(sapling.Height(), young.Height());
        EXPECT_LT(young.Height(), grown.Height());
        EXPECT_LT(sapling.count, young.count);
        EXPECT_LT(young.count, grown.count);
    });
}

// Cut down: the stump is low on the tree's foot; the felled log lies beside
// it, wider than tall, on the side away from the light.
TEST(PixelVariantsTest, CutDownStatesLieAtTheFoot) {
    for (const std::array<double, 2> light : {std::array{0.0, 0.0}, std::array{1.0, -1.0}}) {
        ForEveryTree(
            [](Species species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
                const Cell still = Still(settings, plan, column);
                const Box tree = BoxOf(still);
                const Box foot = BoxOf(still, tree.bottom - 1, tree.bottom);
                const double footX = 0.5 * (foot.left + foot.right + 1);
                const Box stump = BoxOf(Paint(settings, plan, column, {TreeState::Stump}));
                const Box felled = BoxOf(Paint(settings, plan, column, {TreeState::Felled}));
                // A bush is low already: its stems are cut to half its height at most.
                EXPECT_LE(stump.Height(), species == Species::Bush ? tree.Height() / 2 + 1 : tree.Height() * 4 / 10 + 1);
                EXPECT_NEAR(stump.bottom, tree.bottom, 1);
                EXPECT_NEAR(0.5 * (stump.left + stump.right + 1), footX, 1.5);
                EXPECT_GT(felled.Width(), felled.Height());
                EXPECT_NEAR(felled.bottom, tree.bottom, 1);
                EXPECT_LE(felled.left, footX);
                EXPECT_GE(felled.right + 1, footX);
                const double side = FallSideOf(settings.Style());
                EXPECT_GT(side * (felled.cx - footX), 0.0);
            },
            light);
    }
}

// The hit shakes the crown and comes back: its last frame is the still
// tree, an earlier one is not, and the foot never moves.
TEST(PixelVariantsTest, HitComesBackToTheStillTree) {
    ForEveryTree([](Species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
        const Cell still = Still(settings, plan, column);
        const std::int32_t frames = VariantFor(TreeState::Hit).frames;
        const std::int32_t bottom = BoxOf(still).bottom;
        const Box foot = BoxOf(still, bottom, bottom);
        bool shaken = false;
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            const Cell hit = Paint(settings, plan, column, {TreeState::Hit, frame, frames});
            if (frame + 1 == frames) {
                EXPECT_EQ(hit.image.pixels, still.image.pixels);
            }
            shaken = shaken || hit.image.pixels != still.image.pixels;
            for (std::int32_t y = bottom - 1; y <= bottom; ++y)
                for (std::int32_t x = foot.left; x <= foot.right; ++x) {
                    EXPECT_EQ(hit.Opaque(x, y), still.Opaque(x, y)) << frame;
                }
        }
        EXPECT_TRUE(shaken);
    });
}

// The fall: from the still tree, turning further away from the light frame
// by frame about its foot (the stump stays, what stands above it goes over
// to one side and down), to the felled log.
TEST(PixelVariantsTest, FallTurnsOneWayAboutTheFoot) {
    for (const std::array<double, 2> light : {std::array{0.0, 0.0}, std::array{1.0, -1.0}}) {
        ForEveryTree(
            [](Species species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
                const Cell still = Still(settings, plan, column);
                const Cell stump = Paint(settings, plan, column, {TreeState::Stump});
                const Cell felled = Paint(settings, plan, column, {TreeState::Felled});
                // A bush has no trunk to fall about: it rolls over its cut stems
                // (its frames are held to the look's rules with every other state's).
                if (species == Species::Bush) return;
                const Box stumpBox = BoxOf(stump);
                const double side = FallSideOf(settings.Style());
                const std::int32_t frames = VariantFor(TreeState::Fall).frames;
                const double footX = 0.5 * (stumpBox.left + stumpBox.right + 1), footY = stumpBox.bottom + 1.0;
                double firstTurn = 0, lastTurn = -1e9, firstDown = 0, lastDown = 0;
                for (std::int32_t frame = 0; frame < frames; ++frame) {
                    const Cell fall = Paint(settings, plan, column, {TreeState::Fall, frame, frames});
                    if (frame == 0) {
                        EXPECT_EQ(fall.image.pixels, still.image.pixels);
                    }
                    if (frame + 1 == frames) {
                        EXPECT_EQ(fall.image.pixels, felled.image.pixels);
                    }
                    if (frame == 0 || frame + 1 == frames) continue;
                    // The stump stays.
                    for (std::int32_t y = stumpBox.top + 1; y < stumpBox.bottom; ++y)
                        for (std::int32_t x = stumpBox.left + 1; x < stumpBox.right; ++x)
                            if (stump.Opaque(x, y)) {
                                EXPECT_TRUE(fall.Opaque(x, y)) << frame << " at " << x << ", " << y;
                            }
                    // What stands on the stump goes over, its middle turning
                    // further from upright about the foot frame by frame: the
                    // frame's pixels the stump does not hold, wherever they
                    // are (a fallen crown may hang below the stump's top).
                    Box above;
                    for (std::int32_t y = 0; y < fall.image.height; ++y)
                        for (std::int32_t x = 0; x < fall.image.width; ++x)
                            if (fall.Opaque(x, y) && !stump.Opaque(x, y)) {
                                above.cx += x + 0.5;
                                above.cy += y + 0.5;
                                ++above.count;
                            }
                    ASSERT_GT(above.count, 0) << frame;
                    above.cx /= above.count;
                    above.cy /= above.count;
                    const double turned = std::atan2(side * (above.cx - footX), footY - above.cy);
                    // (A few pixels of a small tree may hold it back by a hair.)
                    EXPECT_GT(turned, lastTurn - 0.05) << frame;
                    lastTurn = turned;
                    if (frame == 1) {
                        firstDown = above.cy;
                        firstTurn = turned;
                    }
                    lastDown = above.cy;
                }
                EXPECT_GT(lastTurn, firstTurn + (settings.cellSize >= 24.0f ? 0.3 : 0.0));
                EXPECT_GT(lastDown, firstDown);
            },
            light);
    }
}

// A falling tree keeps one size through its turning frames: what stands
// above the stump reaches as far from the foot in each (a conifer's tiers
// shrink only as far as their own frame needs, and a bush sinks into the
// ground as it tips, so neither is held to it).
TEST(PixelVariantsTest, FallKeepsItsSize) {
    ForEveryTree([](Species species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
        if (species == Species::Conifer || species == Species::Bush || settings.cellSize < 24.0f) return;
        const Cell stump = Paint(settings, plan, column, {TreeState::Stump});
        const Box stumpBox = BoxOf(stump);
        const double footX = 0.5 * (stumpBox.left + stumpBox.right + 1), footY = stumpBox.bottom + 1.0;
        const std::int32_t frames = VariantFor(TreeState::Fall).frames;
        std::vector<double> reaches;
        for (std::int32_t frame = 1; frame + 1 < frames; ++frame) {
            const Cell fall = Paint(settings, plan, column, {TreeState::Fall, frame, frames});
            double reach = 0.0;
            for (std::int32_t y = 0; y < fall.image.height; ++y)
                for (std::int32_t x = 0; x < fall.image.width; ++x)
                    if (fall.Opaque(x, y) && !stump.Opaque(x, y)) reach = std::max(reach, std::hypot(x + 0.5 - footX, y + 0.5 - footY));
            reaches.push_back(reach);
        }
        const auto [least, most] = std::minmax_element(reaches.begin(), reaches.end());
        EXPECT_GE(*least, 0.85 * *most) << "the tree shrinks as it falls";
    });
}

// The hit's first two frames lean the tree's top well over a pixel to
// either side of the still tree's, a bush too, away from the light first.
TEST(PixelVariantsTest, HitShakesVisibly) {
    ForEveryTree([](Species species, const SheetSettings& settings, const SheetPlan& plan, std::int32_t column) {
        if (settings.cellSize < 32.0f || species == Species::Dead) return;
        const Cell still = Still(settings, plan, column);
        const Box box = BoxOf(still);
        const std::int32_t frames = VariantFor(TreeState::Hit).frames;
        const double side = FallSideOf(settings.Style());
        auto topX = [&](std::int32_t frame) {
            return BoxOf(Paint(settings, plan, column, {TreeState::Hit, frame, frames}), box.top, box.top + box.Height() / 4).cx;
        };
        const double upright = BoxOf(still, box.top, box.top + box.Height() / 4).cx;
        EXPECT_GE(side * (topX(0) - upright), 1.25);
        EXPECT_LE(side * (topX(1) - upright), -1.25);
    });
}

}  // namespace
}  // namespace pixel_variants_test
}  // namespace treesheet
