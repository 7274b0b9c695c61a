// Water ripple: set-up, drops, the wave pass and its texel reads, the drop timer, the depth swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <vector>

#include "support/loops_here.h"
#include "effects_rig.h"
#include "platform/threads/worker_threads.h"
#include "support/quiet_machine.h"

namespace {

constexpr int stride = 256;

// The four cells a drop at (x, y) sets in a field.
std::vector<int> dropCells(int x, int y) {
    int cell = y * stride + x;
    return {cell, cell + 1, cell + stride, cell + stride + 1};
}

// A field holding the drops that the given generator would make next.
std::vector<int32_t> expectedDrops(Random generator, int drops, std::vector<int32_t> field) {
    for (int i = 0; i < drops; ++i) {
        int x = generator.rand() % 255;
        int y = generator.rand() % 255;
        for (int cell : dropCells(x, y)) field[cell] = 40000;
    }
    return field;
}

Random advanced(Random generator, int calls) {
    for (int i = 0; i < calls; ++i) generator.rand();
    return generator;
}

// A rig past its set-up: both fields zero, current = B, previous = A, a patterned bank.
struct SteadyWater : EffectsRig {
    SteadyWater() {
        fillPattern(bankWithGuard, 7);
        Water& water = demo->effects.water;
        water.waterFirstCall = false;
        water.currentField = heightsB.data();
        water.previousField = heightsA.data();
        objects[18].offsetZ = 200.0f;
    }
    Water& water() { return demo->effects.water; }
};

TEST(WaterSetUp, FirstCallZeroesFieldsDropsIntoBAndSwitchesObject18On) {
    EffectsRig rig;
    std::fill(rig.heightsA.begin(), rig.heightsA.end(), 7);
    std::fill(rig.heightsB.begin(), rig.heightsB.end(), -9);
    rig.ticks(0.0f);

    rig.waterStep();

    const Water& water = rig.demo->effects.water;
    EXPECT_FALSE(water.waterFirstCall);
    // Ten drops, x drawn before y, into the zeroed field B; the pass wrote A, not B.
    EXPECT_EQ(copyOf(rig.heightsB), expectedDrops(Random{}, 10, std::vector<int32_t>(heightFieldValues)));
    EXPECT_EQ(rig.demo->random.state, advanced(Random{}, 20).state);
    EXPECT_EQ(water.currentField, rig.heightsA.data());
    EXPECT_EQ(water.previousField, rig.heightsB.data());
    // The pass read the drops from B; rows outside 1..256 of A stay as the set-up left them.
    EXPECT_TRUE(std::any_of(rig.heightsA.begin() + stride, rig.heightsA.begin() + 257 * stride,
                            [](int32_t h) { return h != 0; }));
    EXPECT_TRUE(std::all_of(rig.heightsA.begin(), rig.heightsA.begin() + stride, [](int32_t h) { return h == 0; }));
    EXPECT_TRUE(std::all_of(rig.heightsA.begin() + 257 * stride, rig.heightsA.end(), [](int32_t h) { return h == 0; }));

    const SceneObject& object = rig.objects[18];
    EXPECT_EQ(object.active, 1.0f);
    EXPECT_EQ(object.spinZ, 4.0f);
    EXPECT_EQ(object.centerX, 160.0f);
    EXPECT_EQ(object.centerY, 100.0f);
    EXPECT_EQ(object.blendMode, 1.0f);
    EXPECT_EQ(object.offsetZ, 100.0f);
    EXPECT_EQ(object.translate, 1.0f);
    EXPECT_EQ(rig.objects[17].active, 0.0f);
}

TEST(WaterSetUp, RolesAlternateEveryStepAndSetUpRunsOnce) {
    EffectsRig rig;
    rig.ticks(0.0f);
    rig.waterStep();
    std::vector<int32_t> dropsInB = copyOf(rig.heightsB);

    rig.waterStep();
    const Water& water = rig.demo->effects.water;
    EXPECT_EQ(water.currentField, rig.heightsB.data());
    EXPECT_EQ(water.previousField, rig.heightsA.data());
    EXPECT_NE(copyOf(rig.heightsB), dropsInB);  // the second step wrote B
    EXPECT_EQ(rig.demo->random.state, advanced(Random{}, 20).state);

    rig.waterStep();
    EXPECT_EQ(water.currentField, rig.heightsA.data());
}

TEST(WavePass, AllZeroHeightsCopyTheSourceAndTouchNoOtherSlot) {
    SteadyWater rig;
    std::vector<uint16_t> before = copyOf(rig.bankWithGuard);
    rig.waterStep();

    for (int slot = -1; slot < textureSlots; ++slot) {
        const uint16_t* expected = before.data() + (slot + 1) * textureSlotTexels;
        if (slot == 21) expected = before.data() + 10 * textureSlotTexels;  // slot 9
        EXPECT_TRUE(std::equal(expected, expected + textureSlotTexels, rig.slot(slot))) << "slot " << slot;
    }
}

// One cell of the older field set; the current field zero, so the new height is the damped
// negative of it and only texel k = j - 256 moves its read.
struct DisplacedRead {
    int sourceSlot;
    int cell;            // flat index j in the field, 256..65791
    int32_t previous;    // its height of the step before
    int32_t newHeight;
    int64_t readIndex;   // bank texel read for k, counted from slot 0 (the guard slot is -65536)
};

TEST(WavePass, NewHeightDisplacesTheTexelReadInTheWholeBank) {
    constexpr int64_t slot = textureSlotTexels;
    constexpr int midCell = 11 * stride + 20;  // texture row 10, column 20
    const int64_t midTexel = 10 * stride + 20;
    const DisplacedRead cases[] = {
        {9, midCell, -8456, 8192, 9 * slot + midTexel + 256},     // h >> 5 = 256: one row down
        {9, midCell, 2, -1, 9 * slot + midTexel - 1},             // h >> 5 = -1: one to the left
        {9, midCell, 40, -38, 9 * slot + midTexel - 2},           // the shifts round down
        {9, stride + 3, 8456, -8191, 8 * slot + 255 * stride + 3},  // above row 0: slot 8
        {23, 256 * stride + 5, -8456, 8192, 24 * slot + 5},       // below row 255: slot 24
        {0, stride + 3, 8456, -8191, -slot + 255 * stride + 3},   // slot 0 spills into the guard
        {9, midCell, -(1 << 30), 1040187392, 25 * slot - 1},      // clamped to the bank's end
        {9, midCell, 1 << 30, -1040187392, -slot},                // clamped to the guard's start
        {9, midCell, INT32_MIN, -2080374784, -slot},              // 0 - INT32_MIN wraps
    };
    for (const DisplacedRead& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.sourceSlot << " cell " << c.cell << " previous " << c.previous);
        SteadyWater rig;
        rig.water().waterSourceSlot = c.sourceSlot;
        rig.heightsA[c.cell] = c.previous;
        const int k = c.cell - stride;
        ASSERT_NE(rig.bank()[c.readIndex], rig.slot(c.sourceSlot)[k]) << "fixture cannot tell the reads apart";

        rig.waterStep();

        EXPECT_EQ(rig.heightsA[c.cell], c.newHeight);
        EXPECT_EQ(std::count_if(rig.heightsA.begin(), rig.heightsA.end(), [](int32_t h) { return h != 0; }), 1);
        const uint16_t* source = rig.slot(c.sourceSlot);
        const uint16_t* target = rig.slot(21);
        EXPECT_EQ(target[k], rig.bank()[c.readIndex]);
        int others = 0;
        for (int t = 0; t < textureSlotTexels; ++t) others += t != k && target[t] != source[t];
        EXPECT_EQ(others, 0);
    }
}

// A read one texel past either end of the bank (the guard slot's first texel is its start) is
// clamped like any read further out, never taken from the memory around the block: the bank
// here has a marked texel on each side. The last cell's height 32 reads column 256 of slot 24's
// last row; the first cell's -2097184 reads 65537 texels before slot 0's first.
TEST(WavePass, AReadOneTexelPastTheBankIsClampedToIt) {
    struct EdgeRead {
        int sourceSlot;
        int cell;
        int32_t previous;   // gives the cell's new height from an all-zero current field
        int32_t newHeight;
        int64_t clampedTo;  // the bank texel the read is clamped to, counted from the guard's first
    };
    constexpr int64_t bankTexels = int64_t{textureSlots + 1} * textureSlotTexels;   // with the guard
    const EdgeRead cases[] = {
        {24, 256 * stride + 255, -33, 32, bankTexels - 1},   // highest read: the bank's end + 1
        {0, stride, 2164836, -2097184, 0},                    // lowest read: the guard's start - 1
    };
    constexpr uint16_t outside = 0x7C1F;
    for (const EdgeRead& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.sourceSlot << " cell " << c.cell);
        SteadyWater rig;
        std::vector<uint16_t> block(static_cast<size_t>(bankTexels) + 2, outside);
        uint16_t* guard = block.data() + 1;
        std::copy(rig.bankWithGuard.begin(), rig.bankWithGuard.end(), guard);
        ASSERT_NE(guard[c.clampedTo], outside) << "fixture cannot tell the reads apart";
        uint16_t* bank = guard + textureSlotTexels;
        rig.water().waterSourceSlot = c.sourceSlot;
        rig.heightsA[c.cell] = c.previous;

        Demo& d = *rig.demo;
        ::waterStep(d.effects.water, d.scene, bank, 1.0f, d.random);

        ASSERT_EQ(rig.heightsA[c.cell], c.newHeight);
        const int k = c.cell - stride;
        const uint16_t* target = bank + 21 * textureSlotTexels;
        EXPECT_EQ(target[k], guard[c.clampedTo]);
        const uint16_t* source = bank + c.sourceSlot * textureSlotTexels;
        int others = 0;
        for (int t = 0; t < textureSlotTexels; ++t) others += t != k && target[t] != source[t];
        EXPECT_EQ(others, 0);
        EXPECT_EQ(block.front(), outside);
        EXPECT_EQ(block.back(), outside);
    }
}

TEST(WavePass, NeighboursAreThoseOfTheFlatArrayExceptTheCarriedFirstPair) {
    // A spike of 1000 in the current field gives (1000 >> 1) - ((1000 >> 1) >> 5) = 485 to
    // every computed cell that has it as a neighbour.
    struct Spike {
        int cell;
        std::set<int> reached;
    };
    const Spike cases[] = {
        {255, {511}},                   // j = 256 sees a carried 0 instead of it
        {256, {512}},                   // j = 257 sees a carried 0 instead of it
        {257, {256, 258, 513}},
        {512, {256, 511, 513, 768}},    // row 2's first cell is row 1's last cell's right neighbour
        {1000, {744, 999, 1001, 1256}},
        {65791, {65535, 65790}},        // last computed cell; its right neighbour lies in row 257
        {65802, {65546}},               // row 257 is read as a neighbour only
    };
    for (const Spike& c : cases) {
        SCOPED_TRACE(testing::Message() << "spike at " << c.cell);
        SteadyWater rig;
        rig.heightsB[c.cell] = 1000;
        rig.waterStep();
        std::set<int> reached;
        for (int j = 0; j < heightFieldValues; ++j) {
            if (rig.heightsA[j] == 0) continue;
            EXPECT_EQ(rig.heightsA[j], 485) << "cell " << j;
            reached.insert(j);
        }
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(rig.heightsB[c.cell], 1000);  // the current field is only read
    }
}

TEST(WavePass, NeighbourSumWrapsToThirtyTwoBits) {
    SteadyWater rig;
    std::fill(rig.heightsB.begin(), rig.heightsB.end(), INT32_MAX);
    rig.waterStep();
    // Four maxima wrap to -4, halved -2, damped -1; the first pair adds only three (their left
    // neighbour is the carried 0): 2^31 - 3, halved 1073741822, damped 1040187391.
    EXPECT_EQ(rig.heightsA[256], 1040187391);
    EXPECT_EQ(rig.heightsA[257], 1040187391);
    EXPECT_TRUE(std::all_of(rig.heightsA.begin() + 258, rig.heightsA.begin() + 257 * stride,
                            [](int32_t h) { return h == -1; }));
    const uint16_t* source = rig.slot(9);
    const uint16_t* target = rig.slot(21);
    EXPECT_EQ(target[0], rig.slot(24)[textureSlotTexels - 1]);  // far past the end: clamped
    EXPECT_EQ(target[2], source[1]);
    EXPECT_EQ(target[65535], source[65534]);
}

TEST(DropTimer, OneBatchPerPeriodHoweverLongTheFrameIntoFieldBInEitherRole) {
    struct Frame {
        float ticks;
        bool drops;
        float timerAfter;
    };
    const Frame frames[] = {
        {199.0f, false, 199.0f},
        {1.0f, true, 0.0f},     // exactly 200
        {450.0f, true, 0.0f},   // one batch only; the excess is dropped
        {150.5f, false, 150.5f},
        {49.5f, true, 0.0f},
    };
    SteadyWater rig;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame of " << f.ticks);
        Random before = rig.demo->random;
        rig.ticks(f.ticks);
        rig.waterStep();
        EXPECT_EQ(rig.water().dropTimer, f.timerAfter);
        EXPECT_EQ(rig.demo->random.state, advanced(before, f.drops ? 20 : 0).state);
        if (f.drops) {
            Random replay = before;
            for (int i = 0; i < 10; ++i) {
                int x = replay.rand() % 255;
                int y = replay.rand() % 255;
                for (int cell : dropCells(x, y)) EXPECT_EQ(rig.heightsB[cell], 40000);
            }
        }
    }
}

TEST(DepthSwing, TurnsAtTheBoundsAndMayOvershootByOneFrame) {
    struct Swing {
        float z, step, ticks, stepAfter, zAfter;
    };
    const Swing cases[] = {
        {100.0f, -2.0f, 3.0f, 2.0f, 106.0f},
        {300.0f, 2.0f, 3.0f, -2.0f, 294.0f},
        {98.5f, -2.0f, 1.0f, 2.0f, 100.5f},
        {301.0f, 2.0f, 0.5f, -2.0f, 300.0f},
        {299.0f, 2.0f, 4.0f, 2.0f, 307.0f},  // overshoots, turns next frame
        {101.0f, -2.0f, 4.0f, -2.0f, 93.0f},
    };
    for (const Swing& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " step " << c.step);
        SteadyWater rig;
        rig.objects[18].offsetZ = c.z;
        rig.water().waterDepthStep = c.step;
        rig.ticks(c.ticks);
        rig.waterStep();
        EXPECT_EQ(rig.water().waterDepthStep, c.stepAfter);
        EXPECT_EQ(rig.objects[18].offsetZ, c.zAfter);
    }
}

// A rig whose water steps with a given pool, as the script steps it, finishing every step.
struct PooledWater : SteadyWater {
    explicit PooledWater(WorkerPool pool) : pool(pool) {
        // Heights of a few thousand either way: reads displaced within rows and across them.
        fillPattern(heightsB, 3);
        for (int32_t& h : heightsB) h = h % 8192 - 4096;
        water().currentHeightBound = 4096;
    }
    void step(float ticks) {
        Demo& d = *demo;
        ::waterStep(d.effects.water, d.scene, d.assets.textureBank, ticks, d.random, pool);
        const WaveSchedule& schedule = d.effects.water.schedule;
        ranBehind = ranBehind || schedule.runningOnOthers;
        shared = shared || (schedule.runningOnOthers && schedule.parts > 1);
        finishWater(d.effects.water, pool);
    }
    WorkerPool pool;
    bool ranBehind = false;
    bool shared = false;
};

// Whichever way a pool takes the wave (rows shared out, or the step on the other threads while
// the caller goes on and drops drawn meanwhile held back, the caller making the parts nobody took
// once it asks for the step's end), the fields, the bank and the random numbers are those of one
// worker after every step.
TEST(WaterWithWorkers, EveryPoolLeavesWhatOneWorkerLeaves) {
    WorkerThreads threads(2, WorkerThreads::startThread, quietMachine);
    PooledWater alone{WorkerPool{}};
    // Two workers taking turns on this thread: the rows shared out, nothing in the background.
    PooledWater shared{WorkerPool{2, runOneAfterAnother}};
    PooledWater behind{threads.pool()};
    // Drops land at 200 ticks: in the second step and the fourth.
    for (const float ticks : {1.0f, 199.0f, 7.5f, 250.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "step of " << ticks << " ticks");
        for (PooledWater* rig : {&alone, &shared, &behind}) rig->step(ticks);
        for (PooledWater* rig : {&shared, &behind}) {
            EXPECT_TRUE(std::equal(rig->heightsA.begin(), rig->heightsA.end(), alone.heightsA.begin()));
            EXPECT_TRUE(std::equal(rig->heightsB.begin(), rig->heightsB.end(), alone.heightsB.begin()));
            EXPECT_TRUE(std::equal(rig->bankWithGuard.begin(), rig->bankWithGuard.end(), alone.bankWithGuard.begin()));
            EXPECT_EQ(rig->demo->random.state, alone.demo->random.state);
            EXPECT_FALSE(rig->water().schedule.runningOnOthers);
        }
    }
    EXPECT_FALSE(shared.ranBehind);
    EXPECT_TRUE(behind.ranBehind) << "worker threads take the wave in the background";
    EXPECT_TRUE(behind.shared) << "slots 9 and 21 lie far apart: the rows are cut into parts";
}

// With the source slot next to the target, a row's reads may take texels that earlier rows of
// the same step wrote: the worker makes the rows in order and the caller takes none.
TEST(WaterWithWorkers, RowsThatMayReadTheTargetAreMadeInOrder) {
    WorkerThreads threads(2, WorkerThreads::startThread, quietMachine);
    PooledWater alone{WorkerPool{}};
    PooledWater behind{threads.pool()};
    for (PooledWater* rig : {&alone, &behind}) {
        rig->water().waterSourceSlot = 20;   // texture row 255 displaced a row down reads row 0 of slot 21
        for (int column = 0; column < stride; ++column) rig->heightsA[256 * stride + column] = -8192 * 2;
        rig->water().previousHeightBound = 8192 * 2;
    }
    for (const float ticks : {1.0f, 1.0f, 1.0f}) {
        for (PooledWater* rig : {&alone, &behind}) rig->step(ticks);
        EXPECT_TRUE(std::equal(behind.bankWithGuard.begin(), behind.bankWithGuard.end(), alone.bankWithGuard.begin()));
    }
    EXPECT_TRUE(behind.ranBehind);
    EXPECT_FALSE(behind.shared);
}

// The bounds kept on the fields' heights hold after every step, with drops landing in either
// field and whichever pool makes the wave: they decide whether rows may be made in any order.
TEST(WaterWithWorkers, HeightBoundsHoldForBothFields) {
    WorkerThreads threads(2, WorkerThreads::startThread, quietMachine);
    PooledWater rigs[] = {PooledWater{WorkerPool{}}, PooledWater{WorkerPool{2, runOneAfterAnother}},
                          PooledWater{threads.pool()}};
    auto largest = [](const int32_t* field) {
        int64_t most = 0;
        for (int i = 0; i < heightFieldValues; ++i) most = std::max<int64_t>(most, std::abs(int64_t{field[i]}));
        return most;
    };
    auto boundsHold = [&](const Water& water) {
        ASSERT_LE(largest(water.currentField), water.currentHeightBound);
        ASSERT_LE(largest(water.previousField), water.previousHeightBound);
        // Not so loose that a wave of this size could not share its rows.
        ASSERT_LT(water.currentHeightBound, 4 * 40000 + 32 * 512);
    };
    for (PooledWater& rig : rigs) {
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            rig.step(step % 5 == 1 ? 200.0f : 3.0f);   // a batch of drops every fifth step
            boundsHold(rig.water());
        }
    }
    // From the set-up, whose drops land in the field the first step reads.
    EffectsRig fresh;
    for (int step = 0; step < 3; ++step) {
        fresh.waterStep();
        boundsHold(fresh.demo->effects.water);
    }
}

// Rows may be made in any order only when no read can reach the target slot: the source slot's
// texels displaced by up to (2 * current + previous) / 32 + 1, clamped to the bank.
TEST(WaterWithWorkers, RowsAreIndependentOnlyWhenNoReadCanReachTheTarget) {
    constexpr int64_t slotSpan = int64_t{textureSlotTexels} * 32;   // a bound displacing by a whole slot
    struct Case {
        int source, target;
        int64_t current, previous;
        bool independent;
    };
    const Case cases[] = {
        {9, 21, 40000, 40000, true},
        {20, 21, 0, 0, false},                          // next to the target: one texel reaches it
        {22, 21, 0, 0, false},
        {19, 21, 0, 0, true},                           // a slot between them
        {19, 21, (slotSpan - 32) / 2, 0, true},         // displaced by 65536: the target's first texel not reached
        {19, 21, slotSpan / 2, 0, false},               // by 65537: reached
        {23, 21, slotSpan / 2 - 16, 0, true},           // below the target, displaced by 65536
        {23, 21, slotSpan / 2 - 32, 32, true},          // the previous field counts once...
        {23, 21, slotSpan / 2 - 16, 32, false},         // ...and the current twice
        {2, 0, 0, int64_t{1} << 29, false},             // heights past the bank's size: every slot reached
        {0, 24, int64_t{1} << 40, 0, false},
        {24, 0, 3 * slotSpan, 0, true},                 // the reads clamp to the bank's end, far from slot 0
        {0, 24, 11 * slotSpan, 0, true},                // reaching slot 23
        {0, 24, 12 * slotSpan, 0, false},               // clamped to the bank's last texel: in slot 24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " target " << c.target << " bounds " << c.current
                                        << ", " << c.previous);
        EXPECT_EQ(waveRowsIndependent(c.source, c.target, c.current, c.previous), c.independent);
    }
}

}  // namespace

// The wave's row loops against the baseline one on random fields, with the extreme heights that
// make the neighbour sum and the difference wrap: the same heights, read columns and bounds.
TEST(WaveRowLoops, EveryLoopGivesTheBaselineResults) {
    constexpr int stride = 256;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> small(-40000, 40000);
    for (int trial = 0; trial < 200; ++trial) {
        // Three rows and a cell either side; the row worked is the middle one.
        std::vector<int32_t> field(3 * stride + 2), previous(stride);
        for (int32_t& h : field) h = trial % 2 ? any(random) : small(random);
        for (int32_t& h : previous) h = trial % 2 ? any(random) : small(random);
        const int32_t* current = field.data() + 1 + stride;

        std::vector<int32_t> baseNext = previous, baseRead(stride);
        int32_t baseLow = 0, baseHigh = 0;
        waveRowVariants[0].loop(current, baseNext.data(), baseRead.data(), baseLow, baseHigh);
        for (const WaveRowVariant& loop : waveRowVariants) {
            if (!processorRunsHere(loop)) continue;
            std::vector<int32_t> next = previous, read(stride);
            int32_t low = 1, high = -1;
            loop.loop(current, next.data(), read.data(), low, high);
            EXPECT_EQ(next, baseNext) << loop.name << " trial " << trial;
            EXPECT_EQ(read, baseRead) << loop.name << " trial " << trial;
            EXPECT_EQ(low, baseLow) << loop.name;
            EXPECT_EQ(high, baseHigh) << loop.name;
        }
    }
}

// The texel copies against the plain one, each on its own copy of a bank of random texels: reads
// at their own columns, close enough together for one look-up a group, spread further apart, up
// to the bank's last texel, and into the row being written (each texel read after the ones
// before it are written, as the plain loop reads them).
TEST(CopyRowLoops, EveryLoopCopiesWhatThePlainLoopCopies) {
    constexpr int stride = 256;
    constexpr int bankTexels = 4 * stride;
    struct Case {
        int32_t spread;   // heights drawn from -spread..spread
        int rowStart;     // the row's first texel in the bank
        int outStart;     // where the copy is written in the bank; -1 outside it
    };
    const Case cases[] = {
        {0, stride, -1},
        {32 * 6, stride, -1},
        {32 * 60, 2 * stride, -1},
        {32 * 6, bankTexels - stride - 6, -1},   // reads up to the last texel
        {32 * 6, stride, stride + 3},            // reads of texels the row has just written
        {32 * 6, stride, stride - 5},
    };
    std::mt19937 random(11);
    std::vector<uint16_t> texels(bankTexels);
    for (uint16_t& t : texels) t = static_cast<uint16_t>(random());
    for (const Case& c : cases) {
        std::uniform_int_distribution<int32_t> height(-c.spread, c.spread);
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<int32_t> heights(stride);
            for (int32_t& h : heights) h = height(random);
            auto copy = [&](CopyRow loop) {
                std::vector<uint16_t> bank = texels, elsewhere(stride + 16, 0xBEEF);
                uint16_t* out = c.outStart < 0 ? elsewhere.data() + 8 : bank.data() + c.outStart;
                loop(bank.data() + c.rowStart, heights.data(), out, bankTexels - c.rowStart);
                bank.insert(bank.end(), elsewhere.begin(), elsewhere.end());
                return bank;
            };
            const std::vector<uint16_t> expected = copy(copyRowVariants[0].loop);
            for (const CopyRowVariant& loop : copyRowVariants) {
                if (processorRunsHere(loop)) {
                    ASSERT_EQ(copy(loop.loop), expected) << loop.name << ", spread " << c.spread << ", row at "
                                                         << c.rowStart << ", trial " << trial;
                }
            }
        }
    }
}
