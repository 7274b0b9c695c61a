// The effects' row loops in NEON: each lane does the plain loop's arithmetic for its cell or pixel,
// in wrapping integer lanes, so the results are the plain loops' to the bit.
#include "effects/neon_rows.h"

#include <algorithm>
#include <cstdint>

#include "effects/effects.h"
#include "ground/loop_variants.h"

#if TUNNEL_NEON_LOOPS
#include <arm_neon.h>

#include "ground/rgb565.h"

namespace {

constexpr int rowCells = 256;
constexpr int waveDamping = 5;       // damping by 1/32, as the wave
constexpr int waveDisplacement = 5;  // a height moves its read by h >> 5

}  // namespace

void waveRowNeon(const int32_t* current, int32_t* next, int32_t* readColumn, int32_t& lowest, int32_t& highest) {
    int32x4_t column = {0, 1, 2, 3};
    const int32x4_t four = vdupq_n_s32(4);
    int32x4_t low = vdupq_n_s32(0), high = vdupq_n_s32(0);
    for (int c = 0; c < rowCells; c += 4) {
        // The neighbours' sum wraps as the plain loop's unsigned sum does.
        const uint32x4_t sum = vaddq_u32(
            vaddq_u32(vreinterpretq_u32_s32(vld1q_s32(current + c - 1)), vreinterpretq_u32_s32(vld1q_s32(current + c + 1))),
            vaddq_u32(vreinterpretq_u32_s32(vld1q_s32(current + c - rowCells)),
                      vreinterpretq_u32_s32(vld1q_s32(current + c + rowCells))));
        const int32x4_t half = vshrq_n_s32(vreinterpretq_s32_u32(sum), 1);
        const int32x4_t h = vsubq_s32(half, vld1q_s32(next + c));
        const int32x4_t damped = vsubq_s32(h, vshrq_n_s32(h, waveDamping));
        vst1q_s32(next + c, damped);
        const int32x4_t read = vaddq_s32(column, vshrq_n_s32(damped, waveDisplacement));
        vst1q_s32(readColumn + c, read);
        low = vminq_s32(low, read);
        high = vmaxq_s32(high, read);
        column = vaddq_s32(column, four);
    }
    lowest = vminvq_s32(low);
    highest = vmaxvq_s32(high);
}

void copyRowNeon(const uint16_t* rowBank, const int32_t* heights, uint16_t* out, int64_t readableAfter) {
    constexpr int window = 32;   // texels one look-up reaches: 64 bytes in four vectors
    int32x4_t column = {0, 1, 2, 3};
    const int32x4_t eight = vdupq_n_s32(8);
    for (int c = 0; c < rowCells; c += 8) {
        const int32x4_t readLow = vaddq_s32(column, vshrq_n_s32(vld1q_s32(heights + c), waveDisplacement));
        const int32x4_t readHigh =
            vaddq_s32(vaddq_s32(column, vdupq_n_s32(4)), vshrq_n_s32(vld1q_s32(heights + c + 4), waveDisplacement));
        column = vaddq_s32(column, eight);
        const int32_t first = std::min(vminvq_s32(readLow), vminvq_s32(readHigh));
        const int32_t last = std::max(vmaxvq_s32(readLow), vmaxvq_s32(readHigh));
        // A read of a texel this group writes (the target slot read while it is made) takes the
        // plain loop, which sees each texel written before it.
        const uintptr_t readFrom = reinterpret_cast<uintptr_t>(rowBank + first);
        const uintptr_t readEnd = reinterpret_cast<uintptr_t>(rowBank + last + 1);
        const bool readsWritten = readFrom < reinterpret_cast<uintptr_t>(out + c + 8) &&
                                  reinterpret_cast<uintptr_t>(out + c) < readEnd;
        if (last - first < window && first + int64_t{window} <= readableAfter && !readsWritten) {
            // Each lane's two bytes picked from the window that starts at the lowest read.
            const uint8x16x4_t texels = vld1q_u8_x4(reinterpret_cast<const uint8_t*>(rowBank + first));
            const int32x4_t base = vdupq_n_s32(first);
            const uint16x8_t offset = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vsubq_s32(readLow, base))),
                                                   vmovn_u32(vreinterpretq_u32_s32(vsubq_s32(readHigh, base))));
            const uint16x8_t lowByte = vshlq_n_u16(offset, 1);
            const uint16x8_t bytes = vorrq_u16(lowByte, vshlq_n_u16(vaddq_u16(lowByte, vdupq_n_u16(1)), 8));
            vst1q_u16(out + c, vreinterpretq_u16_u8(vqtbl4q_u8(texels, vreinterpretq_u8_u16(bytes))));
        } else {
            for (int k = c; k < c + 8; ++k) out[k] = rowBank[k + (heights[k] >> waveDisplacement)];
        }
    }
}

void blendRowNeon(uint16_t* out, const uint8_t* source, int64_t count) {
    const int16x8_t blueField = vdupq_n_s16(blueMask565);
    const int16x8_t greenField = vdupq_n_s16(greenMask565);
    const int16x8_t redField = vdupq_n_s16(static_cast<int16_t>(redMask565));
    const int16x8_t channelTop = vdupq_n_s16(31);
    const int16x8_t greenTop = vdupq_n_s16(63);
    for (int64_t x = 0; x < count; x += 8) {
        const int64_t n = std::min<int64_t>(count - x, 8);
        // A short row's last pixels go through copies, so nothing past it is read or written.
        uint16_t pixels[8] = {};
        uint8_t amounts[8 * nameSpritePixelBytes] = {};
        const uint16_t* in = out + x;
        const uint8_t* from = source + x * nameSpritePixelBytes;
        if (n < 8) {
            for (int64_t i = 0; i < n; ++i) pixels[i] = in[i];
            for (int64_t i = 0; i < n * nameSpritePixelBytes; ++i) amounts[i] = from[i];
            in = pixels;
            from = amounts;
        }
        // Byte 0 of each pixel is unused; bytes 1, 2, 3 are the signed blue, green and red amounts.
        const uint8x8x4_t bytes = vld4_u8(from);
        const int16x8_t blue = vmovl_s8(vreinterpret_s8_u8(bytes.val[1]));
        const int16x8_t green = vmovl_s8(vreinterpret_s8_u8(bytes.val[2]));
        const int16x8_t red = vmovl_s8(vreinterpret_s8_u8(bytes.val[3]));
        // The plain loop works in 32 bits; only the low 16 reach the pixel, and each test reads a
        // field of those 16, so 16-bit wrapping lanes give the same pixels.
        int16x8_t p = vreinterpretq_s16_u16(vld1q_u16(in));
        uint16x8_t over = vcgtq_s16(vaddq_s16(vandq_s16(p, blueField), blue), channelTop);
        p = vbslq_s16(over, vorrq_s16(p, blueField), vaddq_s16(p, blue));
        const int16x8_t greenNow = vreinterpretq_s16_u16(
            vshrq_n_u16(vreinterpretq_u16_s16(vandq_s16(p, greenField)), greenShift565));
        over = vcgtq_s16(vaddq_s16(greenNow, green), greenTop);
        p = vbslq_s16(over, vorrq_s16(p, greenField), vaddq_s16(p, vshlq_n_s16(green, greenShift565)));
        const int16x8_t redNow = vreinterpretq_s16_u16(vshrq_n_u16(vreinterpretq_u16_s16(p), redShift565));
        over = vcgtq_s16(vaddq_s16(redNow, red), channelTop);
        p = vbslq_s16(over, vorrq_s16(p, redField), vaddq_s16(p, vshlq_n_s16(red, redShift565)));
        if (n == 8) {
            vst1q_u16(out + x, vreinterpretq_u16_s16(p));
        } else {
            vst1q_u16(pixels, vreinterpretq_u16_s16(p));
            for (int64_t i = 0; i < n; ++i) out[x + i] = pixels[i];
        }
    }
}

#else
// Never chosen: this build has no NEON loops. The tables name them all the same.
void waveRowNeon(const int32_t* current, int32_t* next, int32_t* readColumn, int32_t& lowest, int32_t& highest) {
    waveRowVariants[0].loop(current, next, readColumn, lowest, highest);
}
void copyRowNeon(const uint16_t* rowBank, const int32_t* heights, uint16_t* out, int64_t readableAfter) {
    copyRowVariants[0].loop(rowBank, heights, out, readableAfter);
}
void blendRowNeon(uint16_t* out, const uint8_t* source, int64_t count) { spriteRowVariants[0].loop(out, source, count); }
#endif
