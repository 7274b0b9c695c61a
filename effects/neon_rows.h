// The effects' row loops in NEON (64-bit ARM): the wave's heights, the copy of its texels and the
// name sprite's blend. Where the build has no NEON loops they are the plain loops' twins, never
// chosen.
#pragma once

#include <cstdint>

// The wave's row loop (see waveRowVariants), 4 cells at a time.
void waveRowNeon(const int32_t* current, int32_t* next, int32_t* readColumn, int32_t& lowest, int32_t& highest);
// The texel copy of one row (see copyRowVariants): 8 texels at a time through a table look-up of
// the 32 texels around their reads, wherever those reads lie that close together.
void copyRowNeon(const uint16_t* rowBank, const int32_t* heights, uint16_t* out, int64_t readableAfter);
// The name sprite's row loop (see spriteRowVariants), 8 pixels at a time.
void blendRowNeon(uint16_t* out, const uint8_t* source, int64_t count);
