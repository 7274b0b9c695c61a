// Number conversions shared by every subsystem: saturating truncation and the 16.16 fixed point.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// 16.16 fixed point: screen coordinates, texture coordinates and shades once a triangle is projected.
constexpr int fixedShift = 16;
constexpr int32_t fixedOne = 1 << fixedShift;

// Float to int32 truncating toward zero; NaN gives 0 and values outside the int32 range saturate,
// so that no data can make a conversion undefined. For in-range values this is the plain cast.
inline int32_t truncToInt32(double value) {
#if defined(__SSE2__)
    // The processor's truncation gives INT32_MIN for NaN and for every value out of range, so
    // only that result needs the tests below.
    const int32_t truncated = _mm_cvttsd_si32(_mm_set_sd(value));
    if (truncated != INT32_MIN) return truncated;
#endif
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The same truncation into 64 bits, for sums and products that must not overflow.
inline int64_t truncToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

