// The run's one pseudo-random source: MINSTD (multiplier 48271) with the
// seeding rule and the two-step range mappings every painter draws from.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace treesheet {

// The golden ratio's fraction, 0.618...: steps of it round the unit
// interval never land near each other.
inline constexpr double kGoldenFraction = std::numbers::phi - 1.0;
static_assert(kGoldenFraction == 0.6180339887498949);

// Evenly spread unit values from one draw: start moved on by step golden
// fractions, modulo 1. A shape takes as many as it has parts (tiers, clumps,
// marks) from one draw, whatever the number of parts.
inline double GoldenWalk(double start, double step) { return std::fmod(start + kGoldenFraction * step, 1.0); }

class RandomSource {
public:
    static constexpr std::int32_t kUnseededState = 4660;  // 0x1234

    // state <- seed AND 0x7FFFFFFF; 0 and 0x7FFFFFFF (outside the generator's
    // cycle) fall back to 4660.
    void SeedRandom(std::int32_t seed);

    // One generator step: state <- 48271 * state mod (2^31 - 1), by Schrage's
    // decomposition so that nothing overflows 32 bits.
    std::int32_t Step();

    // Jumps over draws draws at once (two steps each, as that many
    // RandomReal or RandomInt calls would take), by multiplying with
    // 48271^(2 draws) mod (2^31 - 1).
    void SkipDraws(std::uint64_t draws);
    // The same with the multiplier worked out beforehand by SkipMultiplier,
    // for walks that make the same jumps again and again.
    void SkipDraws(std::uint64_t draws, std::uint32_t multiplier);
    // 48271^(2 draws) mod (2^31 - 1): what SkipDraws(draws) multiplies the state by.
    static std::uint32_t SkipMultiplier(std::uint64_t draws);

    // k / 2^53 from two steps: bits 2..28 of the first state above bits 3..28
    // of the second. Always in [0, 1).
    double UnitReal();

    // lo + u * (hi - lo), in [lo, hi); the order of the bounds does not matter.
    double RandomReal(double a, double b);

    // Uniform over lo..hi, both ends included; the order of the bounds does not
    // matter. hi - lo + 1 must fit in 32 bits.
    std::int32_t RandomInt(std::int32_t a, std::int32_t b);

    std::int32_t State() const { return state_; }
    // Generator steps taken since construction; every draw takes exactly two.
    std::uint64_t Steps() const { return steps_; }

    // Two sources are equal when they are at the same point of the sequence.
    friend bool operator==(const RandomSource&, const RandomSource&) = default;

private:
    std::int32_t state_ = kUnseededState;
    std::uint64_t steps_ = 0;
};

}  // namespace treesheet
