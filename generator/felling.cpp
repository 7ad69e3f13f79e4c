// Cutting a tree down: the stump, the felled log and the fall. Not painted
// yet: each paints the tree as it stands until the cut-down states are drawn.
#include "generator/default_variants.h"

namespace treesheet {

namespace {
void PaintStanding(const VariantCell& cell, const RecordedTree& tree) {
    for (const LoggedShape& shape : tree.shapes) cell.surface.Replay(shape);
}
}  // namespace

void PaintStump(const VariantCell& cell, const RecordedTree& tree) { PaintStanding(cell, tree); }
void PaintFelled(const VariantCell& cell, const RecordedTree& tree) { PaintStanding(cell, tree); }
void PaintFall(const VariantCell& cell, const RecordedTree& tree) { PaintStanding(cell, tree); }

}  // namespace treesheet
