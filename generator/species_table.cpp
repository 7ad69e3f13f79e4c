// The species table: one row a species, each row in its species' own file
// beside its painters (generator/species/), the broadleaf's here. Adding a
// species is its file, its value in Species and its row's line below.
#include "generator/species_painters.h"

namespace treesheet {

// The tree every sheet had before there were species: its trunk and crown
// painters (trunk_painter.cpp, crown_painter.cpp; pixel_shape.cpp in the
// pixel look) make the sheet's first draws, and it has no form.
const SpeciesEntry kBroadleafRow{Species::Broadleaf, "broadleaf",
                                 "a round crown of leaves on a short trunk with a flared foot", true, {}, {}, nullptr};

std::span<const SpeciesEntry> SpeciesTable() {
    // In the order of Species' values.
    static const SpeciesEntry rows[] = {kBroadleafRow, kConiferRow, kBirchRow, kPalmRow, kBushRow, kDeadRow};
    return rows;
}

}  // namespace treesheet
