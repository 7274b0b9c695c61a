// The opaque pixel loops. Each lane computes exactly what the scalar loop computes for its pixel:
// u, v and shade of pixel i are the first values plus i steps, in wrapping 32-bit arithmetic, so
// the lanes and the scalar loop read the same texels and the same table entries.
#include "render/opaque_fill.h"

#include "render/span.h"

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

// 16-bit elements are gathered as the high half of the 32 bits ending with them: the element
// before each one is read too, and both tables have one (the texture's guard slot, the block's
// header before the table's first entry), so no read leaves memory that is readable.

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
    const int* gouraud = reinterpret_cast<const int*>(run.gouraud - 1);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= 8) {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
        const __m256i index =
            _mm256_srai_epi32(_mm256_or_si256(_mm256_srai_epi32(v, 8), _mm256_and_si256(u, notRowByte)), 8);
        const __m256i texel =
            _mm256_srli_epi32(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texture, index, mask, 2), 16);
        const __m256i entry = _mm256_or_si256(_mm256_slli_epi32(texel, 5), _mm256_srai_epi32(shade, fixedShift));
        const __m256i colour =
            _mm256_srli_epi32(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), gouraud, entry, mask, 2), 16);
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

TUNNEL_AVX512 void fillOpaqueAvx512(const OpaqueRun& run) { fillOpaque16(run); }

}  // namespace

const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true},
    {"avx2", fillOpaqueAvx2, processorHasAvx2()},
    {"avx512", fillOpaqueAvx512, processorHasAvx512()},
};
#else
const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true},
    {"avx2", fillOpaqueScalar, false},
    {"avx512", fillOpaqueScalar, false},
};
#endif

const OpaqueFill fillOpaque = widestUsable(opaqueFillVariants);
