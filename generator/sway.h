// Wind sway: how far a tree's crown moves in each frame of its loop. Only the
// crown moves, each blob by an amount that grows with its height above the
// trunk's base; the motion follows one sine period over the frames, so the
// last frame flows into the first. Each tree has its own phase and amplitude,
// taken from a hash of the sheet's seed and its cell rather than from the
// random source, so a still sheet's draws are untouched.
#pragma once

#include <cstdint>

namespace treesheet {

// The displacement in pixels of a blob at the top of the crown in frame
// (0 .. frames - 1) of tree (column, row) of the sheet made from seed:
// pixels x the tree's amplitude (0.7 .. 1) x (sin(2 pi frame / frames +
// phase) - sin(phase)) / (1 + |sin(phase)|), so no tree moves further than
// pixels either way. Frame 0 is exactly 0: the still picture.
double SwayAtTop(std::uint32_t seed, std::int32_t column, std::int32_t row, int frame, int frames, double pixels);

}  // namespace treesheet
