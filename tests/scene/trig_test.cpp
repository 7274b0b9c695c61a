// Sine and cosine: the same bits as glibc's sinf and cosf, on every platform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "scene/trig.h"

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Angles across every path (tiny, within pi/4, each quadrant, both signs, just under and at the
// large-reduction bound of 120, far beyond), with glibc's results.
TEST(SineCosine, GiveGlibcsBitsAcrossEveryRangeReduction) {
    struct Case {
        float angle, sine, cosine;
    };
    const Case cases[] = {
        {0x0p+0f, 0x0p+0f, 0x1p+0f},
        {-0x0p+0f, -0x0p+0f, 0x1p+0f},
        {0x1p-13f, 0x1p-13f, 0x1p+0f},
        {0x1p-1f, 0x1.eaee88p-2f, 0x1.c1528p-1f},
        {-0x1.666666p-1f, -0x1.49d6e6p-1f, 0x1.879966p-1f},
        {0x1p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f},
        {0x1p+1f, 0x1.d18f6ep-1f, -0x1.aa2266p-2f},
        {0x1.91eb86p+1f, 0x1.a17a16p-10f, -0x1.ffffd6p-1f},
        {-0x1p+2f, 0x1.837b9ep-1f, -0x1.4eaa6p-1f},
        {0x1.6p+2f, -0x1.693c94p-1f, 0x1.6ad6c4p-1f},
        {0x1.91eb86p+2f, -0x1.a179f4p-9f, 0x1.ffff56p-1f},
        {0x1.9p+6f, -0x1.03425cp-1f, 0x1.b981dcp-1f},
        {-0x1.dep+6f, -0x1.e8392p-4f, 0x1.fc5992p-1f},
        {0x1.ep+6f, 0x1.2945dep-1f, 0x1.a0dc54p-1f},
        {0x1.f4p+9f, 0x1.a75cc2p-1f, 0x1.1ff026p-1f},
        {-0x1.81cd6cp+13f, 0x1.68961p-1f, 0x1.6b7c4p-1f},
        {0x1.93e594p+99f, -0x1.95136p-1f, -0x1.392444p-1f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(sineOf(c.angle)), bitsOf(c.sine)) << std::hexfloat << c.angle;
        EXPECT_EQ(bitsOf(cosineOf(c.angle)), bitsOf(c.cosine)) << std::hexfloat << c.angle;
    }
    EXPECT_TRUE(std::isnan(sineOf(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(cosineOf(std::numeric_limits<float>::quiet_NaN())));
}

#if defined(__GLIBC__) && defined(__x86_64__)
// Where the reference library is at hand: every 997th float of the whole range agrees with it.
TEST(SineCosine, AgreeWithGlibcOverTheWholeFloatRange) {
    int64_t differences = 0;
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 997) {
        float angle;
        const auto word = static_cast<uint32_t>(bits);
        std::memcpy(&angle, &word, sizeof angle);
        if (!std::isfinite(angle)) continue;
        differences += bitsOf(sineOf(angle)) != bitsOf(std::sin(angle));
        differences += bitsOf(cosineOf(angle)) != bitsOf(std::cos(angle));
    }
    EXPECT_EQ(differences, 0);
}
#endif

}  // namespace
