// Name sprite: five 160x100 frames wandering over the scene with a saturating additive blend.
#include <algorithm>
#include <cstdint>

#include "effects/effects.h"
#include "effects/neon_rows.h"
#include "scene/scene.h"
#include "ground/numeric.h"
#include "ground/rgb565.h"
#include "ground/screen.h"

#if TUNNEL_X86_LOOPS
#include "ground/avx512_intrinsics.h"
#endif

namespace {

constexpr int spriteWidth = nameSpriteWidth;
constexpr int spriteHeight = nameSpriteHeight;
constexpr int spritePixelBytes = nameSpritePixelBytes;
constexpr int spriteRowBytes = spriteWidth * spritePixelBytes;
constexpr int spriteFrameBytes = static_cast<int>(nameSpriteFrameBytes);
constexpr int spriteLastFrame = nameSpriteFrames - 1;
constexpr float spriteFrameTicks = 200.0f;
constexpr int driftingObject = 19;

// Adds signed amounts to the three fields of one pixel, each test seeing the value the one
// before left. A field that would pass its top is set to all ones alone; a negative amount that
// takes a field below 0 borrows from the field above, as a whole-pixel addition does.
inline uint16_t blendPixel(uint16_t pixel, int32_t blue, int32_t green, int32_t red) {
    int32_t p = pixel;
    p = (p & blueMask565) + blue > 31 ? (p | blueMask565) : p + blue;
    p = ((p & greenMask565) >> greenShift565) + green > 63 ? (p | greenMask565) : p + green * (1 << greenShift565);
    p = ((p >> redShift565) & 0x1F) + red > 31 ? (p | redMask565) : p + red * (1 << redShift565);
    return static_cast<uint16_t>(p);
}

// Blends one clipped row: count screen pixels with the sprite pixels that lie over them.
void blendRowScalar(uint16_t* __restrict out, const uint8_t* __restrict source, int64_t count) {
    for (int64_t x = 0; x < count; ++x) {
        // Byte 0 is unused; bytes 1, 2, 3 are the signed blue, green and red amounts.
        const uint8_t* amounts = source + x * spritePixelBytes;
        out[x] = blendPixel(out[x], static_cast<int8_t>(amounts[1]), static_cast<int8_t>(amounts[2]),
                            static_cast<int8_t>(amounts[3]));
    }
}

#if TUNNEL_X86_LOOPS
// Sixteen pixels at once, each in a 32-bit lane beside its amounts, through blendPixel's three
// tests in turn; a lane's arithmetic is the scalar loop's, down to the borrows below zero, and
// its low 16 bits are the pixel.
TUNNEL_AVX512 void blendRowAvx512(uint16_t* out, const uint8_t* source, int64_t count) {
    const __m512i blueField = _mm512_set1_epi32(blueMask565);
    const __m512i greenField = _mm512_set1_epi32(greenMask565);
    const __m512i redField = _mm512_set1_epi32(redMask565);
    const __m512i channelTop = _mm512_set1_epi32(31);
    const __m512i greenTop = _mm512_set1_epi32(63);
    for (int64_t x = 0; x < count; x += 16) {
        const int64_t left = count - x;
        const __mmask16 mask = left >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << left) - 1);
        // Each amount sign-extended from its byte: blue is byte 1, green byte 2, red byte 3.
        const __m512i amounts = _mm512_maskz_loadu_epi32(mask, source + x * spritePixelBytes);
        const __m512i blue = _mm512_srai_epi32(_mm512_slli_epi32(amounts, 16), 24);
        const __m512i green = _mm512_srai_epi32(_mm512_slli_epi32(amounts, 8), 24);
        const __m512i red = _mm512_srai_epi32(amounts, 24);
        __m512i p = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(mask, out + x));

        __mmask16 over = _mm512_cmpgt_epi32_mask(_mm512_add_epi32(_mm512_and_si512(p, blueField), blue), channelTop);
        p = _mm512_mask_or_epi32(_mm512_add_epi32(p, blue), over, p, blueField);
        const __m512i greenNow = _mm512_srli_epi32(_mm512_and_si512(p, greenField), greenShift565);
        over = _mm512_cmpgt_epi32_mask(_mm512_add_epi32(greenNow, green), greenTop);
        p = _mm512_mask_or_epi32(_mm512_add_epi32(p, _mm512_slli_epi32(green, greenShift565)), over, p, greenField);
        const __m512i redNow = _mm512_and_si512(_mm512_srai_epi32(p, redShift565), channelTop);
        over = _mm512_cmpgt_epi32_mask(_mm512_add_epi32(redNow, red), channelTop);
        p = _mm512_mask_or_epi32(_mm512_add_epi32(p, _mm512_slli_epi32(red, redShift565)), over, p, redField);

        _mm512_mask_cvtepi32_storeu_epi16(out + x, mask, p);
    }
}

// Eight pixels at once in 32-bit lanes as above, without AVX-512's masks: each test's lanes pick
// the field set full or the sum; the last pixels below eight go through the scalar loop.
TUNNEL_AVX2 void blendRowAvx2(uint16_t* out, const uint8_t* source, int64_t count) {
    const __m256i blueField = _mm256_set1_epi32(blueMask565);
    const __m256i greenField = _mm256_set1_epi32(greenMask565);
    const __m256i redField = _mm256_set1_epi32(redMask565);
    const __m256i channelTop = _mm256_set1_epi32(31);
    const __m256i greenTop = _mm256_set1_epi32(63);
    int64_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i amounts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x * spritePixelBytes));
        const __m256i blue = _mm256_srai_epi32(_mm256_slli_epi32(amounts, 16), 24);
        const __m256i green = _mm256_srai_epi32(_mm256_slli_epi32(amounts, 8), 24);
        const __m256i red = _mm256_srai_epi32(amounts, 24);
        __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x)));

        __m256i over = _mm256_cmpgt_epi32(_mm256_add_epi32(_mm256_and_si256(p, blueField), blue), channelTop);
        p = _mm256_blendv_epi8(_mm256_add_epi32(p, blue), _mm256_or_si256(p, blueField), over);
        const __m256i greenNow = _mm256_srli_epi32(_mm256_and_si256(p, greenField), greenShift565);
        over = _mm256_cmpgt_epi32(_mm256_add_epi32(greenNow, green), greenTop);
        p = _mm256_blendv_epi8(_mm256_add_epi32(p, _mm256_slli_epi32(green, greenShift565)),
                               _mm256_or_si256(p, greenField), over);
        const __m256i redNow = _mm256_and_si256(_mm256_srai_epi32(p, redShift565), channelTop);
        over = _mm256_cmpgt_epi32(_mm256_add_epi32(redNow, red), channelTop);
        p = _mm256_blendv_epi8(_mm256_add_epi32(p, _mm256_slli_epi32(red, redShift565)), _mm256_or_si256(p, redField),
                               over);

        // The low 16 bits of each lane (a borrow below zero leaves the high ones set).
        const __m256i pixels = _mm256_and_si256(p, _mm256_set1_epi32(0xFFFF));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(pixels, pixels), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    blendRowScalar(out + x, source + x * spritePixelBytes, count - x);
}
#else
const SpriteRow blendRowAvx512 = blendRowScalar;   // never chosen: no wide loops in this build
const SpriteRow blendRowAvx2 = blendRowScalar;
#endif

}  // namespace

const SpriteRowVariant spriteRowVariants[spriteRowVariantCount] = {
    {"scalar", blendRowScalar, true, LoopSet::scalar},
    {"avx2", blendRowAvx2, processorRuns(LoopSet::avx2), LoopSet::avx2},
    {"avx512", blendRowAvx512, processorRuns(LoopSet::avx512), LoopSet::avx512},
    {"neon", blendRowNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};

void drawNameSprite(const NameSprite& sprite, const uint8_t* frames, uint16_t* screen) {
    // The rectangle in 64 bits, so that no position can overflow its far edge.
    const int64_t left = sprite.spriteX;
    const int64_t top = sprite.spriteY;
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t x1 = std::min<int64_t>(left + spriteWidth, screenWidth);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1 = std::min<int64_t>(top + spriteHeight, screenHeight);
    if (x0 >= x1 || y0 >= y1) return;

    const uint8_t* frame = frames + sprite.spriteFrame * spriteFrameBytes;
    const SpriteRow blendRow = loopOfSet(spriteRowVariants, sprite.loops);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* source = frame + (y - top) * spriteRowBytes + (x0 - left) * spritePixelBytes;
        blendRow(screen + y * screenWidth + x0, source, x1 - x0);
    }
}

void nameSpriteStep(NameSprite& sprite, Scene& scene, const uint8_t* frames, uint16_t* screen, float ticks,
                    Random& random) {
    KeyPath* paths = scene.sharedPaths;
    SceneObject& drifting = scene.objectRecords[driftingObject];

    sprite.spriteX = truncToInt32(stepSharedPath(paths[0], ticks, random));
    sprite.spriteY = truncToInt32(stepSharedPath(paths[1], ticks, random));
    drifting.centerX = stepSharedPath(paths[2], ticks, random);
    drifting.centerY = stepSharedPath(paths[3], ticks, random);

    drawNameSprite(sprite, frames, screen);

    // One frame change per period however long the frame; the last frame stays.
    sprite.spriteTimer += ticks;
    if (sprite.spriteTimer >= spriteFrameTicks) {
        sprite.spriteTimer = 0.0f;
        if (sprite.spriteFrame < spriteLastFrame) ++sprite.spriteFrame;
    }
}
