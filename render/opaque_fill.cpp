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

#include "render/lanes256.h"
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

TUNNEL_AVX2 void fillOpaqueAvx2(const OpaqueRun& run) { fillOpaque8(run); }
TUNNEL_AVX512 void fillOpaqueAvx512(const OpaqueRun& run) { fillOpaque16(run); }

}  // namespace

const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true, LoopSet::scalar},
    {"avx2", fillOpaqueAvx2, processorRuns(LoopSet::avx2), LoopSet::avx2},
    {"avx512", fillOpaqueAvx512, processorRuns(LoopSet::avx512), LoopSet::avx512},
    {"neon", fillOpaqueNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#else
const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount] = {
    {"scalar", fillOpaqueScalar, true, LoopSet::scalar},
    {"avx2", fillOpaqueScalar, false, LoopSet::avx2},
    {"avx512", fillOpaqueScalar, false, LoopSet::avx512},
    {"neon", fillOpaqueNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};
#endif
