// The portable real conversions the web module uses give the standard
// library's text and values: shortest round trips in the same layout, and
// the same prefixes, values and errors when reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/real_chars.h"

namespace treesheet {
namespace {

template <class Real>
void ExpectSameText(Real value) {
    // to_chars writes no terminating zero, so the texts are built from the returned end pointers.
    char standard[64], portable[64];
    const auto a = std::to_chars(standard, standard + sizeof standard, value);
    const auto b = PortableRealToChars(portable, portable + sizeof portable, value);
    // A failed ASSERT here leaves only this helper, and the calling loop goes on to its next
    // value.
    ASSERT_EQ(std::string(standard, a.ptr), std::string(portable, b.ptr)) << value;
}

TEST(RealCharsTest, ShortestTextIsTheStandardLibrarysForEveryKindOfValue) {
    for (double value : {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 64.0, 37.5, 1e20, 1e21, 1e22, 123456789012345680.0, 1e-5,
                         1.5e-7, 0.0001, 0.001, 5e-324, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::min(), 1.0 / 3.0, 2.0 / 3.0, 9007199254740993.0, 100.0, 1e15,
                         1e16, 1e17, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        ExpectSameText(value);
        // The same number has another shortest text as a float: a third is 0.33333334, not
        // 0.3333333333333333.
        ExpectSameText(static_cast<float>(value));
    }
    // The seed is fixed, so a failing value turns up again on the next run.
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, rather than random numbers in a range, spread the values over all
        // exponents, including the very small and the very large.
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // NaNs are left out, and a NaN drawn as a double skips the rest of its round too.
        if (std::isnan(value)) continue;
        ExpectSameText(value);
        const auto small = static_cast<std::uint32_t>(bits);
        float single;
        std::memcpy(&single, &small, sizeof single);
        if (!std::isnan(single)) ExpectSameText(single);
        // Values as the atlas writes them: pixels, fractions of a cell.
        ExpectSameText(static_cast<double>(bits % 100000) / 64.0);
        // Sixty-fourths are exact in binary, as 99999 / 64 = 1562.484375, while division by 37.5
        // mostly needs rounding, so the two lines try both short and long texts.
        ExpectSameText(static_cast<float>(bits % 100000) / 37.5f);
    }
}

TEST(RealCharsTest, ReadingTakesTheStandardLibrarysPrefixValueAndError) {
    // The list mixes whole numbers with prefixes and refusals: `1e+` must stop after the 1, `0x10`
    // after the 0, and a leading plus sign or space is refused by from_chars.
    for (const char* text : {"48", "-1", "1.5", ".5", "5.", "1e3", "1E-3", "1e", "1e+", "1e+5x", "+1", " 1", "", "-",
                             ".", "e5", "inf", "-INF", "Infinity", "nan", "NaN(x_1)", "nan(", "0x10", "1e400",
                             "1e-400", "37.5000000000000000001", "16777217", "3.4028235e38", "3.5e38", "00012.50",
                             "1..2", "--1"}) {
        const char* end = text + std::strlen(text);
        // No text in the list reads as -7, so a reader that reports success without storing a
        // value is caught.
        double standard = -7.0, portable = -7.0;
        const auto a = std::from_chars(text, end, standard);
        const auto b = PortableRealFromChars(text, end, portable);
        EXPECT_EQ(a.ptr - text, b.ptr - text) << text;
        EXPECT_EQ(a.ec == std::errc{}, b.ec == std::errc{}) << text;
        // Together with the check above, this tells three outcomes apart: success, no number at
        // all, and a number out of range such as 1e400.
        EXPECT_EQ(a.ec == std::errc::invalid_argument, b.ec == std::errc::invalid_argument) << text;
        if (a.ec == std::errc{}) {
            // Comparing bytes tells -0 from 0 and lets equal NaNs match, which == would not.
            EXPECT_EQ(std::memcmp(&standard, &portable, sizeof standard), 0) << text;
        }
        // Floats are read separately because their limits differ: 3.5e38 fits a double but not a
        // float, and 16777217 (2^24 + 1) has to be rounded.
        float standardSingle = -7.0f, portableSingle = -7.0f;
        const auto c = std::from_chars(text, end, standardSingle);
        const auto d = PortableRealFromChars(text, end, portableSingle);
        EXPECT_EQ(c.ptr - text, d.ptr - text) << text;
        EXPECT_EQ(c.ec == std::errc{}, d.ec == std::errc{}) << text;
        // A NaN never equals itself, so for floats only the end position and the error are
        // compared.
        if (c.ec == std::errc{} && !std::isnan(standardSingle)) {
            EXPECT_EQ(standardSingle, portableSingle) << text;
        }
    }
}

}  // namespace
}  // namespace treesheet
