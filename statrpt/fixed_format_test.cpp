// Tests of the fixed-point number texts: every text as the C library's
// formatter makes it, ties and the edges of the exact range included.
#include "statrpt/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Takes the C library's own text as the truth. A return of 0 becomes an empty string, which never
// matches, so `value` must be finite and below 2^53 in magnitude. ASSERT leaves just this helper,
// not the calling test.
void ExpectAsPrintf(double value, int width, int precision) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%*.*f", width, precision, value);
    char text[64];
    const size_t size = WriteFixed(text, value, width, precision);
    ASSERT_EQ(std::string(text, size), expected) << value << " width " << width << " precision " << precision;
}

TEST(WriteFixedTest, AsPrintfRoundsThem) {
    // Exact ties go to even at two decimals: 0.125 gives 0.12 and 0.375 gives 0.38. 1.005 is
    // stored slightly low and gives 1.00. 0.49999999999999994 must give 0, though adding a half
    // first would round it up to 1. 5e-324 has no implied leading bit.
    const double values[] = {0, -0.0, 0.5, 1.5, 2.5, -0.5, -2.5, 0.125, 0.375, 0.005, 0.015, 0.025, 1.005,
                             2.675, 99.995, 0.49999999999999994, 4503599627370495.5, 9007199254740991.0,
                             -9007199254740991.0, 1e-300, -1e-300, 5e-324, 123456.789, 1e15 + 0.25,
                             140.53571428571428, 7.211102550927978};
    for (double value : values) {
        for (int precision = 0; precision <= 2; ++precision) {
            for (int width : {0, 8, 11, 14}) ExpectAsPrintf(value, width, precision);
        }
    }
    std::mt19937_64 random(7);
    // Stops at the first mismatch instead of repeating it thousands of times.
    for (int i = 0; i < 200000 && !HasFailure(); ++i) {
        // Quotients as the report makes them, ties of a few binary digits,
        // and any bit pattern below 2^53.
        double value;
        switch (i % 3) {
        case 0: value = static_cast<double>(random() % 10000000) / static_cast<double>(1 + random() % 2000); break;
        // For example 5 / 2^3 = 0.625, a tie at two decimals that gives 0.62.
        case 1: value = std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 12)); break;
        default: {
            uint64_t bits = random() & 0x7FFFFFFFFFFFFFFFull;
            std::memcpy(&value, &bits, sizeof value);
            // The negated test also catches NaN, and fmod turns infinity into NaN, so the NaN
            // check has to come after it.
            if (!(value < 9007199254740992.0)) value = std::fmod(value, 9007199254740992.0);
            if (std::isnan(value)) value = 1;
        }
        }
        if (random() % 4 == 0) value = -value;
        ExpectAsPrintf(value, static_cast<int>(random() % 16), static_cast<int>(random() % 3));
    }
}

TEST(WriteFixedTest, LeavesLargeAndNonFiniteValuesToTheCaller) {
    char text[64];
    for (double value : {9007199254740992.0, -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        EXPECT_EQ(WriteFixed(text, value, 11, 0), 0u) << value;
    }
    EXPECT_EQ(WriteFixed(text, 1, 11, 3), 0u);
}

TEST(WriteWholePaddedTest, AsPrintfWithPrecisionZero) {
    // A 0 at width 0 gives an empty text. The smallest int32_t has no positive counterpart in 32
    // bits, so it tests the negation.
    for (int32_t value : {0, 1, -1, 9, 10, 56, 99999999, 123456789, 2147483647, -2147483647 - 1}) {
        for (int width : {0, 1, 4, 8, 12}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%*.0d", width, value);
            char text[32];
            EXPECT_EQ(std::string(text, WriteWholePadded(text, value, width)), expected) << value << " " << width;
        }
    }
}

}  // namespace
