// Portable sine and cosine: fixed results where quadrants and reductions change, and accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "scene/trig.h"

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Error of a float result in units of the last place of the true value (taken in double).
double ulpError(float result, double truth) {
    if (truth == 0.0) return result == 0.0f ? 0.0 : INFINITY;
    const double ulp = std::ldexp(1.0, std::max(std::ilogb(truth), -126) - 23);
    return std::fabs(static_cast<double>(result) - truth) / ulp;
}

}  // namespace

// The bits every platform must give: tiny arguments, both sides of pi/4, every quadrant, the
// demo's whole-turn angles, and both range reductions (below and from 120 on).
TEST(PortableTrig, GivesTheseBitsEverywhere) {
    struct Case {
        float x, sine, cosine;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {0x1p-20f, 0x1p-20f, 1.0f},
        {0.5f, 0x1.eaee88p-2f, 0x1.c1528p-1f},
        {0x1.921fb4p-1f, 0x1.6a09e6p-1f, 0x1.6a09e8p-1f},
        {0x1.921fb6p-1f, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
        {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f},
        {2.0f, 0x1.d18f6ep-1f, -0x1.aa2266p-2f},
        {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f},
        {-0x1.921fb6p+1f, 0x1.777a5cp-24f, -0x1p+0f},
        {0x1.2d97c8p+2f, -0x1p+0f, 0x1.99bc5cp-27f},
        {0x1.921fb6p+2f, 0x1.777a5cp-23f, 0x1p+0f},
        {6.28f, -0x1.a179f4p-9f, 0x1.ffff56p-1f},
        {-1.0f, -0x1.aed548p-1f, 0x1.14a28p-1f},
        {119.9f, 0x1.fc57fep-2f, 0x1.bc749ap-1f},
        {120.0f, 0x1.2945dep-1f, 0x1.a0dc54p-1f},
        {-5000.0f, 0x1.f9d6bcp-1f, 0x1.3cc2cap-3f},
        {1.0e6f, -0x1.6664b2p-2f, 0x1.df9dfap-1f},
        {0x1.ff933cp+127f, -0x1.f3e2c6p-3f, 0x1.f08394p-1f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(portableSin(c.x)), bitsOf(c.sine)) << std::hexfloat << c.x;
        EXPECT_EQ(bitsOf(portableCos(c.x)), bitsOf(c.cosine)) << std::hexfloat << c.x;
    }
    EXPECT_EQ(bitsOf(portableSin(-0.0f)), bitsOf(-0.0f));
    EXPECT_TRUE(std::isnan(portableSin(INFINITY)));
    EXPECT_TRUE(std::isnan(portableCos(-INFINITY)));
    EXPECT_TRUE(std::isnan(portableSin(NAN)));
}

// Within 0.57 units in the last place of the true value across small, medium and huge arguments.
TEST(PortableTrig, StaysWithinHalfAUnitAndALittle) {
    double worst = 0.0;
    for (uint32_t bits = 0x30000000u; bits < 0x7f800000u; bits += 1237) {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        for (float arg : {x, -x}) {
            worst = std::max(worst, ulpError(portableSin(arg), std::sin(static_cast<double>(arg))));
            worst = std::max(worst, ulpError(portableCos(arg), std::cos(static_cast<double>(arg))));
        }
    }
    EXPECT_LT(worst, 0.57);
}
