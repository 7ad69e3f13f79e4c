// Walking the random sequence cell by cell without painting: each cell's
// species, then its trunk's and style's draws, jumping over the rest.
#include "generator/sheet_plan.h"

#include "generator/crown_painter.h"
#include "generator/species_tree.h"
#include "generator/trunk_painter.h"

namespace treesheet {

namespace {
constexpr int kWarmUpDraws = 101;
}

void SeedAndWarmUp(RandomSource& random, std::uint32_t seed) {
    random.SeedRandom(static_cast<std::int32_t>(seed));
    // Warm-up: 202 generator steps before the first tree; the values are dropped.
    for (int i = 0; i < kWarmUpDraws; ++i) static_cast<void>(TruncToInt(random.RandomReal(0, 10)));
}

SheetPlan PlanSheet(const SheetSettings& settings, std::uint32_t seed) {
    SheetPlan plan;
    plan.seed = seed;
    plan.columns = ColumnCount(settings);
    plan.rows = RowCount(settings);
    RandomSource random;
    SeedAndWarmUp(random, seed);
    plan.afterWarmUp = random;
    plan.cellStarts.reserve(static_cast<std::size_t>(plan.columns) * static_cast<std::size_t>(plan.rows));
    const std::uint64_t trunkSteps = 2 * TrunkDrawCount(settings.cellSize);
    for (std::int32_t column = 0; column < plan.columns; ++column) {
        for (std::int32_t row = 0; row < plan.rows; ++row) {
            plan.cellStarts.push_back(random);
            const Species species = ChooseSpecies(random, settings.Style());
            if (species != Species::Broadleaf) {
                random.Skip(2 * kSpeciesDrawsBeforeStyle);
                ChooseCrownStyle(random, settings, species);
                random.Skip(2 * SpeciesDrawsAfterStyle(species));
                continue;
            }
            random.Skip(trunkSteps);
            const CrownStyle style = ChooseCrownStyle(random, settings);
            random.Skip(2 * CrownLayerDrawCount(style, settings));
        }
    }
    plan.end = random;
    return plan;
}

}  // namespace treesheet
