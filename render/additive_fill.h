// The additive filler's pixel loop: scalar everywhere, with gathers and saturating adds in 8 or 16
// lanes where the processor has AVX2 or AVX-512 (with its byte and word instructions), and
// saturating adds in 8 lanes of NEON on 64-bit ARM; the run's loop set picks one.
#pragma once

#include <cstdint>

#include "ground/loop_variants.h"

// One span's additive pixels from its first drawn column: count pixels (count >= 1), texel
// coordinates u, v at the first, stepping by du, dv (32-bit wrapping steps). Each pixel gets the
// level-8 colour of its texel added, each field saturating.
// The shade level whose colours are added.
constexpr int additiveLevel = 8;

struct AdditiveRun {
    uint16_t* pixel;
    int32_t count;
    int32_t u, v;
    int32_t du, dv;
    const uint16_t* texture;   // texels read at texelIndex(u, v); the element before each one read
    const uint16_t* gouraud;   // the shade table, (texel << 5) | level; the 16-lane loop computes
                               // its entries by the table's rule instead
};

using AdditiveFill = void (*)(const AdditiveRun& run);

void fillAdditiveScalar(const AdditiveRun& run);
// The NEON loop (render/neon_fill.cpp); the scalar one where the build has no NEON loops.
void fillAdditiveNeon(const AdditiveRun& run);

// Every loop built into this program and whether this processor can run it.
using AdditiveFillVariant = LoopVariant<AdditiveFill>;
constexpr int additiveFillVariantCount = 4;
extern const AdditiveFillVariant additiveFillVariants[additiveFillVariantCount];
