// The random source: seeding rule, MINSTD steps, and the two-step draws.
#include "generator/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace treesheet {
namespace {

TEST(RandomSourceTest, SeedingRule) {
    struct Case {
        std::int32_t seed;
        std::int32_t state;
    };
    // The expected states fit dropping the sign bit first: -2 becomes 0x7FFFFFFE and 0x80000005
    // becomes 5. What is left must not be 0 or 2147483647, since a multiplicative step would stay
    // at 0 from either, so 0, -1 and 0x7FFFFFFF all give 4660.
    const Case cases[] = {{0, 4660},          {-1, 4660}, {0x7FFFFFFF, 4660}, {-2, 2147483646},
                          {1, 1},             {12345, 12345},
                          {static_cast<std::int32_t>(0x80000005u), 5}};
    for (const Case& c : cases) {
        RandomSource random;
        random.SeedRandom(c.seed);
        EXPECT_EQ(random.State(), c.state) << "seed " << c.seed;
    }
    EXPECT_EQ(RandomSource().State(), 4660);
}

TEST(RandomSourceTest, StepMatchesWideArithmetic) {
    RandomSource random;
    random.SeedRandom(1);
    EXPECT_EQ(random.Step(), 48271);
    // Schrage's decomposition must agree with the plain 64-bit product,
    // including states near both ends of the cycle.
    for (std::int32_t start : {1, 2, 44487, 44488, 1000000, 2147483646, 2147483645}) {
        // 2147483647 / 48271 is 44488, so 44487 and 44488 sit on either side of the point where
        // the decomposition's quotient goes from 0 to 1.
        random.SeedRandom(start);
        std::int64_t expected = start;
        for (int i = 0; i < 1000; ++i) {
            // A state is below 2^31 and the multiplier below 2^16, so the product cannot overflow
            // 64 bits.
            expected = expected * 48271 % 2147483647;
            ASSERT_EQ(random.Step(), expected) << "from " << start << " step " << i;
        }
    }
}

// A skip counts draws, as the painters make them: each of two steps.
TEST(RandomSourceTest, SkipDrawsEqualsThatManyDraws) {
    for (std::uint64_t count : {0ull, 1ull, 2ull, 107ull, 65536ull, 1000003ull}) {
        RandomSource drawn;
        RandomSource skipped;
        drawn.SeedRandom(31);
        skipped.SeedRandom(31);
        for (std::uint64_t i = 0; i < count; ++i) drawn.RandomReal(0.0, 1.0);
        skipped.SkipDraws(count);
        EXPECT_EQ(skipped, drawn) << count;
        EXPECT_EQ(skipped.Steps(), 2 * count);
    }
}

// The plan's walk keeps each jump's multiplier and reuses it from any state.
TEST(RandomSourceTest, SkipDrawsWithAKeptMultiplierEqualsSkipDraws) {
    for (std::uint64_t count : {0ull, 1ull, 60ull, 4830ull, (1ull << 40) + 3}) {
        // Skipping n draws multiplies the state by 48271^(2n) modulo 2147483647, which depends on
        // the count alone, so one multiplier serves every seed below.
        const std::uint32_t multiplier = RandomSource::SkipMultiplier(count);
        for (std::int32_t seed : {1, 31, 2147483646}) {
            RandomSource plain;
            RandomSource kept;
            plain.SeedRandom(seed);
            kept.SeedRandom(seed);
            plain.SkipDraws(count);
            kept.SkipDraws(count, multiplier);
            EXPECT_EQ(kept, plain) << count << " from " << seed;
        }
    }
}

TEST(RandomSourceTest, UnitRealTakesBitsFromTwoSteps) {
    RandomSource reference;
    reference.SeedRandom(99);
    const std::int64_t s1 = reference.Step();
    const std::int64_t s2 = reference.Step();
    // 27 bits of the first step go above 26 bits of the second, making a 53-bit integer. A double
    // holds that exactly, and dividing by 2^53 gives a value in [0, 1).
    const std::int64_t k = ((s1 >> 2) & 0x7FFFFFF) * (std::int64_t{1} << 26) + ((s2 >> 3) & 0x3FFFFFF);

    RandomSource random;
    random.SeedRandom(99);
    EXPECT_EQ(random.UnitReal(), static_cast<double>(k) / 9007199254740992.0);
    EXPECT_EQ(random.Steps(), 2u);
}

TEST(RandomSourceTest, KnownDrawsAfterSeedOne) {
    RandomSource random;
    random.SeedRandom(1);
    // From state 1 the two unit reals are about 0.00009 and 0.405, which lie in the first and
    // third sixths of the range.
    EXPECT_EQ(random.RandomInt(1, 6), 1);
    EXPECT_EQ(random.RandomInt(1, 6), 3);

    RandomSource reversed;
    reversed.SeedRandom(1);
    // Swapped bounds give the same values, not mirrored ones.
    EXPECT_EQ(reversed.RandomInt(6, 1), 1);
    EXPECT_EQ(reversed.RandomInt(6, 1), 3);
}

TEST(RandomSourceTest, BoundOrderAndEqualBounds) {
    RandomSource a;
    RandomSource b;
    a.SeedRandom(7);
    b.SeedRandom(7);
    for (int i = 0; i < 100; ++i) {
        const double forward = a.RandomReal(0, 10);
        EXPECT_EQ(forward, b.RandomReal(10, 0));
        EXPECT_GE(forward, 0.0);
        EXPECT_LT(forward, 10.0);
    }

    RandomSource random;
    random.SeedRandom(7);
    EXPECT_EQ(random.RandomInt(0, 0), 0);
    // Equal bounds still use up two steps, so a skip can count draws without knowing their bounds.
    EXPECT_EQ(random.Steps(), 2u);
    EXPECT_EQ(random.RandomReal(2.5, 2.5), 2.5);
    EXPECT_EQ(random.Steps(), 4u);
}

TEST(RandomSourceTest, RandomIntCoversBothEnds) {
    RandomSource random;
    random.SeedRandom(2024);
    bool seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t v = random.RandomInt(-3, 3);
        // These must be ASSERTs: they leave the test before a value out of range could index
        // outside seen.
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen[v + 3] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
}  // namespace treesheet
