// Sine and cosine of a float: range reduction to [-pi/4, pi/4] and short double polynomials.
#include "scene/trig.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "ground/numeric.h"

namespace {

// The polynomials and constants of one quadrant pair; the second entry negates the cosine
// polynomial, for quadrants 2 and 3.
struct SineCosineTable {
    double sign[4];      // sign of the reduced argument in quadrants 0..3
    double halfPiInverse;  // 2 / pi, scaled by 2^24 so that the quadrant lands in bits 24..31
    double halfPi;
    double c0, c1, c2, c3, c4;  // cosine polynomial
    double s1, s2, s3;          // sine polynomial
};

constexpr SineCosineTable tables[2] = {
    {{1.0, -1.0, -1.0, 1.0}, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, 0x1p0, -0x1.ffffffd0c621cp-2,
     0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16, -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
    {{1.0, -1.0, -1.0, 1.0}, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, -0x1p0, 0x1.ffffffd0c621cp-2,
     -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16, -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
};

// 4 / pi to 192 bits, as overlapping 32-bit windows one byte apart.
constexpr uint32_t fourOverPi[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};

constexpr double quarterPi = 0x1.921FB54442D18p-1;
constexpr double twoPiOver2To64 = 0x1.921FB54442D18p-62;

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The exponent and top of the mantissa, without the sign: orders magnitudes coarsely.
uint32_t magnitudeKey(float value) { return (bitsOf(value) >> 20) & 0x7ff; }

// The sine polynomial of x (n even) or the cosine polynomial (n odd), x2 = x * x, rounded once
// to float.
float polynomial(double x, double x2, const SineCosineTable& t, int n) {
    if ((n & 1) == 0) {
        const double x3 = x * x2;
        const double s1 = t.s2 + x2 * t.s3;
        const double x7 = x3 * x2;
        const double s = x + x3 * t.s1;
        return static_cast<float>(s + x7 * s1);
    }
    const double x4 = x2 * x2;
    const double c2 = t.c3 + x2 * t.c4;
    const double c1 = t.c0 + x2 * t.c1;
    const double x6 = x4 * x2;
    const double c = c1 + x4 * t.c2;
    return static_cast<float>(c + x6 * c2);
}

// |x| < 120: one multiply-subtract by pi/2 (accurate to 55 bits) gives x mod pi/2 in
// [-pi/4, pi/4] and the quadrant.
double reduceSmall(double x, int& quadrant) {
    const double scaled = x * tables[0].halfPiInverse;
    // |scaled| < 2^31 for |x| < 120.
    quadrant = (truncToInt32(scaled) + 0x800000) >> 24;
    return x - quadrant * tables[0].halfPi;
}

// Any finite |x| >= 120: the exact fixed-point product of the mantissa with 4 / pi (192 bits)
// gives x mod pi/2 to 33 bits and the quadrant; the sign of x is not looked at.
double reduceLarge(uint32_t bits, int& quadrant) {
    const uint32_t* window = &fourOverPi[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    uint32_t mantissa = ((bits & 0xffffff) | 0x800000) << shift;

    uint64_t low = static_cast<uint32_t>(mantissa * window[0]);
    const uint64_t middle = static_cast<uint64_t>(mantissa) * window[4];
    const uint64_t high = static_cast<uint64_t>(mantissa) * window[8];
    low = (high >> 32) | (low << 32);
    low += middle;

    const uint64_t n = (low + (1ull << 61)) >> 62;
    low -= n << 62;
    quadrant = static_cast<int>(n);
    return static_cast<double>(static_cast<int64_t>(low)) * twoPiOver2To64;
}

// sin (cosine = false) or cos of angle: the reduced argument's polynomial, sine and cosine
// exchanged in odd quadrants and negated in quadrants 2 and 3.
float sineOrCosine(float angle, bool cosine) {
    const int swap = cosine ? 1 : 0;
    double x = angle;
    const uint32_t key = magnitudeKey(angle);
    if (key < magnitudeKey(static_cast<float>(quarterPi))) {
        if (key < magnitudeKey(0x1p-12f)) return cosine ? 1.0f : angle;
        return polynomial(x, x * x, tables[0], swap);
    }
    // The quadrant picks the polynomial; for a large negative angle, whose reduction ignored the
    // sign, the quadrant plus one picks the signs.
    int quadrant = 0;
    int signQuadrant = 0;
    if (key < magnitudeKey(120.0f)) {
        x = reduceSmall(x, quadrant);
        signQuadrant = quadrant;
    } else if (key < magnitudeKey(std::numeric_limits<float>::infinity())) {
        x = reduceLarge(bitsOf(angle), quadrant);
        signQuadrant = quadrant + static_cast<int>(bitsOf(angle) >> 31);
    } else {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const SineCosineTable& t = tables[(signQuadrant & 2) ? 1 : 0];
    return polynomial(x * t.sign[signQuadrant & 3], x * x, t, quadrant ^ swap);
}

}  // namespace

float sineOf(float angle) { return sineOrCosine(angle, false); }
float cosineOf(float angle) { return sineOrCosine(angle, true); }
