// Sine and cosine in double precision on a quadrant-reduced argument, the same bits everywhere.
#include "scene/trig.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "shell/numeric.h"

namespace {

// Polynomial coefficients on [-pi/4, pi/4]: cos(x) ~ c0 + c1 x^2 + ... + c4 x^8 and
// sin(x) ~ x + s1 x^3 + s2 x^5 + s3 x^7, fitted for float results.
struct Quadrants {
    double sign[4];  // of the reduced argument, by quadrant
    double c0, c1, c2, c3, c4;
    double s1, s2, s3;
};

// The second set negates the cosine polynomial, for quadrants 2 and 3.
constexpr Quadrants quadrantSets[2] = {
    {{1.0, -1.0, -1.0, 1.0},
     0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
    {{1.0, -1.0, -1.0, 1.0},
     -0x1p0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
};

constexpr double halfPi = 0x1.921fb54442d18p0;
// 2 / pi, scaled by 2^24 so that the quadrant lands in bits 24 and up of the product.
constexpr double inverseHalfPiScaled = 0x1.45f306dc9c883p+23;
constexpr int quadrantShift = 24;
// 2 pi / 2^64: the value of one unit of a 2.62 fixed-point fraction of a turn in quadrants.
constexpr double fixedQuadrantUnit = 0x1.921fb54442d18p-62;

// 4 / pi to 192 bits, most significant byte first.
constexpr uint8_t fourOverPiBytes[24] = {0xa2, 0xf9, 0x83, 0x6e, 0x4e, 0x44, 0x15, 0x29, 0xfc, 0x27, 0x57, 0xd1,
                                         0xf5, 0x34, 0xdd, 0xc0, 0xdb, 0x62, 0x95, 0x99, 0x3c, 0x43, 0x90, 0x41};

// Window k holds 32 bits of 4 / pi ending with byte k (zeros before the first byte), so a
// reduction can start at any byte.
constexpr std::array<uint32_t, 24> fourOverPiWindows = [] {
    std::array<uint32_t, 24> windows {};
    for (int k = 0; k < 24; ++k)
        for (int b = k - 3; b <= k; ++b) windows[k] = (windows[k] << 8) | (b >= 0 ? fourOverPiBytes[b] : 0u);
    return windows;
}();

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Exponent and top mantissa bits, sign cleared: compares magnitudes coarsely.
uint32_t magnitudeKey(float value) { return (bitsOf(value) >> 20) & 0x7ff; }

const uint32_t quarterPiKey = magnitudeKey(static_cast<float>(0x1.921fb54442d18p-1));
const uint32_t tinyKey = magnitudeKey(0x1p-12f);
const uint32_t smallReductionKey = magnitudeKey(120.0f);
const uint32_t infinityKey = magnitudeKey(std::numeric_limits<float>::infinity());

// |x| < 120: one multiply-subtract by pi/2; the quadrant is the nearest integer to x / (pi/2).
double reduceSmall(double x, int& quadrant) {
    const int32_t scaled = truncToInt32(x * inverseHalfPiScaled);
    quadrant = (scaled + (1 << (quadrantShift - 1))) >> quadrantShift;
    return x - quadrant * halfPi;
}

// Larger finite x, from its bits: the exact product of the mantissa with 96 bits of 4 / pi
// taken at the exponent's position gives the fraction of the quadrant in 2.62 fixed point.
double reduceLarge(uint32_t bits, int& quadrant) {
    const uint32_t* window = &fourOverPiWindows[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    uint32_t mantissa = (bits & 0xffffff) | 0x800000;
    mantissa <<= shift;

    uint64_t high = static_cast<uint32_t>(mantissa * window[0]);  // only its low 32 bits count
    const uint64_t middle = static_cast<uint64_t>(mantissa) * window[4];
    const uint64_t low = static_cast<uint64_t>(mantissa) * window[8];
    uint64_t fraction = (low >> 32) | (high << 32);
    fraction += middle;

    const uint64_t nearest = (fraction + (1ull << 61)) >> 62;
    fraction -= nearest << 62;
    quadrant = static_cast<int>(nearest);
    return static_cast<double>(static_cast<int64_t>(fraction)) * fixedQuadrantUnit;
}

// The sine polynomial at x for an even quadrant, the cosine polynomial for an odd one.
float evaluate(double x, double x2, const Quadrants& q, int quadrant) {
    if ((quadrant & 1) == 0) {
        const double x3 = x * x2;
        const double s1 = q.s2 + x2 * q.s3;
        const double x7 = x3 * x2;
        const double s = x + x3 * q.s1;
        return static_cast<float>(s + x7 * s1);
    }
    const double x4 = x2 * x2;
    const double c2 = q.c3 + x2 * q.c4;
    const double c1 = q.c0 + x2 * q.c1;
    const double x6 = x4 * x2;
    const double c = c1 + x4 * q.c2;
    return static_cast<float>(c + x6 * c2);
}

// sin (cosine: false) or cos (cosine: true) of y outside [-pi/4, pi/4]; NaN when not finite.
float reduced(float y, bool cosine) {
    int quadrant = 0;
    int signQuadrant = 0;
    double x = y;
    if (magnitudeKey(y) < smallReductionKey) {
        x = reduceSmall(x, quadrant);
        signQuadrant = quadrant;
    } else if (magnitudeKey(y) < infinityKey) {
        const uint32_t bits = bitsOf(y);
        x = reduceLarge(bits, quadrant);
        signQuadrant = quadrant + static_cast<int>(bits >> 31);
    } else {
        return y - y;
    }
    const Quadrants& q = quadrantSets[(signQuadrant & 2) != 0 ? 1 : 0];
    const double signedX = x * q.sign[signQuadrant & 3];
    return evaluate(signedX, x * x, q, cosine ? quadrant ^ 1 : quadrant);
}

}  // namespace

float portableSin(float y) {
    if (magnitudeKey(y) < quarterPiKey) {
        if (magnitudeKey(y) < tinyKey) return y;
        const double x = y;
        return evaluate(x, x * x, quadrantSets[0], 0);
    }
    return reduced(y, false);
}

float portableCos(float y) {
    if (magnitudeKey(y) < quarterPiKey) {
        if (magnitudeKey(y) < tinyKey) return 1.0f;
        const double x = y;
        return evaluate(x, x * x, quadrantSets[0], 1);
    }
    return reduced(y, true);
}
