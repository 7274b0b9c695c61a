// The opaque filler's pixel loop: scalar everywhere, with texels gathered in 8 or 16 lanes where
// the processor has AVX2 or AVX-512, and in 8 lanes of NEON on 64-bit ARM; the run's loop set
// picks one.
#pragma once

#include <cstdint>

#include "ground/loop_variants.h"
#include "ground/numeric.h"

// One span's opaque pixels from its first drawn column: count pixels (count >= 1); texel and
// shade coordinates u, v, shade at the first, stepping by du, dv, dshade (32-bit wrapping steps).
struct OpaqueRun {
    uint16_t* pixel;
    int32_t count;
    int32_t u, v, shade;
    int32_t du, dv, dshade;
    const uint16_t* texture;   // texels read at texelIndex(u, v); the element before each one read
    const uint16_t* gouraud;   // the shade table, (texel << 5) | level, which the scalar loop
                               // reads; the wide loops compute its entries by the table's rule
};

using OpaqueFill = void (*)(const OpaqueRun& run);

void fillOpaqueScalar(const OpaqueRun& run);
// The NEON loop (render/neon_fill.cpp); the scalar one where the build has no NEON loops.
void fillOpaqueNeon(const OpaqueRun& run);

// Every loop built into this program and whether this processor can run it, for tests and benchmarks.
using OpaqueFillVariant = LoopVariant<OpaqueFill>;
constexpr int opaqueFillVariantCount = 4;
extern const OpaqueFillVariant opaqueFillVariants[opaqueFillVariantCount];
