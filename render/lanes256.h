// The 8-lane pixel loops, opaque and additive, for processors with AVX2: inline, so that the
// fillers' tables and the row walk built for AVX2 both take them in. x86 builds only, for
// functions compiled for AVX2 (TUNNEL_AVX2). Like the 16-lane loops they gather only texels and
// compute the shade table's entries by its rule (render/shade_rule.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "render/shade_rule.h"
#include "render/span.h"
#include "ground/loop_variants.h"
#include "ground/numeric.h"
#include "ground/rgb565.h"

// The rule's scale and bias as the lanes work them out: two straight lines of the level that meet
// at level 16, below it scale shadeScale(0) + 4k and no bias, from it on scale shadeScale(16) minus
// the levels above 16 and bias 32 for each of them. Checked against the rule at every level.
constexpr int shadeRuleSplit = 16;
constexpr int lowScaleShift = 2;    // 4 more scale a level below the split
constexpr int highBiasShift = 5;    // 32 more bias a level from the split on

constexpr bool shadeLinesFollowRule() {
    for (int k = 0; k < 32; ++k) {
        const bool low = k < shadeRuleSplit;
        const int scale = low ? shadeScale(0) + (k << lowScaleShift) : shadeScale(shadeRuleSplit) - (k - shadeRuleSplit);
        const int bias = low ? 0 : (k - shadeRuleSplit) << highBiasShift;
        if (scale != shadeScale(k) || bias != shadeBias(k)) return false;
    }
    return true;
}
static_assert(shadeLinesFollowRule());

// A 5-bit channel moved down to the lane's low bits, with 1 in the lane's high half, multiplied
// and added pairwise against the lane's scale (low half) and bias (high half).
TUNNEL_AVX2 inline __m256i channelTimes256(__m256i shifted, __m256i scaleBias) {
    const __m256i withOne = _mm256_or_si256(_mm256_and_si256(shifted, _mm256_set1_epi32(31)), _mm256_set1_epi32(1 << 16));
    return _mm256_madd_epi16(withOne, scaleBias);
}

// The shade table's entry for each lane's 15-bit texel at the scale and bias its lane of
// scaleBias holds: each channel times the scale plus the bias, shifted down, in its place in the
// RGB565 pixel (green's lowest bit clear, as in the table).
TUNNEL_AVX2 inline __m256i shadeByScaleBias256(__m256i texel, __m256i scaleBias) {
    const __m256i red = channelTimes256(_mm256_srli_epi32(texel, redShift555), scaleBias);
    const __m256i green = channelTimes256(_mm256_srli_epi32(texel, greenShift555), scaleBias);
    const __m256i blue = channelTimes256(texel, scaleBias);
    const __m256i redPlaced = _mm256_and_si256(_mm256_slli_epi32(red, redShift565 - shadeRuleShift),
                                               _mm256_set1_epi32(redMask565));
    const __m256i greenPlaced = _mm256_and_si256(_mm256_srli_epi32(green, shadeRuleShift - greenShift565 - 1),
                                                 _mm256_set1_epi32(greenMask565 & ~(1 << greenShift565)));
    return _mm256_or_si256(_mm256_or_si256(redPlaced, greenPlaced), _mm256_srli_epi32(blue, shadeRuleShift));
}

// The entry at each lane's level (0..31), its scale and bias worked out by the lines above
// instead of a second gather: what a gather of 8 lanes costs, without AVX-512, is several times
// this.
TUNNEL_AVX2 inline __m256i shadeByRule256(__m256i texel, __m256i level) {
    const __m256i split = _mm256_set1_epi32(shadeRuleSplit);
    const __m256i low = _mm256_cmpgt_epi32(split, level);
    const __m256i lowScale =
        _mm256_add_epi32(_mm256_set1_epi32(shadeScale(0)), _mm256_slli_epi32(level, lowScaleShift));
    const __m256i highScale = _mm256_sub_epi32(_mm256_set1_epi32(shadeScale(shadeRuleSplit) + shadeRuleSplit), level);
    const __m256i scale = _mm256_blendv_epi8(highScale, lowScale, low);
    const __m256i bias = _mm256_andnot_si256(low, _mm256_slli_epi32(_mm256_sub_epi32(level, split), highBiasShift));
    return shadeByScaleBias256(texel, _mm256_or_si256(scale, _mm256_slli_epi32(bias, 16)));
}

// Lane i holds first + i steps in wrapping 32-bit arithmetic, as the scalar loop's pixel i does.
TUNNEL_AVX2 inline __m256i lanes256(int32_t first, int32_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(first),
                            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
}

// The texels at texelIndex(u, v) of the lanes below left, zero in the others. Each is gathered as
// the high half of the 32 bits ending with it: the texel before it is read too, and the texture
// has one (its guard slot), so no read leaves memory that is readable.
TUNNEL_AVX2 inline __m256i gather8(const uint16_t* texture, __m256i u, __m256i v, int32_t left) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i index =
        _mm256_srai_epi32(_mm256_or_si256(_mm256_srai_epi32(v, 8), _mm256_and_si256(u, _mm256_set1_epi32(~0xFF00))), 8);
    const int* base = reinterpret_cast<const int*>(texture - 1);
    return _mm256_srli_epi32(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, mask, 2), 16);
}

// The eight 16-bit pixels of eight 32-bit lanes, in order.
TUNNEL_AVX2 inline __m128i packPixels8(__m256i colour) {
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(colour, colour), 0x08));
}

// The opaque loop in 8 lanes; the last group's pixels below 8 are copied out one by one.
TUNNEL_AVX2 inline void fillOpaque8(const OpaqueRun& run) {
    __m256i u = lanes256(run.u, run.du), v = lanes256(run.v, run.dv), shade = lanes256(run.shade, run.dshade);
    const __m256i du = _mm256_slli_epi32(_mm256_set1_epi32(run.du), 3);
    const __m256i dv = _mm256_slli_epi32(_mm256_set1_epi32(run.dv), 3);
    const __m256i dshade = _mm256_slli_epi32(_mm256_set1_epi32(run.dshade), 3);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 8) {
        const __m256i texel = gather8(run.texture, u, v, left);
        const __m128i pixels = packPixels8(shadeByRule256(texel, _mm256_srai_epi32(shade, fixedShift)));
        if (left >= 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), pixels);
        } else {
            alignas(16) uint16_t last[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), pixels);
            for (int32_t i = 0; i < left; ++i) pixel[i] = last[i];
        }
        pixel += 8;
        u = _mm256_add_epi32(u, du);
        v = _mm256_add_epi32(v, dv);
        shade = _mm256_add_epi32(shade, dshade);
    }
}

// The additive loop in 8 lanes: the level-8 colours added to the pixels by addSaturated8; the
// last group's pixels below 8 are copied in and out one by one.
TUNNEL_AVX2 inline void fillAdditive8(const AdditiveRun& run) {
    __m256i u = lanes256(run.u, run.du), v = lanes256(run.v, run.dv);
    const __m256i du = _mm256_slli_epi32(_mm256_set1_epi32(run.du), 3);
    const __m256i dv = _mm256_slli_epi32(_mm256_set1_epi32(run.dv), 3);
    const __m256i scaleBias = _mm256_set1_epi32(shadeScale(additiveLevel) | shadeBias(additiveLevel) << 16);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 8) {
        const __m128i colours = packPixels8(shadeByScaleBias256(gather8(run.texture, u, v, left), scaleBias));
        if (left >= 8) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), addSaturated8(d, colours));
        } else {
            alignas(16) uint16_t last[8] = {};
            for (int32_t i = 0; i < left; ++i) last[i] = pixel[i];
            const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
            _mm_store_si128(reinterpret_cast<__m128i*>(last), addSaturated8(d, colours));
            for (int32_t i = 0; i < left; ++i) pixel[i] = last[i];
        }
        pixel += 8;
        u = _mm256_add_epi32(u, du);
        v = _mm256_add_epi32(v, dv);
    }
}
