// The limbs a shed crown shows, and snow on the tree's bars. Not painted yet.
#include "generator/default_variants.h"

namespace treesheet {

void PaintBareLimbs(const VariantCell&, const RecordedTree&) {}
void PaintSnowOnBars(const VariantCell&, const RecordedTree&) {}

}  // namespace treesheet
