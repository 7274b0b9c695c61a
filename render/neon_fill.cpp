// The opaque and additive pixel loops in NEON's 8 lanes of 16 bits (64-bit ARM). NEON has no
// gather: the lanes' texel indices are worked out together and the texels loaded one by one, and
// the shade table's entries are computed by its rule (render/shade_rule.h) instead of read, so
// the 2 MiB table stays out of the cache. Each lane computes what the scalar loop computes for
// its pixel: u, v and shade of pixel i are the first values plus i steps in wrapping 32-bit
// arithmetic.
#include "render/additive_fill.h"
#include "render/opaque_fill.h"

#if TUNNEL_NEON_LOOPS
#include <arm_neon.h>

#include "render/shade_rule.h"
#include "ground/numeric.h"
#include "ground/rgb565.h"

namespace {

constexpr int32_t lanes = 8;

// One coordinate of 8 pixels in two vectors of 4, moved on by 8 steps at a time.
struct Lanes8 {
    int32x4_t low, high, step;

    Lanes8(int32_t first, int32_t each) {
        const int32x4_t numbers = {0, 1, 2, 3};
        const uint32_t steps4 = static_cast<uint32_t>(each) * 4u;
        low = vmlaq_n_s32(vdupq_n_s32(first), numbers, each);
        high = vaddq_s32(low, vdupq_n_s32(static_cast<int32_t>(steps4)));
        step = vdupq_n_s32(static_cast<int32_t>(steps4 * 2u));
    }
    void advance() {
        low = vaddq_s32(low, step);
        high = vaddq_s32(high, step);
    }
};

// The texels of the first n pixels (all 8 when n is 8 or more), zero in the lanes past them: the
// indices are worked out in the lanes, the loads are the scalar loop's.
inline uint16x8_t loadTexels(const uint16_t* texture, const Lanes8& u, const Lanes8& v, int32_t n) {
    const int32x4_t notRowByte = vdupq_n_s32(~0xFF00);
    int32_t index[lanes];
    vst1q_s32(index, vshrq_n_s32(vorrq_s32(vshrq_n_s32(v.low, 8), vandq_s32(u.low, notRowByte)), 8));
    vst1q_s32(index + 4, vshrq_n_s32(vorrq_s32(vshrq_n_s32(v.high, 8), vandq_s32(u.high, notRowByte)), 8));
    uint16_t texel[lanes] = {};
    const int32_t loaded = n < lanes ? n : lanes;
    for (int32_t i = 0; i < loaded; ++i) texel[i] = texture[index[i]];
    return vld1q_u16(texel);
}

// The shade table's entry for each lane's 15-bit texel at its level (0..31): each channel x
// becomes (x * scale + bias) >> 7, whose sums fit 16 bits. Scale and bias follow two straight
// lines of the level meeting at 16, as the rule's definition reads.
inline uint16x8_t shadeByRule(uint16x8_t texel, uint16x8_t level) {
    const uint16x8_t low = vcltq_u16(level, vdupq_n_u16(16));
    const uint16x8_t scale = vbslq_u16(low, vaddq_u16(vdupq_n_u16(static_cast<uint16_t>(shadeScale(0))), vshlq_n_u16(level, 2)),
                                       vsubq_u16(vdupq_n_u16(static_cast<uint16_t>(shadeScale(16) + 16)), level));
    const uint16x8_t bias = vbicq_u16(vshlq_n_u16(vsubq_u16(level, vdupq_n_u16(16)), 5), low);
    const uint16x8_t five = vdupq_n_u16(31);
    const uint16x8_t red = vmlaq_u16(bias, vandq_u16(vshrq_n_u16(texel, redShift555), five), scale);
    const uint16x8_t green = vmlaq_u16(bias, vandq_u16(vshrq_n_u16(texel, greenShift555), five), scale);
    const uint16x8_t blue = vmlaq_u16(bias, vandq_u16(texel, five), scale);
    const uint16x8_t redPlaced = vshlq_n_u16(vshrq_n_u16(red, shadeRuleShift), redShift565);
    const uint16x8_t greenPlaced = vandq_u16(vshrq_n_u16(green, shadeRuleShift - greenShift565 - 1),
                                             vdupq_n_u16(greenMask565 & ~(1 << greenShift565)));
    return vorrq_u16(vorrq_u16(redPlaced, greenPlaced), vshrq_n_u16(blue, shadeRuleShift));
}

static_assert(shadeScale(0) + 4 * 15 == shadeScale(15) && shadeScale(16) + 16 - 31 == shadeScale(31) &&
              shadeBias(31) == (31 - 16) << 5 && shadeBias(15) == 0);

// Each field of d plus c, saturating: each field moved to the top of its lane, where the
// unsigned saturating add clamps it at all ones.
inline uint16x8_t addSaturated8(uint16x8_t d, uint16x8_t c) {
    const uint16x8_t redField = vdupq_n_u16(redMask565);
    const uint16x8_t greenTop = vdupq_n_u16(0xFC00);
    const uint16x8_t red = vandq_u16(vqaddq_u16(vandq_u16(d, redField), vandq_u16(c, redField)), redField);
    const uint16x8_t green = vshrq_n_u16(vandq_u16(vqaddq_u16(vandq_u16(vshlq_n_u16(d, 5), greenTop),
                                                              vandq_u16(vshlq_n_u16(c, 5), greenTop)), greenTop), 5);
    const uint16x8_t blue = vshrq_n_u16(vqaddq_u16(vshlq_n_u16(d, 11), vshlq_n_u16(c, 11)), 11);
    return vorrq_u16(vorrq_u16(red, green), blue);
}

// The first n pixels of the lanes stored; a full vector at once.
inline void storePixels(uint16_t* pixel, uint16x8_t values, int32_t n) {
    if (n >= lanes) {
        vst1q_u16(pixel, values);
        return;
    }
    uint16_t last[lanes];
    vst1q_u16(last, values);
    for (int32_t i = 0; i < n; ++i) pixel[i] = last[i];
}

// The first n pixels of the target (the lanes past them zero).
inline uint16x8_t loadPixels(const uint16_t* pixel, int32_t n) {
    if (n >= lanes) return vld1q_u16(pixel);
    uint16_t first[lanes] = {};
    for (int32_t i = 0; i < n; ++i) first[i] = pixel[i];
    return vld1q_u16(first);
}

}  // namespace

void fillOpaqueNeon(const OpaqueRun& run) {
    Lanes8 u(run.u, run.du), v(run.v, run.dv), shade(run.shade, run.dshade);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= lanes) {
        const uint16x8_t texel = loadTexels(run.texture, u, v, left);
        const uint16x8_t level = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vshrq_n_s32(shade.low, fixedShift))),
                                              vmovn_u32(vreinterpretq_u32_s32(vshrq_n_s32(shade.high, fixedShift))));
        storePixels(pixel, shadeByRule(texel, level), left);
        pixel += lanes;
        u.advance();
        v.advance();
        shade.advance();
    }
}

void fillAdditiveNeon(const AdditiveRun& run) {
    Lanes8 u(run.u, run.du), v(run.v, run.dv);
    const uint16x8_t level = vdupq_n_u16(additiveLevel);
    uint16_t* pixel = run.pixel;
    for (int32_t left = run.count; left > 0; left -= lanes) {
        const uint16x8_t colour = shadeByRule(loadTexels(run.texture, u, v, left), level);
        storePixels(pixel, addSaturated8(loadPixels(pixel, left), colour), left);
        pixel += lanes;
        u.advance();
        v.advance();
    }
}

#else
// Never chosen: this build has no NEON loops.
void fillOpaqueNeon(const OpaqueRun& run) { fillOpaqueScalar(run); }
void fillAdditiveNeon(const AdditiveRun& run) { fillAdditiveScalar(run); }
#endif
