// The saturating truncation: in-range values truncate toward zero, NaN gives 0, the rest saturate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ground/numeric.h"

namespace {

struct TruncCase {
    double value;
    int32_t expected;
};

TEST(TruncToInt32, TruncatesInRangeAndSaturatesAtAndBeyondTheBounds) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const TruncCase cases[] = {
        {0.0, 0}, {-0.0, 0}, {0.99, 0}, {-0.99, 0}, {1.5, 1}, {-1.5, -1},
        {std::numeric_limits<double>::denorm_min(), 0}, {-std::numeric_limits<double>::denorm_min(), 0},
        {123456.75, 123456}, {-123456.75, -123456},
        // The top: the largest int32, just under, at and past 2^31.
        {2147483646.5, 2147483646}, {2147483647.0, INT32_MAX}, {2147483647.75, INT32_MAX},
        {2147483648.0, INT32_MAX}, {2147483649.0, INT32_MAX}, {1e300, INT32_MAX}, {infinity, INT32_MAX},
        // The bottom: the one value the processor's own truncation gives for every failure is a
        // real result here, so values that truncate to it must not be taken for failures.
        {-2147483647.5, -2147483647}, {-2147483648.0, INT32_MIN}, {-2147483648.75, INT32_MIN},
        {-2147483649.0, INT32_MIN}, {-1e300, INT32_MIN}, {-infinity, INT32_MIN},
        {std::nan(""), 0}, {-std::nan(""), 0},
    };
    for (const TruncCase& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << "value " << c.value;
}

}  // namespace
