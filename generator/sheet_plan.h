// The plan of a sheet: its seed, the warm-up, and where each cell's draws
// start in the random sequence. A cell's draws depend only on its style, so
// the plan walks the sequence drawing just the styles and jumping over the
// rest; any cell can then be painted on its own, in any order, on any thread.
// A plan may hold every cell, or only some (picked trees), whose memory is
// then that of the cells held, not of the sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "generator/random_source.h"
#include "generator/sheet_settings.h"

namespace treesheet {

// Seeds the random source and advances it by the 101 warm-up draws.
void SeedAndWarmUp(RandomSource& random, std::uint32_t seed);

// A cell of the sheet's grid.
struct CellPlace {
    std::int32_t column = 0;
    std::int32_t row = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

// The painting order of a grid of rows rows: cells go column by column, each
// column from the top. A cell's index in it; SheetPlan::CellAt goes back.
inline std::size_t PaintingIndex(std::int32_t column, std::int32_t row, std::int32_t rows) {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
}

// One cell of a plan of some cells: its place in the painting order, and
// where its draws start and end.
struct PlannedCell {
    std::size_t index = 0;
    RandomSource start;
    RandomSource end;
};

struct SheetPlan {
    std::uint32_t seed = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    RandomSource afterWarmUp;
    std::vector<RandomSource> cellStarts;  // a whole plan: every cell in painting order; else empty
    RandomSource end;                      // after the last cell planned
    std::vector<PlannedCell> someCells;    // a plan of some cells: those cells by index; else empty

    // A cell's place in the painting order, and the cell at a place.
    std::size_t IndexOf(std::int32_t column, std::int32_t row) const { return PaintingIndex(column, row, rows); }
    CellPlace CellAt(std::size_t index) const {
        const auto perColumn = static_cast<std::size_t>(rows);
        return {static_cast<std::int32_t>(index / perColumn), static_cast<std::int32_t>(index % perColumn)};
    }
    // Where a cell's draws start, and where they must end: the next cell's
    // start, or the plan's end. A cell the plan does not hold starts and ends
    // at one point, so painting it is found off the plan.
    const RandomSource& StartOf(std::int32_t column, std::int32_t row) const;
    const RandomSource& EndOf(std::int32_t column, std::int32_t row) const;
};

// The plan of every cell of the sheet of seed.
SheetPlan PlanSheet(const SheetSettings& settings, std::uint32_t seed);

// The plan of only the given cells of the sheet of seed (cells outside the
// grid are left out): the sequence is walked from the warm-up to the last of
// them, so the time is that of the cells before it, the memory that of the
// cells given. end is where the last of them ends.
SheetPlan PlanCells(const SheetSettings& settings, std::uint32_t seed, const std::vector<CellPlace>& cells);

}  // namespace treesheet
