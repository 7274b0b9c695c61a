// State of the screen effects: the water ripple, the title pictures and the name sprite.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/blocks.h"
#include "ground/loop_variants.h"
#include "ground/workers.h"

struct Random;
struct Scene;

constexpr int heightFieldValues = 81920;  // 320 rows of 256
constexpr size_t heightFieldBytes = heightFieldValues * sizeof(int32_t);

// The name sprite: five frames of 160x100 pixels of four bytes.
constexpr int nameSpriteWidth = 160;
constexpr int nameSpriteHeight = 100;
constexpr int nameSpritePixelBytes = 4;
constexpr int nameSpriteFrames = 5;
constexpr size_t nameSpriteFrameBytes = size_t{nameSpriteWidth} * nameSpriteHeight * nameSpritePixelBytes;

// The wave's row loop (see waveRowVariants).
using WaveRow = void (*)(const int32_t* current, int32_t* next, int32_t* readColumn, int32_t& lowest,
                         int32_t& highest);

// The copy of one row's texels whose reads all lie in the bank (see copyRowVariants).
using CopyRow = void (*)(const uint16_t* rowBank, const int32_t* heights, uint16_t* out, int64_t readableAfter);

// What one step of the wave reads and writes.
struct WavePass {
    const int32_t* current;     // heights of the last step
    int32_t* next;              // heights of the step before, overwritten with the new ones
    const uint16_t* bank;       // the texture bank seen from the start of its guard slot
    int64_t sourceStart;        // the source slot's first texel counted from there
    uint16_t* target;           // the target slot
    int32_t* rowLowest;         // per row, the bounds of its read columns (see waveRow)
    int32_t* rowHighest;
    WaveRow waveRow;            // the row loop of the water's loop set
    CopyRow copyRow;            // the set's own texel copy of a row read wholly inside the bank,
                                // or null for the plain loop
};

constexpr int dropsPerBatch = 10;
// The rows of a step the other threads may take in any order are cut into this many parts.
constexpr int32_t waterPassParts = 32;

// How a step of the wave runs. With one thread the step is made within waterStep, its rows in
// order. With a pool, waterStep starts the step on the other threads and returns while they make
// it (runningOnOthers): in waterPassParts parts when the rows do not depend on one another, else
// in one; a pool that cannot start work and go on makes those parts before waterStep returns.
// The drops drawn meanwhile are held back (heldDrops, the first cell of each) and finishWater
// lands them, once the calling thread has made the parts nobody took.
struct WaveSchedule {
    bool runningOnOthers = false;
    WavePass running{};
    int32_t parts = 1;
    int32_t heldDrops[dropsPerBatch] = {};
    int32_t heldDropCount = 0;

    // Starts the step on the other threads, in that many parts; false when the pool cannot start
    // work, which then has made the parts.
    bool start(const WorkerPool& workers, const WavePass& pass, int32_t passParts);
    // Rows of parts first..end-1 of the running step.
    void operator()(int32_t first, int32_t end) const;
    // Returns once the running step is made, true when there was one.
    bool finish(const WorkerPool& workers);
};

struct Water {
    int32_t* waterHeightsA = nullptr;
    int32_t* waterHeightsB = nullptr;
    int32_t* currentField = nullptr;
    int32_t* previousField = nullptr;
    int waterSourceSlot = 9;
    int waterTargetSlot = 21;
    float dropTimer = 0.0f;
    float waterDepthStep = 2.0f;
    bool waterFirstCall = true;
    LoopSet loops = widestLoopSet();   // the row loop's set, chosen once at start-up
    // Per texture row of the last step, the lowest and highest column read.
    int32_t rowLowest[256] = {};
    int32_t rowHighest[256] = {};
    // Bounds on the size of every height of the current and the previous field, from the steps
    // that made them and the drops since: they bound how far a step's reads can be displaced.
    int64_t currentHeightBound = 0;
    int64_t previousHeightBound = 0;
    WaveSchedule schedule;
};

struct Title {
    int32_t slideRows = 0;
};

struct NameSprite {
    int32_t spriteX = 0;
    int32_t spriteY = 0;
    int32_t spriteFrame = 0;
    float spriteTimer = 0.0f;
    LoopSet loops = widestLoopSet();   // the row loop's set, chosen once at start-up
};

struct Effects {
    Water water;
    Title title;
    NameSprite sprite;
};

// One frame of the ripple: the first call lays the fields out and switches the water object on;
// every call runs the wave from the source slot into the target slot of the texture bank, drops
// new heights now and then and moves the water object's depth. With a worker pool the rows of
// the wave are shared among its workers; the result is the same.
void waterStep(Water& water, Scene& scene, uint16_t* textureBank, float ticks, Random& random,
               const WorkerPool& workers = WorkerPool{});
// Where the pool can run a job on its other threads while the caller goes on, the step above
// leaves its wave to them and returns (see WaveSchedule): the target slot and the heights are
// the step's only once finishWater has returned, which makes the parts of the wave no other
// thread has taken. Until then the pool is busy, and work run on it is done by the caller alone.
void finishWater(Water& water, const WorkerPool& workers);
// Whether no read of a step can reach the target slot, so that its rows may be made in any
// order: the source slot's texels displaced by as much as heights of the given bounds can give
// (current and previous field), clamped to the bank as the reads are. Slots count from 0.
bool waveRowsIndependent(int sourceSlot, int targetSlot, int64_t currentHeightBound, int64_t previousHeightBound);

// The wave's row loop: the new heights of a row of 256 cells from the field around it (current
// points at the row, with a row readable above and below and a cell either side), the column
// each texel is read from (column + (height >> 5)) and the lowest and highest of those columns,
// widened to take in 0. Every loop built in and whether this processor runs it, for tests and
// benchmarks; all give the same results.
using WaveRowVariant = LoopVariant<WaveRow>;
constexpr int waveRowVariantCount = 3;
extern const WaveRowVariant waveRowVariants[waveRowVariantCount];
// The texel copy of a row whose reads all lie in the bank: texel k of out is rowBank[k +
// (heights[k] >> 5)], and rowBank[0 .. readableAfter - 1] may be read (with the texels before
// it that the reads reach). Every loop built in and whether this processor runs it; all copy the
// same texels.
using CopyRowVariant = LoopVariant<CopyRow>;
constexpr int copyRowVariantCount = 2;
extern const CopyRowVariant copyRowVariants[copyRowVariantCount];

// The title pictures, each drawing its frame onto the 320x200 screen and adding the frame's ticks
// to the part clock; each returns true when its part has run its length.
bool fadeInLogo(float& partClock, float ticks, const uint32_t* fadePicture, uint16_t* screen);
bool stillLogo(float& partClock, float ticks, const uint16_t* logo, uint16_t* screen);
bool splitSlide(Title& title, float& partClock, float ticks, const uint16_t* logo, uint16_t* screen);
// The rows at the foot of each half of the screen that the next splitSlide leaves as they are
// (those the halves have slid up from), 0 to half the screen's height.
int32_t slideShownRows(const Title& title);
void drawEndPicture(const uint16_t* endPicture, uint16_t* screen);

// The name sprite's frame: its position and the drifting object's centre from the shared key
// paths, the sprite drawn, the frame advanced now and then.
void nameSpriteStep(NameSprite& sprite, Scene& scene, const uint8_t* frames, uint16_t* screen, float ticks,
                    Random& random);
// Blends frame spriteFrame at spriteX, spriteY onto the screen, clipped to it.
void drawNameSprite(const NameSprite& sprite, const uint8_t* frames, uint16_t* screen);
// The sprite's row loop: count screen pixels blended with the sprite pixels over them (4 bytes
// each: unused, then the signed blue, green and red amounts). Every loop built in and whether
// this processor runs it, for tests and benchmarks; all give the same pixels.
using SpriteRow = void (*)(uint16_t* out, const uint8_t* source, int64_t count);
using SpriteRowVariant = LoopVariant<SpriteRow>;
constexpr int spriteRowVariantCount = 4;
extern const SpriteRowVariant spriteRowVariants[spriteRowVariantCount];

// Allocates one of the water's height fields.
Problem takeWaterBlock(Water& water, BlockSource source, BlockId id);
