// Water ripple: a damped integer wave on two height fields that refracts one texture into another.
#include <algorithm>
#include <cstdint>

#include "ground/screen.h"
#include "effects/effects.h"
#include "effects/neon_rows.h"
#include "scene/scene.h"
#include "ground/random.h"
#include "ground/rgb565.h"

namespace {

constexpr int fieldStride = 256;             // heights per field row
constexpr int passFirstCell = fieldStride;   // rows 1..256 are computed, one per texture row
constexpr int waterRows = 256;
constexpr int32_t dropHeight = 40000;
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
// the left and right. Every variant below compiles this same loop for its instruction set.
__attribute__((always_inline)) inline void waveRowLoop(const int32_t* __restrict current, int32_t* __restrict next,
                                                       int32_t* __restrict readColumn, int32_t& lowest,
                                                       int32_t& highest) {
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

void waveRowBaseline(const int32_t* current, int32_t* next, int32_t* readColumn, int32_t& lowest, int32_t& highest) {
    waveRowLoop(current, next, readColumn, lowest, highest);
}

#if TUNNEL_X86_LOOPS
// Eight lanes where the processor has AVX2 (the baseline build has four).
__attribute__((target("avx2"))) void waveRowAvx2(const int32_t* current, int32_t* next, int32_t* readColumn,
                                                 int32_t& lowest, int32_t& highest) {
    waveRowLoop(current, next, readColumn, lowest, highest);
}
#else
const WaveRow waveRowAvx2 = waveRowBaseline;   // never chosen: the processor has no AVX2
#endif

// The plain texel copy of a row read wholly inside the bank.
void copyRowPlain(const uint16_t* rowBank, const int32_t* heights, uint16_t* out, int64_t) {
    for (int column = 0; column < fieldStride; ++column) out[column] = rowBank[column + (heights[column] >> displacementShift)];
}

}  // namespace

const WaveRowVariant waveRowVariants[waveRowVariantCount] = {
    {"baseline", waveRowBaseline, true, LoopSet::scalar},
    {"avx2", waveRowAvx2, processorRuns(LoopSet::avx2), LoopSet::avx2},
    {"neon", waveRowNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};

const CopyRowVariant copyRowVariants[copyRowVariantCount] = {
    {"plain", copyRowPlain, true, LoopSet::scalar},
    {"neon", copyRowNeon, processorRuns(LoopSet::neon), LoopSet::neon},
};

namespace {

// Sets the four cells of a drop in waterHeightsB, whichever role it has.
void landDrop(Water& water, int cell) {
    int32_t* heights = water.waterHeightsB;
    heights[cell] = dropHeight;
    heights[cell + 1] = dropHeight;
    heights[cell + fieldStride] = dropHeight;
    heights[cell + fieldStride + 1] = dropHeight;
    int64_t& bound = water.currentField == heights ? water.currentHeightBound : water.previousHeightBound;
    bound = std::max<int64_t>(bound, dropHeight);
}

// One drop, x drawn before y; held back while a step runs on the other workers.
void dropOnce(Water& water, Random& random) {
    int x = random.rand() % 255;
    int y = random.rand() % 255;
    const int cell = y * fieldStride + x;
    if (water.schedule.runningOnOthers) {
        water.schedule.heldDrops[water.schedule.heldDropCount++] = cell;
    } else {
        landDrop(water, cell);
    }
}

void dropBatch(Water& water, Random& random) {
    for (int i = 0; i < dropsPerBatch; ++i) dropOnce(water, random);
}

void setUpWater(Water& water, SceneObject& object, Random& random) {
    std::fill_n(water.waterHeightsA, heightFieldValues, 0);
    std::fill_n(water.waterHeightsB, heightFieldValues, 0);
    water.currentField = water.waterHeightsB;
    water.previousField = water.waterHeightsA;
    water.currentHeightBound = 0;
    water.previousHeightBound = 0;
    dropBatch(water, random);

    object.active = 1.0f;
    object.spinZ = 4.0f;
    object.centerX = 160.0f;
    object.centerY = 100.0f;
    object.blendMode = blendOpaque;
    object.offsetZ = 100.0f;
    object.translate = 1.0f;
}

// The new heights of one row and the columns its texels are read from, with their bounds.
void waveHeights(const WavePass& pass, int row, int32_t* readColumn, int32_t& lowest, int32_t& highest) {
    const int rowStart = passFirstCell + row * fieldStride;
    const int32_t* c = pass.current + rowStart;
    int32_t* p = pass.next + rowStart;

    // The cells are worked in pairs whose left neighbours are carried from the pair before;
    // for the very first pair nothing is carried yet, so both see 0 on the left. Their
    // heights of the step before are kept to redo them after the row.
    const int32_t firstPrevious[2] = {p[0], p[1]};
    pass.waveRow(c, p, readColumn, lowest, highest);
    if (row == 0) {
        for (int column = 0; column < 2; ++column) {
            p[column] = waveHeight(0, c[column + 1], c[column - fieldStride], c[column + fieldStride],
                                   firstPrevious[column]);
            readColumn[column] = column + (p[column] >> displacementShift);
            lowest = std::min(lowest, readColumn[column]);
            highest = std::max(highest, readColumn[column]);
        }
    }
}

// Texel k of a row reads the source at k + (h >> 5), counted in the bank as a whole so that a
// read near the first or last row spills into the neighbouring slot; readOf(k) gives the column
// read. A row whose reads all lie in the bank copies directly; otherwise each read is clamped to
// the bank.
template <typename ReadOf>
void copyTexels(const WavePass& pass, int row, ReadOf readOf, int32_t lowest, int32_t highest) {
    const int64_t rowSource = pass.sourceStart + static_cast<int64_t>(row) * fieldStride;
    uint16_t* out = pass.target + row * fieldStride;
    if (rowSource + lowest >= 0 && rowSource + highest < readableTexels) {
        const uint16_t* rowBank = pass.bank + rowSource;
        if (pass.copyRow != nullptr) {
            pass.copyRow(rowBank, pass.next + passFirstCell + row * fieldStride, out, readableTexels - rowSource);
            return;
        }
        // Unrolled, a texel costs its load, its read and its store, without the loop's count.
#pragma GCC unroll 8
        for (int column = 0; column < fieldStride; ++column) out[column] = rowBank[readOf(column)];
    } else {
        for (int column = 0; column < fieldStride; ++column) {
            const int64_t index = std::clamp<int64_t>(rowSource + readOf(column), 0, readableTexels - 1);
            out[column] = pass.bank[index];
        }
    }
}

// Rows first..end-1 of the step, in order: each row's texels right after its heights.
void passRows(const WavePass& pass, int first, int end) {
    alignas(16) int32_t readColumn[fieldStride];
    for (int row = first; row < end; ++row) {
        int32_t& lowest = pass.rowLowest[row];
        int32_t& highest = pass.rowHighest[row];
        waveHeights(pass, row, readColumn, lowest, highest);
        copyTexels(pass, row, [&readColumn](int column) { return readColumn[column]; }, lowest, highest);
    }
}

// Part p of n: rows p * 256 / n up to (p + 1) * 256 / n.
int firstRowOf(int32_t part, int32_t parts) { return part * waterRows / parts; }

// A bound on every new height from the rows' read bounds: column + (h >> 5) lies in
// [lowest, highest] for columns 0..255, so 32 * (lowest - 255) <= h <= 32 * highest + 31. The
// field's rows outside the step hold only zeros and drops.
int64_t madeHeightBound(const Water& water) {
    int64_t bound = dropHeight;
    for (int row = 0; row < waterRows; ++row) {
        bound = std::max(bound, int64_t{32} * (fieldStride - 1 - int64_t{water.rowLowest[row]}));
        bound = std::max(bound, int64_t{32} * water.rowHighest[row] + 31);
    }
    return bound;
}

// The copy loop of the set, null for the plain one (copyTexels has it inline).
CopyRow copyRowOfSet(LoopSet loops) {
    const CopyRow copy = loopOfSet(copyRowVariants, loops);
    return copy == copyRowVariants[0].loop ? nullptr : copy;
}

// One step of the wave: the new heights overwrite the older field, which becomes the current
// one, and every new height displaces the read of its texel from the source slot.
void wavePass(Water& water, uint16_t* textureBank, const WorkerPool& pool) {
    const int32_t* current = water.currentField;
    int32_t* next = water.previousField;
    water.currentField = next;
    water.previousField = const_cast<int32_t*>(current);
    const bool independent = waveRowsIndependent(water.waterSourceSlot, water.waterTargetSlot,
                                                 water.currentHeightBound, water.previousHeightBound);
    water.previousHeightBound = water.currentHeightBound;

    const WavePass pass{current,
                        next,
                        textureBank - textureSlotTexels,
                        (static_cast<int64_t>(water.waterSourceSlot) + 1) * textureSlotTexels,
                        textureBank + static_cast<int64_t>(water.waterTargetSlot) * textureSlotTexels,
                        water.rowLowest,
                        water.rowHighest,
                        loopOfSet(waveRowVariants, water.loops),
                        copyRowOfSet(water.loops)};
    if (workerCount(pool) == 1) {
        passRows(pass, 0, waterRows);
    } else if (water.schedule.start(pool, pass, independent ? waterPassParts : 1)) {
        // The other threads make the rows while the calling thread goes on with the frame: in
        // any order when no row reads the target slot, otherwise all in one part, in order. A
        // pool that cannot start work has made them already.
        return;
    }
    water.currentHeightBound = madeHeightBound(water);
}

}  // namespace

bool waveRowsIndependent(int sourceSlot, int targetSlot, int64_t currentHeightBound, int64_t previousHeightBound) {
    // A new height is at most half the four neighbours' sum less the previous height, damped
    // towards zero; past 2^30 the sum could wrap, and then nothing is known.
    const int64_t newBound = 2 * currentHeightBound + previousHeightBound;
    if (newBound >= int64_t{1} << 30) return false;
    const int64_t displacement = (newBound >> displacementShift) + 1;
    const int64_t sourceStart = (int64_t{sourceSlot} + 1) * textureSlotTexels;
    const int64_t targetStart = (int64_t{targetSlot} + 1) * textureSlotTexels;
    const int64_t low = std::clamp<int64_t>(sourceStart - displacement, 0, readableTexels - 1);
    const int64_t sourceEnd = sourceStart + textureSlotTexels - 1;
    const int64_t high = std::clamp<int64_t>(sourceEnd + displacement, 0, readableTexels - 1);
    return high < targetStart || low >= targetStart + textureSlotTexels;
}

void finishWater(Water& water, const WorkerPool& workers) {
    if (!water.schedule.finish(workers)) return;
    water.currentHeightBound = madeHeightBound(water);
    for (int i = 0; i < water.schedule.heldDropCount; ++i) landDrop(water, water.schedule.heldDrops[i]);
    water.schedule.heldDropCount = 0;
}

bool WaveSchedule::start(const WorkerPool& workers, const WavePass& pass, int32_t passParts) {
    running = pass;
    parts = passParts;
    runningOnOthers = startParts(workers, parts, *this);
    return runningOnOthers;
}

void WaveSchedule::operator()(int32_t first, int32_t end) const {
    passRows(running, firstRowOf(first, parts), firstRowOf(end, parts));
}

bool WaveSchedule::finish(const WorkerPool& workers) {
    if (!runningOnOthers) return false;
    finishParts(workers);
    runningOnOthers = false;
    return true;
}

void waterStep(Water& water, Scene& scene, uint16_t* textureBank, float frameTicks, Random& random,
               const WorkerPool& workers) {
    finishWater(water, workers);
    SceneObject& object = scene.objectRecords[waterObject];
    if (water.waterFirstCall) {
        water.waterFirstCall = false;
        setUpWater(water, object, random);
    }

    wavePass(water, textureBank, workers);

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
