// The opaque pixel loops. Each lane computes exactly what the scalar loop computes for its pixel:
// u, v and shade of pixel i are the first values plus i steps, in wrapping 32-bit arithmetic, so
// the lanes and the scalar loop read the same texels; the lanes compute the table entries the
// scalar loop reads.
#include "render/opaque_fill.h"

#include "render/shade_rule.h"
#include "render/span.h"
#include "ground/rgb565.h"

#if TUNNEL_X86_LOOPS
#include <immintrin.h>

#include "render/lanes512.h"
#endif

void fillOpaqueScalar(const OpaqueRun& run) {
    uint16_t* pixel = run.pixel;
    int32_t u = run.u, v = run.v, shade = run.shade;
    for (int32_t n = run.count; n > 0; --n) {
        const uint32_t texel = run.texture[texelIndex(u, v)];
        *pixel++ = run.gouraud[(texel << 5) | static_cast<uint32_t>(shade >> fixedShift)];
        u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(run.du));
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(run.dv));
        shade = static_cast<int32_t>(static_cast<uint32_t>(shade) + static_cast<uint32_t>(run.dshade));
    }
}

#if TUNNEL_X86_LOOPS

namespace {

// Texels are gathered as the high half of the 32 bits ending with them: the texel before each
// one is read too, and the texture has one (its guard slot), so no read leaves readable memory.

// A 5-bit channel moved down to the lane's low bits, with 1 in the lane's high half, multiplied
// and added pairwise against the lane's scale (low half) and bias (high half).
__attribute__((target("avx2"))) inline __m256i channelTimes256(__m256i shifted, __m256i scaleBias) {
    const __m256i withOne = _mm256_or_si256(_mm256_and_si256(shifted, _mm256_set1_epi32(31)), _mm256_set1_epi32(1 << 16));
    return _mm256_madd_epi16(withOne, scaleBias);
}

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

// The shade table's entry for each lane's 15-bit texel at its level (0..31), by the table's rule
// (render/shade_rule.h) instead of a second gather: the level's scale and bias worked out in the
// lane by the lines above, then each channel, with 1 in the lane's high half, multiplied and added
// pairwise against them. What a gather of 8 lanes costs, on processors without AVX-512, is
// several times this.
__attribute__((target("avx2"))) inline __m256i shadeByRule256(__m256i texel, __m256i level) {
    const __m256i split = _mm256_set1_epi32(shadeRuleSplit);
    const __m256i low = _mm256_cmpgt_epi32(split, level);
    const __m256i lowScale =
        _mm256_add_epi32(_mm256_set1_epi32(shadeScale(0)), _mm256_slli_epi32(level, lowScaleShift));
    const __m256i highScale = _mm256_sub_epi32(_mm256_set1_epi32(shadeScale(shadeRuleSplit) + shadeRuleSplit), level);
    const __m256i scale = _mm256_blendv_epi8(highScale, lowScale, low);
    const __m256i bias = _mm256_andnot_si256(low, _mm256_slli_epi32(_mm256_sub_epi32(level, split), highBiasShift));
    const __m256i scaleBias = _mm256_or_si256(scale, _mm256_slli_epi32(bias, 16));
    const __m256i red = channelTimes256(_mm256_srli_epi32(texel, redShift555), scaleBias);
    const __m256i green = channelTimes256(_mm256_srli_epi32(texel, greenShift555), scaleBias);
    const __m256i blue = channelTimes256(texel, scaleBias);
    const __m256i redPlaced = _mm256_and_si256(_mm256_slli_epi32(red, redShift565 - shadeRuleShift),
                                               _mm256_set1_epi32(redMask565));
    const __m256i greenPlaced = _mm256_and_si256(_mm256_srli_epi32(green, shadeRuleShift - greenShift565 - 1),
                                                 _mm256_set1_epi32(greenMask565 & ~(1 << greenShift565)));
    return _mm256_or_si256(_mm256_or_si256(redPlaced, greenPlaced), _mm256_srli_epi32(blue, shadeRuleShift));
}

}  // namespace

__attribute__((target("avx2"))) void fillOpaqueAvx2(const OpaqueRun& run) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(run.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(run.du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(run.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(run.dv)));
    __m256i shade =
        _mm256_add_epi32(_mm256_set1_epi32(run.shade), _mm256_mullo_epi32(lane, _mm256_set1_epi32(run.dshade)));
    const __m256i du = _mm256_slli_epi32(_mm256_set1_epi32(run.du), 3);
    const __m256i dv = _mm256_slli_epi32(_mm256_set1_epi32(run.dv), 3);
    const __m256i dshade = _mm256_slli_epi32(_mm256_set1_epi32(run.dshade), 3);
    const __m256i notRowByte = _mm256_set1_epi32(~0xFF00);
    const int* texture = reinterpret_cast<const int*>(run.texture - 1);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 8) {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        const __m256i index =
            _mm256_srai_epi32(_mm256_or_si256(_mm256_srai_epi32(v, 8), _mm256_and_si256(u, notRowByte)), 8);
        const __m256i texel =
            _mm256_srli_epi32(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texture, index, mask, 2), 16);
        const __m256i colour = shadeByRule256(texel, _mm256_srai_epi32(shade, fixedShift));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(colour, colour), 0x08);
        const __m128i pixels = _mm256_castsi256_si128(packed);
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

namespace {

TUNNEL_AVX512 void fillOpaqueAvx512(const OpaqueRun& run) { fillOpaque16(run); }

}  // namespace

const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true, LoopSet::scalar},
    {"avx2", fillOpaqueAvx2, processorRuns(LoopSet::avx2), LoopSet::avx2},
    {"avx512", fillOpaqueAvx512, processorRuns(LoopSet::avx512), LoopSet::avx512},
    {"neon", fillOpaqueNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#else
void fillOpaqueAvx2(const OpaqueRun& run) { fillOpaqueScalar(run); }

const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true, LoopSet::scalar},
    {"avx2", fillOpaqueScalar, false, LoopSet::avx2},
    {"avx512", fillOpaqueScalar, false, LoopSet::avx512},
    {"neon", fillOpaqueNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#endif
