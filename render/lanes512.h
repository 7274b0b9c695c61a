// The pieces of the 16-lane pixel loops that the opaque and additive fillers share; x86 builds
// only, for functions compiled for AVX-512.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define TUNNEL_AVX512 __attribute__((target("avx512f")))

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
