// The default look's trees through their states, measured on the painted
// cells of every species at 16 to 64 px over several seeds: the seasons of a
// tree keep its trunk and its crown's outline (winter strips a tree that
// sheds its leaves to limbs inside that outline), the young tree grows on
// the same foot, the stump is low and the felled log lies beside it, the
// hit comes back to the still tree and the fall turns one way about the foot
// to end as the felled log; every state makes the still tree's draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "generator/light.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "raster/degrees.h"
#include "tests/tree_measure.h"

namespace treesheet {
namespace default_variants_test {
namespace {

// One cell's pixels, keyed out, in the cell's own coordinates.
struct Picture {
    std::int32_t edge = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return x < 0 || y < 0 || x >= edge || y >= edge ? 0u : pixels[static_cast<std::size_t>(y * edge + x)];
    }
    bool Opaque(std::int32_t x, std::int32_t y) const { return (At(x, y) >> 24) != 0; }
    std::int32_t Count() const {
        return static_cast<std::int32_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; }));
    }
};

struct Box {
    std::int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    std::int32_t Width() const { return right - left + 1; }
    std::int32_t Height() const { return bottom - top + 1; }
};

Box BoxOf(const Picture& picture) {
    Box box{picture.edge, picture.edge, -1, -1};
    for (std::int32_t y = 0; y < picture.edge; ++y) {
        for (std::int32_t x = 0; x < picture.edge; ++x) {
            if (!picture.Opaque(x, y)) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    }
    return box;
}

// The trees of one species on a sheet of 4 x 2 cells, and where each stands.
struct Trees {
    SheetSettings settings;
    SheetPlan plan;
    std::string where;

    Trees(Species species, float cellSize, std::uint32_t seed, TreeStyle style = BuiltInStyle())
        : settings(Made(species, cellSize, std::move(style))), plan(PlanSheet(settings, seed)) {
        where = std::string(SpeciesName(species)) + ", cell " + std::to_string(static_cast<int>(cellSize)) + ", seed " +
                std::to_string(seed);
    }
    static SheetSettings Made(Species species, float cellSize, TreeStyle style) {
        style.randomSpecies = {species};
        return testing::GridOfCells(cellSize, 4, 2, std::move(style));
    }

    // Tree column (of the top row) in the variant, swaying as a run sways it.
    // With normals, the cell's normal map is painted beside its colours.
    Picture Paint(std::int32_t column, const TreeVariant& variant, double swayPixels = 0.0,
                  std::vector<std::uint32_t>* normals = nullptr) const {
        const CellFrame frame = MakeCellFrame(settings, column, 0);
        Picture picture{CellEdge(settings), {}};
        picture.pixels.resize(static_cast<std::size_t>(picture.edge * picture.edge));
        DrawingSurface surface(picture.pixels.data(), picture.edge, picture.edge, frame.left, frame.top);
        if (normals != nullptr) {
            normals->assign(picture.pixels.size(), 0u);
            surface.SetNormalLayer(normals->data());
        }
        PaintBackground(surface, settings);
        const double sway = VariantSway(variant, plan.seed, column, 0, swayPixels);
        EXPECT_TRUE(PaintPlannedCell(surface, settings, plan, column, 0, sway, variant).has_value())
            << where << ", tree " << column << ", " << VariantFor(variant.state).name << " " << variant.frame
            << ": its draws ended off the plan";
        for (std::uint32_t& pixel : picture.pixels) pixel = KeyedOut(pixel);
        return picture;
    }
    Picture Paint(std::int32_t column, TreeState state, int frame = 0) const {
        return Paint(column, {state, frame, VariantFor(state).frames});
    }
    // Where the tree stands in its cell: the foot of its trunk.
    double FootX(std::int32_t column) const {
        const CellFrame frame = MakeCellFrame(settings, column, 0);
        return frame.centreX - frame.left;
    }
    double FootY(std::int32_t column) const {
        const CellFrame frame = MakeCellFrame(settings, column, 0);
        return TrunkBaseY(frame, settings.cellSize) - frame.top;
    }
};

constexpr float kCellSizes[] = {16.0f, 24.0f, 32.0f, 48.0f, 64.0f};
constexpr std::uint32_t kSeeds[] = {3, 2027, 90210};
constexpr std::int32_t kTreesPerCase = 3;

// Every species, size and seed: fn(trees, column) for each tree.
template <class Fn>
void ForEveryTree(Fn fn, TreeStyle style = BuiltInStyle()) {
    for (const SpeciesEntry& species : SpeciesTable()) {
        for (const float cellSize : kCellSizes) {
            for (const std::uint32_t seed : kSeeds) {
                const Trees trees(species.species, cellSize, seed, style);
                for (std::int32_t column = 0; column < kTreesPerCase; ++column) fn(trees, species, column);
            }
        }
    }
}

bool BlueLeaf(std::uint32_t pixel) {
    const std::int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return (pixel >> 24) != 0 && b > r + 40 && b > g + 40;
}

// The built-in style with every crown palette a blue no wood has: a tree's
// blue pixels are its crown, the others its wood. Colours take no draws.
TreeStyle BlueCrowns() {
    TreeStyle style = BuiltInStyle();
    const std::array<Rgb, 3> blue{{{0, 0, 150}, {0, 0, 200}, {0, 0, 250}}};
    for (Palette& palette : style.palettes) {
        palette.bands = blue;
        palette.alternateBands = blue;
    }
    for (Palette& palette : style.speciesPalettes) {
        if (palette.part != PalettePart::Crown) continue;
        palette.bands = blue;
        palette.alternateBands = blue;
    }
    return style;
}

// The pixels of a (blue-crowned) summer tree that are its wood.
std::vector<bool> WoodMask(const Picture& blue) {
    std::vector<bool> mask(blue.pixels.size());
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (blue.pixels[i] >> 24) != 0 && !BlueLeaf(blue.pixels[i]);
    return mask;
}

// The share of a's opaque pixels that b has opaque too, b grown by grow pixels.
double ShareInside(const Picture& a, const Picture& b, std::int32_t grow) {
    std::int32_t inside = 0, all = 0;
    for (std::int32_t y = 0; y < a.edge; ++y) {
        for (std::int32_t x = 0; x < a.edge; ++x) {
            if (!a.Opaque(x, y)) continue;
            ++all;
            bool found = false;
            for (std::int32_t dy = -grow; dy <= grow && !found; ++dy)
                for (std::int32_t dx = -grow; dx <= grow && !found; ++dx) found = b.Opaque(x + dx, y + dy);
            inside += found ? 1 : 0;
        }
    }
    return all == 0 ? 1.0 : static_cast<double>(inside) / all;
}

// Opaque in both over opaque in either.
double Overlap(const Picture& a, const Picture& b) {
    std::int32_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const bool p = (a.pixels[i] >> 24) != 0, q = (b.pixels[i] >> 24) != 0;
        both += p && q ? 1 : 0;
        either += p || q ? 1 : 0;
    }
    return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

// Near the style's snow, bluish white: no bark (a birch's is warmer) is.
bool IsSnow(std::uint32_t p) {
    return (p >> 24) != 0 && (p >> 16 & 0xFF) >= 200 && (p >> 8 & 0xFF) >= 205 && (p & 0xFF) >= 215 &&
           (p & 0xFF) >= (p >> 16 & 0xFF) + 6;
}

std::int32_t SnowPixels(const Picture& picture) {
    return static_cast<std::int32_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), IsSnow));
}

// The mean of x over the opaque pixels, and of y.
std::pair<double, double> Centroid(const Picture& picture) {
    double sx = 0, sy = 0;
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < picture.edge; ++y) {
        for (std::int32_t x = 0; x < picture.edge; ++x) {
            if (!picture.Opaque(x, y)) continue;
            sx += x + 0.5;
            sy += y + 0.5;
            ++n;
        }
    }
    return n == 0 ? std::pair{0.0, 0.0} : std::pair{sx / n, sy / n};
}

std::string Name(const TreeVariant& variant) {
    return std::string(VariantFor(variant.state).name) + " " + std::to_string(variant.frame);
}

// Summer, spring and autumn are one tree in other colours: the same
// outline, and the trunk's pixels unchanged. Winter keeps the trunk too;
// a tree that sheds its leaves shows no leaf, but limbs inside the summer
// crown's outline with a little snow; an evergreen keeps its crown under snow.
TEST(DefaultVariantsTest, SeasonsAreOneTree) {
    const TreeStyle blue = BlueCrowns();
    ForEveryTree([&](const Trees& trees, const SpeciesEntry& species, std::int32_t column) {
        const Trees blueTrees(species.species, trees.settings.cellSize, trees.plan.seed, blue);
        const std::string where = trees.where + ", tree " + std::to_string(column);
        const Picture summer = trees.Paint(column, TreeState::Summer);
        const Picture blueSummer = blueTrees.Paint(column, TreeState::Summer);
        const std::vector<bool> wood = WoodMask(blueSummer);
        const std::int32_t leaves = static_cast<std::int32_t>(
            std::count_if(blueSummer.pixels.begin(), blueSummer.pixels.end(), BlueLeaf));
        for (const TreeState state : {TreeState::Spring, TreeState::Autumn, TreeState::Winter}) {
            const Picture season = trees.Paint(column, state);
            const bool bare = state == TreeState::Winter && !species.evergreen;
            const std::string what = where + ", " + std::string(VariantFor(state).name);
            std::int32_t trunk = 0, kept = 0;
            for (std::size_t i = 0; i < wood.size(); ++i) {
                if (!wood[i]) continue;
                ++trunk;
                kept += season.pixels[i] == summer.pixels[i] || (bare && IsSnow(season.pixels[i])) ? 1 : 0;
            }
            // Where snow settles on the bare wood, or a limb crosses its fork.
            EXPECT_GE(kept, bare ? 0.9 * trunk - 2 : trunk) << what << ": trunk pixels changed";
            if (!bare) {
                EXPECT_GE(Overlap(season, summer), 0.97) << what << ": the outline moved";
                continue;
            }
            if (leaves == 0) continue;  // a tree with no crown (a dead one) has nothing to shed
            const Picture blueWinter = blueTrees.Paint(column, state);
            EXPECT_EQ(std::count_if(blueWinter.pixels.begin(), blueWinter.pixels.end(), BlueLeaf), 0)
                << what << ": leaves left";
            // Bare, the tree covers much less (a broadleaf's root flare, all
            // bark, keeps a third of it at 32 px).
            EXPECT_LE(season.Count(), 0.7 * summer.Count()) << what << ": the crown is not gone";
            std::int32_t limbs = 0;
            for (std::size_t i = 0; i < wood.size(); ++i) limbs += !wood[i] && (season.pixels[i] >> 24) != 0 ? 1 : 0;
            EXPECT_GE(limbs, std::max(3, summer.edge / 4)) << what << ": no limbs show";
            EXPECT_GE(ShareInside(season, summer, 1), 0.97) << what << ": limbs outside the crown's outline";
            EXPECT_GT(SnowPixels(season), 0) << what << ": no snow on the branches";
        }
        if (species.evergreen) {
            EXPECT_GT(SnowPixels(trees.Paint(column, TreeState::Winter)), SnowPixels(summer))
                << where << ": no snow on the evergreen";
        }
    });
}

// A tree that sheds its leaves turns warm in autumn: its leaves redder
// than green, where summer's were not.
TEST(DefaultVariantsTest, AutumnIsWarm) {
    const TreeStyle blue = BlueCrowns();
    for (const Species species : {Species::Broadleaf, Species::Birch, Species::Bush}) {
        for (const float cellSize : {16.0f, 32.0f, 64.0f}) {
            const Trees trees(species, cellSize, 77);
            const Trees blueTrees(species, cellSize, 77, blue);
            for (std::int32_t column = 0; column < 4; ++column) {
                const Picture crown = blueTrees.Paint(column, TreeState::Summer);
                const Picture autumn = trees.Paint(column, TreeState::Autumn);
                std::int32_t warm = 0, all = 0;
                for (std::size_t i = 0; i < crown.pixels.size(); ++i) {
                    if (!BlueLeaf(crown.pixels[i])) continue;
                    ++all;
                    warm += (autumn.pixels[i] >> 16 & 0xFF) > (autumn.pixels[i] >> 8 & 0xFF) ? 1 : 0;
                }
                EXPECT_GE(warm, 0.85 * all) << trees.where << ", tree " << column << ": autumn leaves not warm";
            }
        }
    }
}

// The sapling, the young tree and the grown one stand on one foot and grow.
TEST(DefaultVariantsTest, GrowthStandsOnOneFootAndGrows) {
    ForEveryTree([](const Trees& trees, const SpeciesEntry&, std::int32_t column) {
        const std::string where = trees.where + ", tree " + std::to_string(column);
        const Box sapling = BoxOf(trees.Paint(column, TreeState::Sapling));
        const Box young = BoxOf(trees.Paint(column, TreeState::Young));
        const Box grown = BoxOf(trees.Paint(column, TreeState::Grown));
        const double footX = trees.FootX(column);
        for (const Box& box : {sapling, young}) {
            EXPECT_NEAR(box.bottom, grown.bottom, 1) << where << ": not on the grown tree's foot";
            EXPECT_LE(box.left, footX + 0.5) << where;
            EXPECT_GE(box.right + 1, footX - 0.5) << where;
        }
        EXPECT_LT(sapling.Height(), young.Height()) << where;
        EXPECT_LT(young.Height(), grown.Height()) << where;
        EXPECT_LE(sapling.Height(), std::max(3.0, 0.45 * grown.Height())) << where << ": the sapling is too tall";
        EXPECT_GE(young.Height(), 0.35 * grown.Height()) << where << ": the young tree is too small";
        EXPECT_LE(young.Height(), 0.75 * grown.Height()) << where << ": the young tree is too tall";
    });
}

// The stump is low at the tree's foot; the felled log lies beside it on the
// ground, wider than tall, on the side away from the light.
TEST(DefaultVariantsTest, StumpIsLowAndTheLogLiesBesideIt) {
    for (const double lightX : {-1.0, 1.0}) {
        TreeStyle style = BuiltInStyle();
        style.light = {lightX, -1.0};
        const double side = -lightX;
        ForEveryTree([&](const Trees& trees, const SpeciesEntry& species, std::int32_t column) {
            const std::string where = trees.where + ", tree " + std::to_string(column) + ", light x " + std::to_string(lightX);
            const Box grown = BoxOf(trees.Paint(column, TreeState::Grown));
            const Picture stumpPicture = trees.Paint(column, TreeState::Stump);
            const Box stump = BoxOf(stumpPicture);
            const Picture felledPicture = trees.Paint(column, TreeState::Felled);
            const Box felled = BoxOf(felledPicture);
            const double footX = trees.FootX(column);
            ASSERT_GT(stumpPicture.Count(), 0) << where << ": no stump";
            EXPECT_EQ(stump.bottom, grown.bottom) << where << ": the stump is not at the foot";
            EXPECT_LE(stump.Height(), std::max(5.0, 0.4 * grown.Height())) << where << ": the stump is not low";
            EXPECT_LE(stump.left, footX + 1.0) << where;
            EXPECT_GE(stump.right + 1, footX - 1.0) << where;
            EXPECT_EQ(felled.bottom, grown.bottom) << where << ": the log is not on the ground";
            EXPECT_GT(felled.Width(), felled.Height()) << where << ": the log does not lie";

            // The log's pixels, those the stump has not, lie on the fall side.
            std::int32_t onSide = 0, log = 0;
            for (std::int32_t y = 0; y < felledPicture.edge; ++y) {
                for (std::int32_t x = 0; x < felledPicture.edge; ++x) {
                    if (!felledPicture.Opaque(x, y) || stumpPicture.Opaque(x, y)) continue;
                    ++log;
                    onSide += side * (x + 0.5 - footX) > 0.0 ? 1 : 0;
                }
            }
            // A bush's cut stems make a small bundle, a trunk a log.
            if (species.species != Species::Bush) {
                EXPECT_GE(log, std::max(3, felledPicture.edge / 4)) << where << ": no log beside the stump";
            }
            EXPECT_GE(onSide, 0.9 * log) << where << ": the log lies on the light's side";
        }, style);
    }
}

// The felled log is lit from above: down most of its columns its top pixel
// is lighter than the rest of the log below it.
TEST(DefaultVariantsTest, FelledLogIsLitAlongItsTop) {
    ForEveryTree([](const Trees& trees, const SpeciesEntry&, std::int32_t column) {
        if (trees.settings.cellSize < 32.0f) return;
        const std::string where = trees.where + ", tree " + std::to_string(column);
        const Picture stump = trees.Paint(column, TreeState::Stump);
        const Picture felled = trees.Paint(column, TreeState::Felled);
        auto light = [](std::uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
        int columns = 0, lit = 0;
        for (std::int32_t x = 0; x < felled.edge; ++x) {
            std::int32_t top = -1;
            for (std::int32_t y = 0; y < felled.edge && top < 0; ++y) {
                if (felled.Opaque(x, y) && !stump.Opaque(x, y)) top = y;
            }
            if (top < 0) continue;
            // The mean light of the log's other pixels down the column.
            double sum = 0.0;
            int below = 0;
            for (std::int32_t y = top + 1; y < felled.edge && felled.Opaque(x, y) && !stump.Opaque(x, y); ++y, ++below) {
                sum += light(felled.At(x, y));
            }
            if (below == 0) continue;
            ++columns;
            lit += light(felled.At(x, top)) > sum / below ? 1 : 0;
        }
        ASSERT_GT(columns, 0) << where << ": no log";
        EXPECT_GE(lit, columns * 6 / 10) << where << ": the log is flat";
    });
}

// A falling tree keeps one size through every turning frame and stays in
// its cell: nothing is cut off at the cell's sides or top, and what falls
// (the pixels the stump does not have) covers about as much in each frame.
TEST(DefaultVariantsTest, FallKeepsItsSizeInsideTheCell) {
    ForEveryTree([](const Trees& trees, const SpeciesEntry& species, std::int32_t column) {
        const std::string where = trees.where + ", tree " + std::to_string(column);
        // At 16 px a falling tree is a handful of pixels: their count is noise.
        if (trees.settings.cellSize < 24.0f) return;
        const Picture stump = trees.Paint(column, TreeState::Stump);
        const int falls = VariantFor(TreeState::Fall).frames;
        std::vector<int> falling;
        for (int frame = 1; frame + 1 < falls; ++frame) {
            const Picture picture = trees.Paint(column, TreeState::Fall, frame);
            const Box box = BoxOf(picture);
            EXPECT_GT(box.left, 0) << where << ", fall " << frame << ": cut off at the left";
            EXPECT_LT(box.right, picture.edge - 1) << where << ", fall " << frame << ": cut off at the right";
            EXPECT_GT(box.top, 0) << where << ", fall " << frame << ": cut off at the top";
            int count = 0;
            for (std::size_t i = 0; i < picture.pixels.size(); ++i) count += picture.pixels[i] != stump.pixels[i] ? 1 : 0;
            falling.push_back(count);
        }
        // A bush sinks into the ground as it tips: it only keeps its size.
        const double least = species.species == Species::Bush ? 0.45 : 0.7;
        const auto [fewest, most] = std::minmax_element(falling.begin(), falling.end());
        EXPECT_GE(*fewest, least * *most) << where << ": the tree shrinks as it falls";
    });
}

// The hit's shake shows at every size: the top of the tree in its first two
// frames a pixel or more to either side of the still tree's, every species,
// and from its first frame a chip of wood off the struck side, the side the
// tree leans away from, below its crown.
TEST(DefaultVariantsTest, HitShakesVisiblyAndChipsFly) {
    ForEveryTree([](const Trees& trees, const SpeciesEntry& species, std::int32_t column) {
        if (trees.settings.cellSize < 32.0f) return;
        const std::string where = trees.where + ", tree " + std::to_string(column);
        const Picture still = trees.Paint(column, TreeState::Grown);
        const Box box = BoxOf(still);
        // The centre of the top quarter of the tree's rows.
        auto topX = [&](const Picture& picture) {
            double sum = 0.0;
            int count = 0;
            for (std::int32_t y = box.top; y <= box.top + (box.bottom - box.top) / 4; ++y) {
                for (std::int32_t x = 0; x < picture.edge; ++x) {
                    if (picture.pixels[static_cast<std::size_t>(y * picture.edge + x)] >> 24 == 0) continue;
                    sum += x;
                    ++count;
                }
            }
            return count > 0 ? sum / count : 0.0;
        };
        const Picture first = trees.Paint(column, TreeState::Hit, 0), second = trees.Paint(column, TreeState::Hit, 1);
        const double side = LightFrom(trees.settings.Style().light).sideX > 0.0 ? -1.0 : 1.0;
        if (species.species != Species::Dead) {
            EXPECT_GE(side * (topX(first) - topX(still)), 0.75) << where << ": the hit hardly shakes";
            EXPECT_LE(side * (topX(second) - topX(still)), -0.75) << where << ": the hit hardly shakes back";
        }
        // Pixels changed on the struck side of the foot, a little clear of
        // it, low down (where the shake hardly moves the tree), in the first
        // frame and none in the last.
        const double footX = trees.FootX(column);
        auto chipsIn = [&](const Picture& picture) {
            int chips = 0;
            for (std::int32_t y = box.bottom - picture.edge / 5; y <= box.bottom; ++y) {
                for (std::int32_t x = 0; x < picture.edge; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * picture.edge + x);
                    if (picture.pixels[i] != still.pixels[i] && side * (x + 0.5 - footX) < -1.5) ++chips;
                }
            }
            return chips;
        };
        EXPECT_GE(chipsIn(first), 1) << where << ": no chip flies off";
        EXPECT_EQ(chipsIn(trees.Paint(column, TreeState::Hit, VariantFor(TreeState::Hit).frames - 1)), 0) << where;
    });
}

// The hit shakes the tree to one side and the other, less each time, and
// its last frame is the still tree; the fall starts as the still tree,
// turns it one way about its foot, and ends as the felled log.
TEST(DefaultVariantsTest, HitComesBackAndFallTurnsOneWay) {
    ForEveryTree([](const Trees& trees, const SpeciesEntry& species, std::int32_t column) {
        const std::string where = trees.where + ", tree " + std::to_string(column);
        const Picture still = trees.Paint(column, TreeState::Grown);
        const TreeState hit = TreeState::Hit;
        const int hits = VariantFor(hit).frames;
        EXPECT_EQ(trees.Paint(column, hit, hits - 1).pixels, still.pixels) << where << ": the hit does not come back";
        EXPECT_NE(trees.Paint(column, hit, 0).pixels, still.pixels) << where << ": the hit does not shake";
        // The first two frames lean to either side of the still tree, as
        // the upper half of its box shows (a tree in leaf: a dead tree's
        // branches bend only by its own sway).
        if (trees.settings.cellSize >= 32.0f && species.species != Species::Dead) {
            const Box box = BoxOf(still);
            auto upper = [&](Picture picture) {
                for (std::int32_t y = (box.top + box.bottom) / 2; y < picture.edge; ++y) {
                    std::fill_n(picture.pixels.begin() + y * picture.edge, picture.edge, 0u);
                }
                return Centroid(picture).first;
            };
            const double first = upper(trees.Paint(column, hit, 0)) - upper(still);
            const double second = upper(trees.Paint(column, hit, 1)) - upper(still);
            EXPECT_LT(first * second, 0.0) << where << ": the hit shakes one way only";
        }

        const TreeState fall = TreeState::Fall;
        const int falls = VariantFor(fall).frames;
        EXPECT_EQ(trees.Paint(column, fall, 0).pixels, still.pixels) << where << ": the fall starts elsewhere";
        EXPECT_EQ(trees.Paint(column, fall, falls - 1).pixels, trees.Paint(column, TreeState::Felled).pixels)
            << where << ": the fall does not end as the felled log";
        const double side = LightFrom(trees.settings.Style().light).sideX > 0.0 ? -1.0 : 1.0;
        const double footX = trees.FootX(column), footY = trees.FootY(column);
        // The tilt of the tree's mass about the foot, towards the fall side.
        // What falls: the pixels the stump does not have.
        const Picture stump = trees.Paint(column, TreeState::Stump);
        auto tiltOf = [&](Picture picture) {
            for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
                if (picture.pixels[i] == stump.pixels[i]) picture.pixels[i] = 0;
            }
            const auto [x, y] = Centroid(picture);
            return Atan2Deg(side * (x - footX), footY - y);
        };
        const double upright = tiltOf(still);
        double turned = upright;
        const Box grown = BoxOf(still);
        for (int frame = 1; frame + 1 < falls; ++frame) {
            const Picture picture = trees.Paint(column, fall, frame);
            const double tilt = tiltOf(picture);
            EXPECT_GE(tilt, turned - 3.0) << where << ", fall " << frame << ": turns back";
            EXPECT_EQ(BoxOf(picture).bottom, grown.bottom) << where << ", fall " << frame << ": leaves the foot";
            turned = std::max(turned, tilt);
        }
        if (species.species != Species::Bush) {
            EXPECT_GE(turned - upright, 20.0) << where << ": the fall hardly turns";
        }
    });
}

// The still states are the tree a sheet without variants paints, frame by
// frame of its sway; the states that do not sway stand still; every state
// of a cell is painted the same each time, in the same colours when its
// normal map is painted too, which covers every pixel it paints.
TEST(DefaultVariantsTest, StillStatesAreTheSheetsTrees) {
    for (const float cellSize : {16.0f, 32.0f, 64.0f}) {
        const Trees trees(Species::Broadleaf, cellSize, 11);
        const double sway = 0.1 * cellSize;
        const std::vector<TreeVariant> plain = SwayFrames(4);
        for (const TreeState state : {TreeState::Summer, TreeState::Grown}) {
            const std::vector<TreeVariant> frames = VariantFrames(std::vector{state}, 4);
            ASSERT_EQ(frames.size(), plain.size());
            for (std::size_t f = 0; f < frames.size(); ++f) {
                EXPECT_EQ(trees.Paint(1, frames[f], sway).pixels, trees.Paint(1, plain[f], sway).pixels)
                    << trees.where << ", " << Name(frames[f]);
            }
        }
        std::vector<TreeState> every;
        for (const VariantEntry& entry : VariantTable()) every.push_back(entry.state);
        for (const TreeVariant& variant : VariantFrames(every, 4)) {
            const Picture first = trees.Paint(2, variant, sway);
            std::vector<std::uint32_t> normals;
            EXPECT_EQ(trees.Paint(2, variant, sway, &normals).pixels, first.pixels) << trees.where << ", " << Name(variant);
            std::size_t bare = 0;
            for (std::size_t i = 0; i < normals.size(); ++i) {
                bare += (first.pixels[i] >> 24) != 0 && normals[i] == (0xFF000000u | kKeyColour) ? 1 : 0;
            }
            EXPECT_EQ(bare, 0u) << trees.where << ", " << Name(variant) << ": painted pixels without a normal";
            if (!VariantFor(variant.state).sways) {
                EXPECT_EQ(trees.Paint(2, variant, 0.0).pixels, first.pixels) << trees.where << ", " << Name(variant);
            }
        }
    }
}

}  // namespace
}  // namespace default_variants_test
}  // namespace treesheet
