// Span fillers: one row of a triangle, textured, shaded through the gouraud table or added.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "ground/loop_variants.h"
#include "ground/numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What one triangle's spans read: its texture, the shade table and the target's row length, and
// the set of pixel loops the row walk fills them with.
struct SpanSource {
    const uint16_t* texture;   // 256x256 15-bit texels (the bank is masked at loading); reads
                               // reach one slot before it at most
    const uint16_t* gouraud;   // (colour << 5) | level
    int32_t pitch;             // pixels per row, also the right clip bound
    LoopSet loops = LoopSet::scalar;
};

// The value of one edge on the current row, all 16.16.
struct SpanEnd {
    int32_t x, u, v, shade;
};

enum class SpanFiller { opaque, additive };

// Texel of (u, v): the integer part of u is the row, that of v the column. Formed on the running
// coordinates without a multiply; for integer parts 0..255 it is (u >> 16) * 256 + (v >> 16).
inline int32_t texelIndex(int32_t u, int32_t v) {
    return ((v >> 8) | (u & ~0xFF00)) >> 8;
}

// Adds c to d field by field, each field saturating at its maximum and none carrying into the
// next. The fields are spread apart (green moves up to bits 21..26) so that one 32-bit addition
// adds all three and leaves each field's carry in the gap above it: bit 5 for blue, bit 16 for red,
// bit 27 for green. A set carry turns into a full field mask.
constexpr uint32_t spreadFields = 0x07E0F81Fu;
constexpr uint32_t fieldCarries = 0x08010020u;
constexpr uint32_t greenCarry = 0x08000000u;

inline uint32_t spread565(uint32_t pixel) { return (pixel | (pixel << 16)) & spreadFields; }

inline uint16_t addSaturated(uint32_t d, uint32_t c) {
    uint32_t sum = spread565(d) + spread565(c);
    const uint32_t carry = sum & fieldCarries;
    // carry - (carry >> 5) fills the five bits below each carry; green has a sixth.
    const uint32_t full = (carry - (carry >> 5)) | ((carry & greenCarry) >> 6);
    sum = (sum | full) & spreadFields;
    return static_cast<uint16_t>(sum | (sum >> 16));
}

// The scalar additive filler fetches this many colours before it adds them to the target.
constexpr int32_t additiveBatchPixels = 64;

#if defined(__SSE2__)
// addSaturated on eight pixels at once: each field is moved to the top of its 16-bit lane, where
// the unsigned saturating add clamps it at all ones.
inline __m128i addSaturated8(__m128i d, __m128i c) {
    const __m128i redField = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i greenTop = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i red = _mm_and_si128(_mm_adds_epu16(_mm_and_si128(d, redField), _mm_and_si128(c, redField)), redField);
    const __m128i green = _mm_srli_epi16(
        _mm_and_si128(_mm_adds_epu16(_mm_and_si128(_mm_slli_epi16(d, 5), greenTop),
                                     _mm_and_si128(_mm_slli_epi16(c, 5), greenTop)), greenTop), 5);
    const __m128i blue = _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(d, 11), _mm_slli_epi16(c, 11)), 11);
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}
#endif

// addSaturated over a run of pixels, eight at once with SSE2.
inline void addSaturatedRun(uint16_t* target, const uint16_t* colours, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), addSaturated8(d, c));
    }
#endif
    for (; i < n; ++i) target[i] = addSaturated(target[i], colours[i]);
}

// The pixel loops a span is filled with, one pair for each loop set; the x86 sets' pairs are
// their row walks' own, built into them (render/scan.cpp).
struct ScalarLoops {
    static void opaque(const OpaqueRun& run) { fillOpaqueScalar(run); }
    static void additive(const AdditiveRun& run) { fillAdditiveScalar(run); }
};
struct NeonLoops {
    static void opaque(const OpaqueRun& run) { fillOpaqueNeon(run); }
    static void additive(const AdditiveRun& run) { fillAdditiveNeon(run); }
};

// Fills one row from the left edge value to the right one: columns floor(left x) up to
// floor(right x) - 1, clipped to 0..pitch-1. Steps are taken over the unclipped width.
template <SpanFiller filler, typename Loops = ScalarLoops>
inline void fillSpan(const SpanSource& source, uint16_t* row, SpanEnd left, SpanEnd right) {
    int32_t xl = left.x >> fixedShift;
    const int32_t xr = right.x >> fixedShift;
    const int32_t width = xr - xl;
    // Spans with nothing on the row are dropped before any division.
    const int32_t first = std::max(xl, 0);
    int32_t count = std::min(xr, source.pitch) - first;
    if (width <= 0 || count <= 0) return;
    int32_t u = left.u, v = left.v, shade = left.shade;
    // A lone pixel at the span's own left end would need no steps, but testing for it costs more
    // than the divisions: the test goes one way or the other at random.
    const int32_t dv = (right.v - left.v) / width;
    const int32_t du = (right.u - left.u) / width;
    int32_t dshade = 0;
    if constexpr (filler == SpanFiller::opaque) dshade = (right.shade - left.shade) / width;
    if (xl < 0) {
        u -= xl * du;
        v -= xl * dv;
        shade -= xl * dshade;
        xl = 0;
    }

    const uint16_t* texture = source.texture;
    const uint16_t* gouraud = source.gouraud;
    uint16_t* pixel = row + xl;
    if constexpr (filler == SpanFiller::opaque) {
        Loops::opaque({pixel, count, u, v, shade, du, dv, dshade, texture, gouraud});
    } else {
        Loops::additive({pixel, count, u, v, du, dv, texture, gouraud});
    }
}
