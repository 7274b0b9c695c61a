// The additive pixel loops. Each lane computes what the scalar loop computes for its pixel: u and
// v of pixel i are the first values plus i steps in wrapping 32-bit arithmetic, so the lanes read
// the same texels and table entries, and pixels of one span never overlap.
#include "render/additive_fill.h"

#include <algorithm>

#include "render/span.h"

#if TUNNEL_X86_LOOPS
#include <immintrin.h>

#include "render/lanes256.h"
#include "render/lanes512.h"
#endif

void fillAdditiveScalar(const AdditiveRun& run) {
    // The level-8 colours of a run of pixels are fetched first, then added to the target
    // together. Texel 0 needs no test: black at level 8 is 0, which adds nothing.
    uint16_t colours[additiveBatchPixels];
    uint16_t* pixel = run.pixel;
    int32_t u = run.u, v = run.v;
    for (int32_t left = run.count; left > 0;) {
        const int32_t n = std::min(left, additiveBatchPixels);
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

namespace {

TUNNEL_AVX2 void fillAdditiveAvx2(const AdditiveRun& run) { fillAdditive8(run); }
TUNNEL_AVX512 void fillAdditiveAvx512(const AdditiveRun& run) { fillAdditive16(run); }

}  // namespace

const AdditiveFillVariant additiveFillVariants[additiveFillVariantCount] = {
    {"scalar", fillAdditiveScalar, true, LoopSet::scalar},
    {"avx2", fillAdditiveAvx2, processorRuns(LoopSet::avx2), LoopSet::avx2},
    {"avx512", fillAdditiveAvx512, processorRuns(LoopSet::avx512), LoopSet::avx512},
    {"neon", fillAdditiveNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#else
const AdditiveFillVariant additiveFillVariants[additiveFillVariantCount] = {
    {"scalar", fillAdditiveScalar, true, LoopSet::scalar},
    {"avx2", fillAdditiveScalar, false, LoopSet::avx2},
    {"avx512", fillAdditiveScalar, false, LoopSet::avx512},
    {"neon", fillAdditiveNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#endif
