// Span fillers: one row of a triangle, textured, shaded through the gouraud table or added.
#pragma once

#include <algorithm>
#include <cstdint>

#include "shell/numeric.h"

// What one triangle's spans read: its texture, the shade table and the target's row length.
struct SpanSource {
    const uint16_t* texture;   // 256x256 texels; reads reach one slot before it at most
    const uint16_t* gouraud;   // (colour << 5) | level
    int32_t pitch;             // pixels per row, also the right clip bound
};

// The value of one edge on the current row, all 16.16.
struct SpanEnd {
    int32_t x, u, v, shade;
};

enum class SpanFiller { opaque, additive };

constexpr int additiveLevel = 8;
constexpr uint16_t texelColourMask = 0x7FFF;   // texels are 15-bit; bit 15 never indexes the table

// Texel of (u, v): the integer part of u is the row, that of v the column. Formed on the running
// coordinates without a multiply; for integer parts 0..255 it is (u >> 16) * 256 + (v >> 16).
inline int32_t texelIndex(int32_t u, int32_t v) {
    return ((v >> 8) | (u & ~0xFF00)) >> 8;
}

// Adds c to d field by field, each field saturating at its maximum (blue, then green, then red).
inline uint16_t addSaturated(uint32_t d, uint32_t c) {
    d = (d & 31) + (c & 31) > 31 ? d | 31u : d + (c & 31);
    d = ((d >> 5) & 63) + ((c >> 5) & 63) > 63 ? d | (63u << 5) : d + (c & (63u << 5));
    d = (d >> 11) + (c >> 11) > 31 ? d | (31u << 11) : d + (c & (31u << 11));
    return static_cast<uint16_t>(d);
}

// Fills one row from the left edge value to the right one: columns floor(left x) up to
// floor(right x) - 1, clipped to 0..pitch-1. Steps are taken over the unclipped width.
template <SpanFiller filler>
inline void fillSpan(const SpanSource& source, uint16_t* row, SpanEnd left, SpanEnd right) {
    int32_t xl = left.x >> fixedShift;
    const int32_t xr = right.x >> fixedShift;
    const int32_t width = xr - xl;
    if (width <= 0) return;
    const int32_t dv = (right.v - left.v) / width;
    const int32_t du = (right.u - left.u) / width;
    const int32_t dshade = filler == SpanFiller::opaque ? (right.shade - left.shade) / width : 0;
    if (xr < 0) return;
    int32_t u = left.u, v = left.v, shade = left.shade;
    if (xl < 0) {
        u -= xl * du;
        v -= xl * dv;
        shade -= xl * dshade;
        xl = 0;
    }
    if (xl > source.pitch) return;
    int32_t count = std::min(xr, source.pitch) - xl;

    const uint16_t* texture = source.texture;
    const uint16_t* gouraud = source.gouraud;
    uint16_t* pixel = row + xl;
    auto plot = [&]() {
        const uint32_t texel = texture[texelIndex(u, v)] & texelColourMask;
        if constexpr (filler == SpanFiller::opaque) {
            *pixel = gouraud[(texel << 5) | static_cast<uint32_t>(shade >> fixedShift)];
            shade += dshade;
        } else {
            if (texel != 0) *pixel = addSaturated(*pixel, gouraud[(texel << 5) | additiveLevel]);
        }
        ++pixel;
        u += du;
        v += dv;
    };
    if (count & 1) plot();
    for (count >>= 1; count > 0; --count) {
        plot();
        plot();
    }
}
