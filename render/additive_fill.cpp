// The additive pixel loops. Each lane computes what the scalar loop computes for its pixel: u and
// v of pixel i are the first values plus i steps in wrapping 32-bit arithmetic, so the lanes read
// the same texels and table entries, and pixels of one span never overlap.
#include "render/additive_fill.h"

#include <algorithm>

#include "render/span.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TUNNEL_X86_LOOPS 1
#include <immintrin.h>

#include "render/lanes512.h"
#else
#define TUNNEL_X86_LOOPS 0
#endif

void fillAdditiveScalar(const AdditiveRun& run) {
    // The level-8 colours of a run of pixels are fetched first, then added to the target
    // together. Texel 0 needs no test: black at level 8 is 0, which adds nothing.
    uint16_t colours[additiveRun];
    uint16_t* pixel = run.pixel;
    int32_t u = run.u, v = run.v;
    for (int32_t left = run.count; left > 0;) {
        const int32_t n = std::min(left, additiveRun);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t texel = run.texture[texelIndex(u, v)];
            colours[i] = run.gouraud[(texel << 5) | additiveLevel];
            u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(run.du));
            v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(run.dv));
        }
        addSaturatedRun(pixel, colours, n);
        pixel += n;
        left -= n;
    }
}

#if TUNNEL_X86_LOOPS
// GCC 12's AVX-512 headers trip its own uninitialised-value warnings on the shifts.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// The sum is addSaturatedRun's in 16 lanes: each field moved to the top of its lane, where the
// unsigned saturating add clamps it at all ones.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void fillAdditiveAvx512(const AdditiveRun& run) {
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

bool processorHasAvx512Words() {
    return processorHasAvx512() && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

}  // namespace

const AdditiveFillVariant additiveFillVariants[additiveFillVariantCount] = {
    {"scalar", fillAdditiveScalar, true},
    {"avx512", fillAdditiveAvx512, processorHasAvx512Words()},
};
#else
const AdditiveFillVariant additiveFillVariants[additiveFillVariantCount] = {
    {"scalar", fillAdditiveScalar, true},
    {"avx512", fillAdditiveScalar, false},
};
#endif

const AdditiveFill fillAdditive = widestUsable(additiveFillVariants);
