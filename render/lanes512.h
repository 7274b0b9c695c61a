// The 16-lane pixel loops, opaque and additive, and the pieces they share: inline, so that the
// fillers' tables and the row walk built for AVX-512 both take them in. x86 builds only, for
// functions compiled for AVX-512.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "shell/numeric.h"

// GCC 12's AVX-512 headers trip its own uninitialised-value warnings on the shifts, in every file
// that uses them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define TUNNEL_AVX512 __attribute__((target("avx512f")))
#define TUNNEL_AVX512_WORDS __attribute__((target("avx512f,avx512bw,avx512vl")))

// Lane i holds first + i steps in wrapping 32-bit arithmetic, as the scalar loop's pixel i does;
// advance() moves every lane on by 16 steps.
struct Lanes512 {
    __m512i value, step;
};

TUNNEL_AVX512 inline __m512i laneNumbers512() {
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

TUNNEL_AVX512 inline Lanes512 lanes512(int32_t first, int32_t step) {
    const __m512i steps = _mm512_set1_epi32(step);
    return {_mm512_add_epi32(_mm512_set1_epi32(first), _mm512_mullo_epi32(laneNumbers512(), steps)),
            _mm512_slli_epi32(steps, 4)};
}

TUNNEL_AVX512 inline void advance(Lanes512& lanes) { lanes.value = _mm512_add_epi32(lanes.value, lanes.step); }

// The lanes that still have a pixel when left pixels remain.
TUNNEL_AVX512 inline __mmask16 lanesLeft512(int32_t left) {
    return _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(left), laneNumbers512());
}

// texelIndex(u, v) in every lane.
TUNNEL_AVX512 inline __m512i texelIndex512(__m512i u, __m512i v) {
    return _mm512_srai_epi32(_mm512_or_si512(_mm512_srai_epi32(v, 8), _mm512_and_si512(u, _mm512_set1_epi32(~0xFF00))),
                             8);
}

// The 16-bit elements at index in the lanes of mask, zero in the others. Each is gathered as the
// high half of the 32 bits ending with it: the element before it is read too, and both tables
// have one (the texture's guard slot, the block's header before the shade table's first entry),
// so no read leaves memory that is readable.
TUNNEL_AVX512 inline __m512i gather16(const uint16_t* base, __m512i index, __mmask16 mask) {
    return _mm512_srli_epi32(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, index, base - 1, 2), 16);
}

// The opaque loop in 16 lanes.
TUNNEL_AVX512 inline void fillOpaque16(const OpaqueRun& run) {
    Lanes512 u = lanes512(run.u, run.du), v = lanes512(run.v, run.dv), shade = lanes512(run.shade, run.dshade);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 16) {
        const __mmask16 mask = lanesLeft512(left);
        const __m512i texel = gather16(run.texture, texelIndex512(u.value, v.value), mask);
        const __m512i entry = _mm512_or_si512(_mm512_slli_epi32(texel, 5), _mm512_srai_epi32(shade.value, fixedShift));
        _mm512_mask_cvtepi32_storeu_epi16(pixel, mask, gather16(run.gouraud, entry, mask));
        pixel += 16;
        advance(u);
        advance(v);
        advance(shade);
    }
}

// The additive loop in 16 lanes. The sum is addSaturatedRun's: each field moved to the top of its
// 16-bit lane, where the unsigned saturating add clamps it at all ones.
TUNNEL_AVX512_WORDS inline void fillAdditive16(const AdditiveRun& run) {
    Lanes512 u = lanes512(run.u, run.du), v = lanes512(run.v, run.dv);
    const __m512i level = _mm512_set1_epi32(additiveLevel);
    const __m256i redField = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i greenTop = _mm256_set1_epi16(static_cast<short>(0xFC00));
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 16) {
        const __mmask16 mask = lanesLeft512(left);
        const __m512i texel = gather16(run.texture, texelIndex512(u.value, v.value), mask);
        const __m512i entry = _mm512_or_si512(_mm512_slli_epi32(texel, 5), level);
        const __m256i c = _mm512_cvtepi32_epi16(gather16(run.gouraud, entry, mask));
        const __m256i d = _mm256_maskz_loadu_epi16(mask, pixel);
        const __m256i red =
            _mm256_and_si256(_mm256_adds_epu16(_mm256_and_si256(d, redField), _mm256_and_si256(c, redField)), redField);
        const __m256i green = _mm256_srli_epi16(
            _mm256_and_si256(_mm256_adds_epu16(_mm256_and_si256(_mm256_slli_epi16(d, 5), greenTop),
                                               _mm256_and_si256(_mm256_slli_epi16(c, 5), greenTop)),
                             greenTop),
            5);
        const __m256i blue =
            _mm256_srli_epi16(_mm256_adds_epu16(_mm256_slli_epi16(d, 11), _mm256_slli_epi16(c, 11)), 11);
        _mm256_mask_storeu_epi16(pixel, mask, _mm256_or_si256(_mm256_or_si256(red, green), blue));
        pixel += 16;
        advance(u);
        advance(v);
    }
}
