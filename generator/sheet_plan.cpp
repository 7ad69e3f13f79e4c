// Walking the random sequence cell by cell without painting: each cell's
// species, then its trunk's and style's draws, jumping over the rest.
#include "generator/sheet_plan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "generator/crown_painter.h"
#include "generator/species_tree.h"
#include "generator/trunk_painter.h"

namespace treesheet {

namespace {

constexpr int kWarmUpDraws = 101;

// Where an unplanned cell starts and ends: one point, which no painted
// cell's draws can end at.
const RandomSource kUnplanned;

// Steps over cells' draws without painting: the trunk's, whose number the
// cell size fixes, the style's, then the crown's, whose number the style
// sets. A sheet's crowns take few distinct numbers of steps, so the jump of
// each is worked out once and kept (a small table, indexed by a hash of the
// count; a clash only means working one out again).
class CellSkipper {
public:
    explicit CellSkipper(const SheetSettings& settings)
        : settings_(settings), trunkDraws_(TrunkDrawCount(settings.cellSize)) {
        jumps_.fill({kNoCount, 0});
    }

    // A cell draws its species first (only when the style lists more than
    // one); a species drawn from a form has draws of its own around the
    // style's.
    void SkipCell(RandomSource& random) {
        const SpeciesEntry& species = SpeciesFor(ChooseSpecies(random, settings_.Style()));
        if (species.form != nullptr) {
            SkipDraws(random, kSpeciesDrawsBeforeStyle);
            ChooseCrownStyle(random, settings_, species.species);
            SkipDraws(random, SpeciesDrawsAfterStyle(*species.form));
            return;
        }
        SkipDraws(random, trunkDraws_);
        const CrownStyle style = ChooseCrownStyle(random, settings_);
        SkipDraws(random, CrownLayerDrawCount(style, settings_));
    }

private:
    static constexpr std::uint64_t kNoCount = ~std::uint64_t{0};

    void SkipDraws(RandomSource& random, std::uint64_t draws) {
        auto& [known, multiplier] = jumps_[(draws * 0x9E3779B97F4A7C15ull) >> 56];
        if (known != draws) {
            known = draws;
            multiplier = RandomSource::SkipMultiplier(draws);
        }
        random.SkipDraws(draws, multiplier);
    }

    const SheetSettings& settings_;
    std::uint64_t trunkDraws_;
    std::array<std::pair<std::uint64_t, std::uint32_t>, 256> jumps_;
};

SheetPlan EmptyPlan(const SheetSettings& settings, std::uint32_t seed) {
    SheetPlan plan;
    plan.seed = seed;
    plan.columns = ColumnCount(settings);
    plan.rows = RowCount(settings);
    return plan;
}

}  // namespace

const RandomSource& SheetPlan::StartOf(std::int32_t column, std::int32_t row) const {
    const std::size_t index = IndexOf(column, row);
    if (index < cellStarts.size()) return cellStarts[index];
    const auto found = std::lower_bound(someCells.begin(), someCells.end(), index,
                                        [](const PlannedCell& cell, std::size_t at) { return cell.index < at; });
    return found != someCells.end() && found->index == index ? found->start : kUnplanned;
}

const RandomSource& SheetPlan::EndOf(std::int32_t column, std::int32_t row) const {
    const std::size_t index = IndexOf(column, row);
    if (index < cellStarts.size()) return index + 1 < cellStarts.size() ? cellStarts[index + 1] : end;
    const auto found = std::lower_bound(someCells.begin(), someCells.end(), index,
                                        [](const PlannedCell& cell, std::size_t at) { return cell.index < at; });
    return found != someCells.end() && found->index == index ? found->end : kUnplanned;
}

void SeedAndWarmUp(RandomSource& random, std::uint32_t seed) {
    random.SeedRandom(static_cast<std::int32_t>(seed));
    // Warm-up: 202 generator steps before the first tree; the values are dropped.
    for (int i = 0; i < kWarmUpDraws; ++i) static_cast<void>(TruncToInt(random.RandomReal(0, 10)));
}

SheetPlan PlanSheet(const SheetSettings& settings, std::uint32_t seed) {
    SheetPlan plan = EmptyPlan(settings, seed);
    RandomSource random;
    SeedAndWarmUp(random, seed);
    plan.afterWarmUp = random;
    plan.cellStarts.reserve(static_cast<std::size_t>(plan.columns) * static_cast<std::size_t>(plan.rows));
    CellSkipper skipper(settings);
    for (std::int32_t column = 0; column < plan.columns; ++column) {
        for (std::int32_t row = 0; row < plan.rows; ++row) {
            plan.cellStarts.push_back(random);
            skipper.SkipCell(random);
        }
    }
    plan.end = random;
    return plan;
}

SheetPlan PlanCells(const SheetSettings& settings, std::uint32_t seed, const std::vector<CellPlace>& cells) {
    SheetPlan plan = EmptyPlan(settings, seed);
    std::vector<std::size_t> indexes;
    indexes.reserve(cells.size());
    for (const CellPlace& cell : cells) {
        if (cell.column >= 0 && cell.column < plan.columns && cell.row >= 0 && cell.row < plan.rows) {
            indexes.push_back(plan.IndexOf(cell.column, cell.row));
        }
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    RandomSource random;
    SeedAndWarmUp(random, seed);
    plan.afterWarmUp = random;
    plan.someCells.reserve(indexes.size());
    CellSkipper skipper(settings);
    std::size_t index = 0;
    for (const std::size_t wanted : indexes) {
        for (; index < wanted; ++index) skipper.SkipCell(random);
        PlannedCell cell{wanted, random, {}};
        skipper.SkipCell(random);
        ++index;
        cell.end = random;
        plan.someCells.push_back(cell);
    }
    plan.end = random;
    return plan;
}

}  // namespace treesheet
