// MINSTD with Schrage's decomposition and the two-step real and integer draws.
#include "generator/random_source.h"

#include <algorithm>
#include <cmath>

namespace treesheet {

namespace {
constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t kMultiplier = 48271;
// Modulus = multiplier * quotient + remainder, with the remainder below the quotient; Step relies
// on this to stay within 32 bits.
constexpr std::int32_t kQuotient = kModulus / kMultiplier;   // 44488
constexpr std::int32_t kRemainder = kModulus % kMultiplier;  // 3399
constexpr double kTwoTo26 = 67108864.0;
constexpr double kTwoTo53 = 9007199254740992.0;
}  // namespace

void RandomSource::SeedRandom(std::int32_t seed) {
    // The mask drops the sign bit, so a seed of -1 becomes 0x7FFFFFFF and takes the fallback too.
    std::int32_t s = seed & 0x7FFFFFFF;
    state_ = (s == 0 || s == 0x7FFFFFFF) ? kUnseededState : s;
}

std::int32_t RandomSource::Step() {
    std::int32_t hi = state_ / kQuotient;
    std::int32_t lo = state_ % kQuotient;
    // Both products fit in 32 bits because lo < 44488 and hi <= 48271. State 44488 gives hi 1, lo
    // 0 and -3399, which the next line lifts to 2147480248.
    std::int32_t next = kMultiplier * lo - kRemainder * hi;
    if (next < 0) next += kModulus;
    state_ = next;
    ++steps_;
    return next;
}

std::uint32_t RandomSource::SkipMultiplier(std::uint64_t draws) {
    std::uint64_t factor = 1;
    std::uint64_t base = kMultiplier;
    // Square-and-multiply over the bits of the step count: 3 draws make n = 6, so factor collects
    // base^2 and base^4.
    for (std::uint64_t n = 2 * draws; n != 0; n >>= 1) {
        if (n & 1) factor = factor * base % kModulus;
        base = base * base % kModulus;
    }
    return static_cast<std::uint32_t>(factor);
}

void RandomSource::SkipDraws(std::uint64_t draws, std::uint32_t multiplier) {
    // Both factors are below 2^31 when the multiplier comes from SkipMultiplier, so the product
    // fits in 64 bits.
    state_ = static_cast<std::int32_t>(static_cast<std::uint64_t>(state_) * multiplier % kModulus);
    steps_ += 2 * draws;
}

void RandomSource::SkipDraws(std::uint64_t draws) { SkipDraws(draws, SkipMultiplier(draws)); }

double RandomSource::UnitReal() {
    std::int32_t s1 = Step();
    std::int32_t s2 = Step();
    // The 27 bits here and 26 below fill a double's 53-bit precision exactly, so nothing rounds up
    // to 1.
    double high = static_cast<double>((s1 >> 2) & 0x7FFFFFF);
    double low = static_cast<double>((s2 >> 3) & 0x3FFFFFF);
    return (high * kTwoTo26 + low) / kTwoTo53;
}

double RandomSource::RandomReal(double a, double b) {
    double lo = std::min(a, b);
    double hi = std::max(a, b);
    // Equal bounds still use two steps, which keeps SkipDraws' count right.
    return lo + UnitReal() * (hi - lo);
}

std::int32_t RandomSource::RandomInt(std::int32_t a, std::int32_t b) {
    std::int32_t lo = std::min(a, b);
    std::int32_t hi = std::max(a, b);
    // Range in 64 bits so that a full 32-bit span cannot overflow; the
    // product is below the range, so the sum stays within lo..hi.
    double range = static_cast<double>(static_cast<std::int64_t>(hi) - lo + 1);
    // RandomInt(3, 1) has range 3; a unit value of 0.5 gives 1.5, cut to 1, so the result is 2.
    auto offset = static_cast<std::int64_t>(std::trunc(UnitReal() * range));
    return static_cast<std::int32_t>(lo + offset);
}

}  // namespace treesheet
