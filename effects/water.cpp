// Water ripple: a damped integer wave on two height fields that refracts one texture into another.
#include <algorithm>
#include <cstdint>

#include "assets/assets.h"
#include "effects/effects.h"
#include "scene/scene.h"
#include "shell/random.h"
#include "shell/rgb565.h"

namespace {

constexpr int fieldStride = 256;             // heights per field row
constexpr int passFirstCell = fieldStride;   // rows 1..256 are computed, one per texture row
constexpr int waterRows = 256;
constexpr int32_t dropHeight = 40000;
constexpr int dropsPerBatch = 10;
constexpr float dropInterval = 200.0f;
constexpr int dampingShift = 5;              // damping by 1/32
constexpr int displacementShift = 5;         // a height moves the texel read by h >> 5
constexpr int waterObject = 18;
constexpr float depthLow = 100.0f;
constexpr float depthHigh = 300.0f;
constexpr float depthSpeed = 2.0f;

// Texels of the bank a displaced read may reach, counted from the zero guard slot that lies
// just before slot 0: the guard slot and all 25 slots.
constexpr int64_t readableTexels = static_cast<int64_t>(textureSlots + 1) * textureSlotTexels;

// One new height from its four neighbours and its own height of the step before. The sum and
// the difference wrap to 32 bits, so extreme heights stay defined and keep the 32-bit result.
inline int32_t waveHeight(int32_t left, int32_t right, int32_t up, int32_t down, int32_t previous) {
    uint32_t sum = static_cast<uint32_t>(left) + static_cast<uint32_t>(right) +
                   static_cast<uint32_t>(up) + static_cast<uint32_t>(down);
    int32_t half = static_cast<int32_t>(sum) >> 1;
    int32_t h = static_cast<int32_t>(static_cast<uint32_t>(half) - static_cast<uint32_t>(previous));
    return h - (h >> dampingShift);
}

// The new heights of one row of 256 cells, and for each the column its texel is read from,
// relative to the row: column + (h >> 5); also bounds on those columns (widened to take in 0).
// Neighbours are those of the flat array, so a row's ends see the neighbouring rows' cells on
// the left and right.
void waveRow(const int32_t* __restrict current, int32_t* __restrict next, int32_t* __restrict readColumn,
             int32_t& lowest, int32_t& highest) {
    int32_t low = 0;
    int32_t high = 0;
    for (int column = 0; column < fieldStride; ++column) {
        const int32_t h = waveHeight(current[column - 1], current[column + 1], current[column - fieldStride],
                                     current[column + fieldStride], next[column]);
        next[column] = h;
        const int32_t read = column + (h >> displacementShift);
        readColumn[column] = read;
        low = read < low ? read : low;
        high = read > high ? read : high;
    }
    lowest = low;
    highest = high;
}

// Sets the four cells of one drop in waterHeightsB; x is drawn before y.
void dropOnce(Water& water, Random& random) {
    int x = random.rand() % 255;
    int y = random.rand() % 255;
    int32_t* heights = water.waterHeightsB;
    int cell = y * fieldStride + x;
    heights[cell] = dropHeight;
    heights[cell + 1] = dropHeight;
    heights[cell + fieldStride] = dropHeight;
    heights[cell + fieldStride + 1] = dropHeight;
}

void dropBatch(Water& water, Random& random) {
    for (int i = 0; i < dropsPerBatch; ++i) dropOnce(water, random);
}

void setUpWater(Water& water, SceneObject& object, Random& random) {
    std::fill_n(water.waterHeightsA, heightFieldValues, 0);
    std::fill_n(water.waterHeightsB, heightFieldValues, 0);
    water.currentField = water.waterHeightsB;
    water.previousField = water.waterHeightsA;
    dropBatch(water, random);

    object.active = 1.0f;
    object.spinZ = 4.0f;
    object.centerX = 160.0f;
    object.centerY = 100.0f;
    object.blendMode = blendOpaque;
    object.offsetZ = 100.0f;
    object.translate = 1.0f;
}

// One step of the wave: the new heights overwrite the older field, which becomes the current
// one, and every new height displaces the read of its texel from the source slot.
void wavePass(Water& water, uint16_t* textureBank) {
    const int32_t* current = water.currentField;
    int32_t* next = water.previousField;
    water.currentField = next;
    water.previousField = const_cast<int32_t*>(current);

    // The bank seen from the start of its guard slot, so every clamped index is >= 0.
    const uint16_t* bank = textureBank - textureSlotTexels;
    const int64_t sourceStart = (static_cast<int64_t>(water.waterSourceSlot) + 1) * textureSlotTexels;
    uint16_t* target = textureBank + static_cast<int64_t>(water.waterTargetSlot) * textureSlotTexels;

    for (int row = 0; row < waterRows; ++row) {
        const int rowStart = passFirstCell + row * fieldStride;
        const int32_t* c = current + rowStart;
        int32_t* p = next + rowStart;

        // The cells are worked in pairs whose left neighbours are carried from the pair before;
        // for the very first pair nothing is carried yet, so both see 0 on the left. Their
        // heights of the step before are kept to redo them after the row.
        const int32_t firstPrevious[2] = {p[0], p[1]};
        alignas(16) int32_t readColumn[fieldStride];
        int32_t lowest, highest;
        waveRow(c, p, readColumn, lowest, highest);
        if (row == 0) {
            for (int column = 0; column < 2; ++column) {
                p[column] = waveHeight(0, c[column + 1], c[column - fieldStride], c[column + fieldStride],
                                       firstPrevious[column]);
                readColumn[column] = column + (p[column] >> displacementShift);
                lowest = std::min(lowest, readColumn[column]);
                highest = std::max(highest, readColumn[column]);
            }
        }

        // Texel k reads the source at k + (h >> 5), counted in the bank as a whole so that a read
        // near the first or last row spills into the neighbouring slot. A row whose reads all lie
        // in the bank copies directly; otherwise each read is clamped to the bank.
        const int64_t rowSource = sourceStart + static_cast<int64_t>(row) * fieldStride;
        uint16_t* out = target + row * fieldStride;
        if (rowSource + lowest >= 0 && rowSource + highest < readableTexels) {
            const uint16_t* rowBank = bank + rowSource;
            for (int column = 0; column < fieldStride; ++column) out[column] = rowBank[readColumn[column]];
        } else {
            for (int column = 0; column < fieldStride; ++column) {
                const int64_t index = std::clamp<int64_t>(rowSource + readColumn[column], 0, readableTexels - 1);
                out[column] = bank[index];
            }
        }
    }
}

}  // namespace

void waterStep(Water& water, Scene& scene, uint16_t* textureBank, float frameTicks, Random& random) {
    SceneObject& object = scene.objectRecords[waterObject];
    if (water.waterFirstCall) {
        water.waterFirstCall = false;
        setUpWater(water, object, random);
    }

    wavePass(water, textureBank);

    water.dropTimer += frameTicks;
    if (water.dropTimer >= dropInterval) {
        // However long the frame, one batch; the excess time is dropped.
        water.dropTimer = 0.0f;
        dropBatch(water, random);
    }

    // Swing object 18 in depth between 100 and 300; it may overshoot by one frame's movement.
    if (object.offsetZ <= depthLow) water.waterDepthStep = depthSpeed;
    if (object.offsetZ >= depthHigh) water.waterDepthStep = -depthSpeed;
    object.offsetZ = object.offsetZ + frameTicks * water.waterDepthStep;
}
