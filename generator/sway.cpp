// A tree's phase and amplitude from a mixed 64-bit hash of its seed and cell.
#include "generator/sway.h"

#include <cmath>
#include <numbers>

namespace treesheet {

namespace {

// SplitMix64's finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

}  // namespace

double SwayAtTop(std::uint32_t seed, std::int32_t column, std::int32_t row, int frame, int frames, double pixels) {
    if (frames <= 0 || pixels == 0.0) return 0.0;
    const std::uint64_t key = (std::uint64_t{seed} << 32) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 16) ^
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) ^ 0x7265657374726565ull;
    const std::uint64_t hash = Mix(Mix(key) + static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)));
    const double unitPhase = static_cast<double>(hash >> 40) / static_cast<double>(std::uint64_t{1} << 24);
    const double unitAmplitude = static_cast<double>(hash & 0xFFFFFF) / static_cast<double>(std::uint64_t{1} << 24);
    const double phase = 2.0 * std::numbers::pi * unitPhase;
    const double amplitude = 0.7 + 0.3 * unitAmplitude;
    const double angle = 2.0 * std::numbers::pi * frame / frames + phase;
    // sin(angle) - sin(phase) spans 1 + |sin(phase)| either way of 0 over a
    // period; dividing by that keeps the tree's largest displacement at its
    // amplitude. The same expression for both terms gives exactly 0 in frame 0.
    const double start = std::sin(phase);
    return pixels * amplitude * (std::sin(angle) - start) / (1.0 + std::abs(start));
}

}  // namespace treesheet
