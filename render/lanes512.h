// The 16-lane pixel loops, opaque and additive, and the pieces they share: inline, so that the
// fillers' tables and the row walk built for AVX-512 both take them in. x86 builds only, for
// functions compiled for AVX-512 with its word instructions. They gather only texels: the shade
// table's entries are computed by its rule (render/shade_rule.h), which costs a handful of
// operations where a second gather of 16 lanes costs as much as the first.
#pragma once

#include <cstdint>

#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "render/shade_rule.h"
#include "ground/avx512_intrinsics.h"
#include "ground/numeric.h"
#include "ground/rgb565.h"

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

// The texels at index in the lanes of mask, zero in the others. Each is gathered as the high half
// of the 32 bits ending with it: the texel before it is read too, and the texture has one (its
// guard slot), so no read leaves memory that is readable.
TUNNEL_AVX512 inline __m512i gather16(const uint16_t* base, __m512i index, __mmask16 mask) {
    return _mm512_srli_epi32(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, index, base - 1, 2), 16);
}

// The shade rule's scale (low 16 bits) and bias (high 16 bits) of every level: 32 entries in two
// vectors, for a two-vector permute indexed by level.
struct ShadeRule512 {
    __m512i low, high;
};

TUNNEL_AVX512 inline __m512i shadeRuleLevels512(int first) {
    auto at = [first](int i) { return shadeScale(first + i) | shadeBias(first + i) << 16; };
    return _mm512_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11),
                             at(12), at(13), at(14), at(15));
}

TUNNEL_AVX512 inline ShadeRule512 shadeRule512() { return {shadeRuleLevels512(0), shadeRuleLevels512(16)}; }

// The scale and bias of each lane's level: the low five bits of the lanes of level pick them.
TUNNEL_AVX512 inline __m512i shadeRuleOf(const ShadeRule512& rule, __m512i level) {
    return _mm512_permutex2var_epi32(rule.low, level, rule.high);
}

// A 5-bit channel moved down to the lane's low bits, with 1 in the lane's high half:
// (shifted & 31) | 1 << 16 in one ternary operation (a & b | c).
TUNNEL_AVX512 inline __m512i channelWithOne512(__m512i shifted) {
    return _mm512_ternarylogic_epi32(shifted, _mm512_set1_epi32(31), _mm512_set1_epi32(1 << 16), 0xEA);
}

// The shade table's entry for each lane's 15-bit texel, at the level whose scale and bias the lane
// of scaleBias holds: each channel x, with 1 in the lane's high half, multiplied and added
// pairwise against them gives x * scale + bias; shifted down it is the channel's new value, put
// in its place in the RGB565 pixel (green's lowest bit clear, as in the table).
TUNNEL_AVX512 inline __m512i shadeByRule512(__m512i texel, __m512i scaleBias) {
    const __m512i red = _mm512_madd_epi16(channelWithOne512(_mm512_srli_epi32(texel, redShift555)), scaleBias);
    const __m512i green = _mm512_madd_epi16(channelWithOne512(_mm512_srli_epi32(texel, greenShift555)), scaleBias);
    const __m512i blue = _mm512_madd_epi16(channelWithOne512(texel), scaleBias);
    const __m512i redPlaced = _mm512_and_si512(_mm512_slli_epi32(red, redShift565 - shadeRuleShift),
                                               _mm512_set1_epi32(redMask565));
    const __m512i greenPlaced = _mm512_and_si512(_mm512_srli_epi32(green, shadeRuleShift - greenShift565 - 1),
                                                 _mm512_set1_epi32(greenMask565 & ~(1 << greenShift565)));
    // a | b | c
    return _mm512_ternarylogic_epi32(redPlaced, greenPlaced, _mm512_srli_epi32(blue, shadeRuleShift), 0xFE);
}

// Up to 8 elements as gather16 gathers them, in the low 8 lanes (the others zero): a gather of
// 8 lanes costs about half one of 16, so a span's last 8 pixels or fewer take one.
TUNNEL_AVX512 inline __m512i gather16Low8(const uint16_t* base, __m512i index, __mmask16 mask) {
    const __m256i low = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), static_cast<__mmask8>(mask),
                                                     _mm512_castsi512_si256(index), base - 1, 2);
    return _mm512_zextsi256_si512(_mm256_srli_epi32(low, 16));
}

// The opaque pixels of the lanes of mask, from their texels and the lanes' shades.
TUNNEL_AVX512 inline void storeOpaque16(uint16_t* pixel, __mmask16 mask, __m512i texel, __m512i shade,
                                        const ShadeRule512& rule) {
    const __m512i scaleBias = shadeRuleOf(rule, _mm512_srai_epi32(shade, fixedShift));
    _mm512_mask_cvtepi32_storeu_epi16(pixel, mask, shadeByRule512(texel, scaleBias));
}

// The opaque loop in 16 lanes, its last 8 pixels or fewer gathered in 8.
TUNNEL_AVX512 inline void fillOpaque16(const OpaqueRun& run) {
    Lanes512 u = lanes512(run.u, run.du), v = lanes512(run.v, run.dv), shade = lanes512(run.shade, run.dshade);
    const ShadeRule512 rule = shadeRule512();
    uint16_t* pixel = run.pixel;
    int32_t left = run.count;
    for (; left > 8; left -= 16) {
        const __mmask16 mask = lanesLeft512(left);
        storeOpaque16(pixel, mask, gather16(run.texture, texelIndex512(u.value, v.value), mask), shade.value, rule);
        pixel += 16;
        advance(u);
        advance(v);
        advance(shade);
    }
    if (left > 0) {
        const __mmask16 mask = lanesLeft512(left);
        storeOpaque16(pixel, mask, gather16Low8(run.texture, texelIndex512(u.value, v.value), mask), shade.value,
                      rule);
    }
}

// The level-8 colours of the lanes of mask added to their pixels. The sum is addSaturatedRun's:
// each field moved to the top of its 16-bit lane, where the unsigned saturating add clamps it at
// all ones.
TUNNEL_AVX512 inline void storeAdditive16(uint16_t* pixel, __mmask16 mask, __m512i texel) {
    const __m512i scaleBias = _mm512_set1_epi32(shadeScale(additiveLevel) | shadeBias(additiveLevel) << 16);
    const __m256i redField = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i greenTop = _mm256_set1_epi16(static_cast<short>(0xFC00));
    const __m256i c = _mm512_cvtepi32_epi16(shadeByRule512(texel, scaleBias));
    const __m256i d = _mm256_maskz_loadu_epi16(mask, pixel);
    const __m256i red =
        _mm256_and_si256(_mm256_adds_epu16(_mm256_and_si256(d, redField), _mm256_and_si256(c, redField)), redField);
    const __m256i green = _mm256_srli_epi16(
        _mm256_and_si256(_mm256_adds_epu16(_mm256_and_si256(_mm256_slli_epi16(d, 5), greenTop),
                                           _mm256_and_si256(_mm256_slli_epi16(c, 5), greenTop)),
                         greenTop),
        5);
    const __m256i blue = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_slli_epi16(d, 11), _mm256_slli_epi16(c, 11)), 11);
    _mm256_mask_storeu_epi16(pixel, mask, _mm256_or_si256(_mm256_or_si256(red, green), blue));
}

// The additive loop in 16 lanes, its last 8 pixels or fewer gathered in 8.
TUNNEL_AVX512 inline void fillAdditive16(const AdditiveRun& run) {
    Lanes512 u = lanes512(run.u, run.du), v = lanes512(run.v, run.dv);
    uint16_t* pixel = run.pixel;
    int32_t left = run.count;
    for (; left > 8; left -= 16) {
        const __mmask16 mask = lanesLeft512(left);
        storeAdditive16(pixel, mask, gather16(run.texture, texelIndex512(u.value, v.value), mask));
        pixel += 16;
        advance(u);
        advance(v);
    }
    if (left > 0) {
        const __mmask16 mask = lanesLeft512(left);
        storeAdditive16(pixel, mask, gather16Low8(run.texture, texelIndex512(u.value, v.value), mask));
    }
}
