// The part script: part changes and their settings, part clocks, the depth bounce, the path
// drive, the morph gate and the frame order, driven through sequenceStep with chosen ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "run/demo.h"
#include "support/captured_output.h"
#include "support/data_fixture.h"
#include "support/render_scene.h"

namespace {

// A demo with every block the frame touches, and no triangles to draw.
struct ScriptDemo {
    LaidOutDemo demo = laidOutDemo();
    std::span<uint16_t> screen{demo->shell.chunkyBuffer, screenPixels};

    ScriptDemo() {
        Demo& d = *demo;
        for (int i = 0; i < objectCount; ++i) {
            SceneObject& o = d.scene.objectRecords[i];
            o.centerX = 160.0f;
            o.centerY = 100.0f;
            o.morphGapBase = 30.0f;
            o.morphGapRange = 30.0f;
        }
        std::fill(screen.begin(), screen.end(), uint16_t{0x5555});
        std::fill_n(d.assets.endPicture, screenPixels, uint16_t{0x0F0F});
        // The water was set up by the first frame of the run, long before the parts tested here.
        Water& water = d.effects.water;
        water.waterFirstCall = false;
        water.currentField = water.waterHeightsB;
        water.previousField = water.waterHeightsA;
    }

    SceneObject& operator[](int i) { return demo->scene.objectRecords[i]; }
    Sequence& sequence() { return demo->sequence; }

    void at(int part, float clock) {
        sequence().partNumber = static_cast<float>(part);
        sequence().partClock = clock;
    }

    void frame(float ticks) {
        sequenceStep(*demo, ticks);
    }
};

TEST(SequenceStep, OneLongFrameFromPart4PassesEveryChangeAndLandsInPart9) {
    ScriptDemo d;
    d.at(3, 0.0f);
    d.frame(0.0f);
    ASSERT_EQ(d.sequence().partNumber, 4.0f);

    // Every later check adds the same 700 ticks to the clock the change before left at 0.
    d.frame(700.0f);
    EXPECT_EQ(d.sequence().partNumber, 9.0f);
    EXPECT_EQ(d.sequence().partClock, 700.0f);

    for (int i : {12, 13, 1, 17, 15, 16, 14, 11, 2, 20, 21, 18}) EXPECT_EQ(d[i].active, 0.0f) << "object " << i;
    for (int i : {3, 6}) EXPECT_EQ(d[i].active, 1.0f) << "object " << i;
    // Each bouncing part ran its bounce on the objects its change had just placed at 115.
    for (int i : {17, 15, 16, 14, 11, 2}) EXPECT_EQ(d[i].offsetZ, 115.0f - 700.0f) << "object " << i;
    EXPECT_EQ(d[2].morphing, 1.0f);
    // Part 7 ended before its path drive: objects 20 and 21 keep the change's centres.
    EXPECT_EQ(d[20].centerX, 220.0f);
    EXPECT_EQ(d[12].centerX, 100.0f);
    EXPECT_EQ(d[12].offsetZ, 15.0f);
    EXPECT_EQ(d[21].spinX, 2.0f);
    // Object 18 keeps the settings of part 8; object 6 has those of part 9 over those of part 7.
    EXPECT_EQ(d[18].spinZ, 4.0f);
    EXPECT_EQ(d[18].blendMode, 1.0f);
    EXPECT_EQ(d[6].spinZ, 2.0f);
    EXPECT_EQ(d[6].spinY, 4.0f);
    const SceneObject& o3 = d[3];
    EXPECT_EQ(o3.lit, 1.0f);
    EXPECT_EQ(o3.offsetZ, -115.0f);
    EXPECT_EQ(o3.morphing, 1.0f);
    EXPECT_EQ(o3.spinZ, 2.0f);
    EXPECT_EQ(o3.spinY, 2.0f);
    EXPECT_EQ(o3.lightSpinY, -1.0f);
    EXPECT_EQ(o3.blendMode, 1.0f);
    EXPECT_EQ(o3.translate, 1.0f);
    EXPECT_EQ(o3.morphClock, 700.0f) << "part 9's morphing object morphs in the frame it appears";
    EXPECT_EQ(d.demo->effects.water.waterSourceSlot, 23);
    EXPECT_EQ(d.demo->effects.water.waterTargetSlot, 20);
    EXPECT_EQ(d.demo->render.renderTarget, d.screen.data());
    EXPECT_EQ(d.demo->render.renderPitch, 320);
}

// One slot value a part change writes.
struct Setting {
    int object;
    int slot;
    float value;
};

std::vector<Setting> settingsOf(std::initializer_list<int> objects, std::initializer_list<std::pair<int, float>> slots) {
    std::vector<Setting> out;
    for (int object : objects) {
        for (auto [slot, value] : slots) out.push_back({object, slot, value});
    }
    return out;
}

float slotOf(const SceneObject& record, int slot) {
    float slots[128];
    std::memcpy(slots, &record, sizeof slots);
    return slots[slot];
}

// A value no change writes, different for every slot of every record.
float marker(int object, int slot) { return 1000.0f + static_cast<float>(object * 128 + slot); }

TEST(ChangePart, EachChangeWritesExactlyItsSettings) {
    // The unlit objects of parts 4 to 9, centred, drawn by the opaque or additive filler.
    const std::initializer_list<std::pair<int, float>> bouncer = {
        {slotActive, 1}, {slotAngleZ, -20}, {slotAngleX, -30}, {slotOffsetZ, 115}, {slotSpinY, 3},
        {slotCenterX, 160}, {slotCenterY, 100}, {slotBlendMode, 1}, {slotTranslate, 1}};
    struct Change {
        int part;
        std::vector<std::vector<Setting>> settings;
        int sourceSlot, targetSlot;  // of the water after the change
    };
    const Change changes[] = {
        {-3, {}, 5, 6},
        {-2, {}, 5, 6},
        {-1, {}, 5, 6},
        {0,
         {settingsOf({0}, {{slotActive, 1}, {slotLit, 1}, {slotMorphing, 1}, {slotSpinZ, 4}, {slotSpinY, 4},
                           {slotSpinX, 4}, {slotLightSpinY, -1}, {slotCenterX, 360}, {slotCenterY, 300}}),
          settingsOf({1}, {{slotActive, 1}, {slotLit, 1}, {slotOffsetZ, 115}, {slotOrbit, 1}, {slotMorphing, 1},
                           {slotSpinZ, 4}, {slotSpinY, 4}, {slotSpinX, 4}, {slotOrbitSpinY, 4}, {slotCenterX, 360},
                           {slotCenterY, 300}}),
          settingsOf({19}, {{slotActive, 1}, {slotOffsetZ, 99}, {slotSpinZ, 2}, {slotCenterX, 50}, {slotCenterY, 140},
                            {slotBlendMode, 2}, {slotTranslate, 1}})},
         5, 6},
        {1, {settingsOf({0, 1}, {{slotCenterX, 160}, {slotCenterY, 100}})}, 5, 6},
        {2,
         {settingsOf({0, 1}, {{slotActive, 0}, {slotLit, 0}, {slotMorphing, 0}}),
          settingsOf({8, 9, 10}, {{slotActive, 1}, {slotAngleY, 40}, {slotAngleX, 160}, {slotSpinY, 3}, {slotCenterY, 100}}),
          {{8, slotCenterX, 50}, {9, slotCenterX, 270}, {10, slotCenterX, 160}}},
         17, 6},
        {3, {settingsOf({8, 9, 10, 18}, {{slotActive, 0}})}, 5, 6},
        {4,
         {settingsOf({12, 13}, {{slotActive, 1}, {slotAngleX, -30}, {slotLit, 1}, {slotOffsetZ, 115}, {slotOrbit, 0},
                                {slotSpinY, 3}, {slotSpinX, 3}, {slotCenterX, 160}, {slotCenterY, 100},
                                {slotBlendMode, 2}, {slotTranslate, 1}}),
          settingsOf({1}, {{slotActive, 1}, {slotLit, 1}, {slotOffsetZ, 115}, {slotOrbit, 0}, {slotMorphing, 1},
                           {slotSpinZ, 3}, {slotSpinY, 3}, {slotSpinX, 3}, {slotLightSpinY, -1}, {slotTranslate, 1},
                           {slotWander, 1}}),
          settingsOf({17}, {{slotActive, 1}, {slotAngleZ, -10}, {slotAngleX, -30}, {slotOffsetZ, 115}, {slotSpinY, 3},
                            {slotCenterX, 160}, {slotCenterY, 100}, {slotBlendMode, 1}, {slotTranslate, 1}})},
         5, 6},
        {5, {settingsOf({12, 13, 1, 17}, {{slotActive, 0}}), settingsOf({16, 15}, bouncer)}, 5, 6},
        {6,
         {settingsOf({15, 16}, {{slotActive, 0}}), settingsOf({14, 11, 2}, bouncer),
          settingsOf({2}, {{slotMorphing, 1}})},
         5, 6},
        {7,
         {settingsOf({14, 11, 2}, {{slotActive, 0}}),
          settingsOf({6}, {{slotActive, 1}, {slotAngleZ, -10}, {slotAngleX, -30}, {slotOffsetZ, 115}, {slotSpinZ, 4},
                           {slotSpinY, 4}, {slotCenterX, 160}, {slotCenterY, 100}, {slotBlendMode, 1},
                           {slotTranslate, 1}}),
          settingsOf({20, 21}, {{slotActive, 1}, {slotAngleX, -30}, {slotLit, 1}, {slotOffsetZ, 15}, {slotOrbit, 0},
                                {slotSpinY, 2}, {slotSpinX, 2}, {slotCenterX, 220}, {slotCenterY, 100},
                                {slotBlendMode, 2}, {slotTranslate, 1}}),
          settingsOf({12, 13}, {{slotActive, 1}, {slotAngleX, -30}, {slotLit, 1}, {slotOffsetZ, 15}, {slotOrbit, 0},
                                {slotSpinY, 4}, {slotSpinX, 4}, {slotCenterX, 100}, {slotCenterY, 100},
                                {slotBlendMode, 2}, {slotTranslate, 1}})},
         5, 6},
        {8,
         {settingsOf({6, 12, 13, 20, 21}, {{slotActive, 0}}),
          settingsOf({18}, {{slotActive, 1}, {slotOffsetZ, 100}, {slotSpinZ, 4}, {slotCenterX, 160}, {slotCenterY, 100},
                            {slotBlendMode, 1}, {slotTranslate, 1}})},
         23, 6},
        {9,
         {settingsOf({18}, {{slotActive, 0}}),
          settingsOf({6}, {{slotActive, 1}, {slotAngleZ, -10}, {slotAngleX, -30}, {slotOffsetZ, 115}, {slotSpinZ, 2},
                           {slotCenterX, 160}, {slotCenterY, 100}, {slotBlendMode, 1}, {slotTranslate, 1}}),
          settingsOf({3}, {{slotActive, 1}, {slotLit, 1}, {slotOffsetZ, -115}, {slotMorphing, 1}, {slotSpinZ, 2},
                           {slotSpinY, 2}, {slotLightSpinY, -1}, {slotCenterX, 160}, {slotCenterY, 100},
                           {slotBlendMode, 1}, {slotTranslate, 1}})},
         5, 20},
        {10, {settingsOf({3, 6}, {{slotActive, 0}})}, 5, 6},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "change into part " << c.part);
        ScriptDemo d;
        for (int i = 0; i < objectCount; ++i) {
            float slots[128];
            for (int slot = 0; slot < 128; ++slot) slots[slot] = marker(i, slot);
            std::memcpy(&d[i], slots, sizeof slots);
        }
        d.demo->effects.water.waterSourceSlot = 5;
        d.demo->effects.water.waterTargetSlot = 6;
        d.at(c.part - 1, 37.5f);

        changePart(*d.demo, c.part);

        EXPECT_EQ(d.sequence().partNumber, static_cast<float>(c.part));
        if (c.part != 4) {
            EXPECT_EQ(d.sequence().partClock, 0.0f);
        }
        std::map<std::pair<int, int>, float> expected;
        for (const std::vector<Setting>& group : c.settings) {
            for (const Setting& s : group) expected[{s.object, s.slot}] = s.value;
        }
        for (int i = 0; i < objectCount; ++i) {
            for (int slot = 0; slot < 128; ++slot) {
                const auto found = expected.find({i, slot});
                const float want = found != expected.end() ? found->second : marker(i, slot);
                EXPECT_EQ(slotOf(d[i], slot), want) << "object " << i << " slot " << slot;
            }
        }
        EXPECT_EQ(d.demo->effects.water.waterSourceSlot, c.sourceSlot);
        EXPECT_EQ(d.demo->effects.water.waterTargetSlot, c.targetSlot);
        const bool cleared = std::all_of(d.screen.begin(), d.screen.end(), [](uint16_t p) { return p == 0; });
        const bool kept = std::all_of(d.screen.begin(), d.screen.end(), [](uint16_t p) { return p == 0x5555; });
        EXPECT_TRUE(c.part == 3 ? cleared : kept) << "only the change into part 3 clears the picture";
    }
}

TEST(SequenceStep, PartsEndInTheFrameTheirClockReachesTheLimit) {
    struct Case {
        int part;
        float clock, ticks;
        float partAfter, clockAfter;
    };
    const Case cases[] = {
        {2, 399.0f, 1.0f, 3, 0.0f},      // the 2 -> 3 frame runs nothing of part 3
        {2, 398.0f, 1.0f, 2, 399.0f},
        {4, 590.0f, 10.0f, 5, 10.0f},    // exactly 600; part 5 counts the same ticks afresh
        {4, 590.0f, 9.5f, 4, 599.5f},
        {5, 599.0f, 1.0f, 6, 1.0f},
        {6, 599.0f, 1.0f, 7, 1.0f},
        {7, 599.0f, 1.0f, 8, 1.0f},
        {8, 599.0f, 1.0f, 9, 1.0f},
        {9, 999.0f, 1.0f, 10, 0.0f},
        {9, 998.5f, 1.0f, 9, 999.5f},
        {10, 0.0f, 5000.0f, 10, 0.0f},   // part 10 lasts for ever and its clock stands
    };
    for (const Case& c : cases) {
        ScriptDemo d;
        d.at(c.part, c.clock);
        d.frame(c.ticks);
        EXPECT_EQ(d.sequence().partNumber, c.partAfter) << "part " << c.part << " at " << c.clock;
        EXPECT_EQ(d.sequence().partClock, c.clockAfter) << "part " << c.part << " at " << c.clock;
    }
}

TEST(SequenceStep, Part2EndsWithTheOnlyClearAndPart3LastsOneFrame) {
    ScriptDemo d;
    changePart(*d.demo, 0);
    changePart(*d.demo, 1);
    changePart(*d.demo, 2);
    d[18].active = 1.0f;
    d.at(2, 399.5f);
    d.frame(1.0f);
    ASSERT_EQ(d.sequence().partNumber, 3.0f);
    EXPECT_TRUE(std::all_of(d.screen.begin(), d.screen.end(), [](uint16_t p) { return p == 0; }));
    for (int i : {8, 9, 10, 18}) EXPECT_EQ(d[i].active, 0.0f) << "object " << i;
    EXPECT_EQ(d[19].active, 1.0f) << "object 19 stays until part 3's own frame";

    std::fill(d.screen.begin(), d.screen.end(), uint16_t{0x5555});
    d.frame(3.0f);
    EXPECT_EQ(d.sequence().partNumber, 4.0f);
    EXPECT_EQ(d.sequence().partClock, 3.0f);
    EXPECT_EQ(d[19].active, 0.0f);
    EXPECT_EQ(d[17].offsetZ, 112.0f) << "part 4's bounce already ran in that frame";
    EXPECT_TRUE(std::all_of(d.screen.begin(), d.screen.end(), [](uint16_t p) { return p == 0x5555; }))
        << "no clear after the one at the end of part 2";
    // Object 1 wanders from its first frame on (A, B, A at clock 0 less 50), and objects 12 and
    // 13 take its position of the same frame.
    EXPECT_EQ(d[1].offsetX, 20.0f);
    EXPECT_EQ(d[1].offsetY, 70.0f);
    EXPECT_EQ(d[1].offsetZ, 20.0f);
    for (int i : {12, 13}) {
        EXPECT_EQ(d[i].offsetX, 20.0f) << "object " << i;
        EXPECT_EQ(d[i].offsetY, 70.0f) << "object " << i;
        EXPECT_EQ(d[i].offsetZ, 20.0f) << "object " << i;
    }
}

TEST(SequenceStep, DepthBounceTurnsOnTheTestedObjectAndMovesTheOthersAlong) {
    struct Case {
        int part;
        float stepBefore;
        std::vector<std::pair<int, float>> before;  // object, offsetZ
        float stepAfter;
        std::vector<std::pair<int, float>> after;
    };
    const Case cases[] = {
        {4, 1.0f, {{17, 50.0f}}, 1.0f, {{17, 52.0f}}},                      // between the limits
        {4, 1.0f, {{17, 115.0f}}, -1.0f, {{17, 113.0f}}},                   // the top turns it down
        {5, -1.0f, {{15, 0.0f}, {16, -60.0f}}, 1.0f, {{15, 2.0f}, {16, -58.0f}}},  // 16 is tested
        {5, -1.0f, {{15, -60.0f}, {16, 0.0f}}, -1.0f, {{15, -62.0f}, {16, -2.0f}}},  // 15 is not
        {6, 1.0f, {{14, 115.0f}, {11, 10.0f}, {2, -3.0f}}, -1.0f, {{14, 113.0f}, {11, 8.0f}, {2, -5.0f}}},
    };
    for (const Case& c : cases) {
        ScriptDemo d;
        d.at(c.part, 0.0f);
        d.sequence().bounceStep = c.stepBefore;
        for (auto [object, z] : c.before) d[object].offsetZ = z;
        d.frame(2.0f);
        EXPECT_EQ(d.sequence().bounceStep, c.stepAfter) << "part " << c.part;
        for (auto [object, z] : c.after) EXPECT_EQ(d[object].offsetZ, z) << "part " << c.part << " object " << object;
    }
}

TEST(SequenceStep, Part7SteersTheLitPairsFromTheSharedPathsInItsFirstFrame) {
    ScriptDemo d;
    // The name sprite left the shared paths a quarter of the way into their first segment.
    for (KeyPath& p : d.demo->scene.sharedPaths) p.clock = 25.0f;
    const KeyPath c = keyPathC;
    const float fromC = hermiteStep(c.key[0], c.key[1], c.key[2], c.key[3],
                                    c.keyTime[0], c.keyTime[1], c.keyTime[2], c.keyTime[3], 25.0f);
    d.at(6, 599.0f);
    d.frame(1.0f);
    ASSERT_EQ(d.sequence().partNumber, 7.0f);
    for (int i : {12, 13}) {
        EXPECT_EQ(d[i].centerX, 95.625f) << "object " << i;
        EXPECT_EQ(d[i].centerY, 81.875f) << "object " << i;
    }
    for (int i : {20, 21}) {
        EXPECT_EQ(d[i].centerX, 95.625f + 150.0f) << "object " << i;
        EXPECT_EQ(d[i].centerY, fromC) << "object " << i;
    }
    EXPECT_NE(fromC, 81.875f) << "the fourth path's last key time differs from the second's";
    for (const KeyPath& p : d.demo->scene.sharedPaths) EXPECT_EQ(p.clock, 26.0f);

    // Leaving part 7 the drive stops: the paths stand still from the frame that enters part 8.
    d.at(7, 599.0f);
    d.frame(1.0f);
    ASSERT_EQ(d.sequence().partNumber, 8.0f);
    for (const KeyPath& p : d.demo->scene.sharedPaths) EXPECT_EQ(p.clock, 26.0f);
}

TEST(SequenceStep, MorphRunsOnlyWhileOneOfObjects0To3IsExactlyOn) {
    struct Case {
        float active[4];
        bool morphs;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false},
        {{0.5f, 0, 0, 0}, false},     // on for drawing, but not the gate's exact 1.0
        {{0, 0, 2.0f, 0}, false},
        {{0, 0, 0, 1.0f}, true},      // object 0 morphs while another one opens the gate
        {{0, 1.0f, 0, 0}, true},
    };
    for (const Case& c : cases) {
        ScriptDemo d;
        d.at(10, 0.0f);
        for (int i = 0; i < 4; ++i) d[i].active = c.active[i];
        d[0].morphing = 1.0f;
        d[0].morphKeyTime1 = 1000.0f;
        d.frame(5.0f);
        EXPECT_EQ(d[0].morphClock, c.morphs ? 5.0f : 0.0f)
            << c.active[0] << " " << c.active[1] << " " << c.active[2] << " " << c.active[3];
    }
}

TEST(SequenceStep, WaterRunsOnceInEveryFrameThatShowsIt) {
    struct Case {
        int part;
        float clock;
        float runs;  // water steps in the frame, seen as ticks added to the drop timer
    };
    const Case cases[] = {
        {-1, 0.0f, 1}, {2, 399.5f, 1},   // leaving part 2: before the change
        {3, 0.0f, 0},  {5, 0.0f, 0},
        {7, 599.5f, 1},                  // entering part 8: once, at part 8's own step
        {8, 0.0f, 1},  {8, 599.5f, 1},   // entering part 9: once, at part 9's step
        {9, 0.0f, 1},  {9, 999.5f, 1},   // leaving part 9: before the change
        {10, 0.0f, 0},
    };
    for (const Case& c : cases) {
        ScriptDemo d;
        d.at(c.part, c.clock);
        d.frame(1.0f);
        EXPECT_EQ(d.demo->effects.water.dropTimer, c.runs) << "part " << c.part << " at " << c.clock;
    }
}

TEST(SequenceStep, TheWholeRunFollowsThePartsInOrderAndMorphsOnlyIn0_1_4_6And9) {
    ScriptDemo d;
    d.demo->effects.water.waterFirstCall = true;
    std::vector<float> partsSeen;
    std::set<float> morphingParts;
    for (int frame = 0; frame < 3000 && d.sequence().partNumber != 10.0f; ++frame) {
        float clocks[4];
        for (int i = 0; i < 4; ++i) clocks[i] = d[i].morphClock;
        const float part = d.sequence().partNumber;
        if (partsSeen.empty() || partsSeen.back() != part) partsSeen.push_back(part);
        d.frame(7.0f);
        // The part in force when the morph runs: the script's own checks come before it, the
        // title step's checks of parts -4 to 1 after it.
        const float partAtMorph = part < 2.0f ? part : d.sequence().partNumber;
        for (int i = 0; i < 4; ++i) {
            if (d[i].morphClock != clocks[i]) morphingParts.insert(partAtMorph);
        }
        if (part == 3.0f) {
            EXPECT_EQ(d[1].morphClock, clocks[1] + 7.0f) << "the frame of part 3 morphs";
        }
        if (d.sequence().partNumber == 4.0f) {
            for (int i : {12, 13}) {
                ASSERT_EQ(d[i].offsetX, d[1].offsetX);
                ASSERT_EQ(d[i].offsetY, d[1].offsetY);
                ASSERT_EQ(d[i].offsetZ, d[1].offsetZ);
            }
        }
    }
    EXPECT_EQ(partsSeen, (std::vector<float>{-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(d.sequence().partNumber, 10.0f);
    // Including the one frame of part 3, which already runs part 4 with its morphing object 1.
    EXPECT_EQ(morphingParts, (std::set<float>{0, 1, 4, 6, 9}));
}

}  // namespace

namespace {

// The whole run over a complete data directory, through the real start-up and every effect.
TEST(SequenceRun, AFullDataDirectoryPlaysFromTheFadeToTheEndPicture) {
    DataFixture data;
    std::unique_ptr<Demo> demo = data.makeDemo();
    StdoutCapture capture;
    data.load(*demo);
    capture.finish();
    clearChunkyBuffer(*demo);
    const uint16_t* screen = demo->shell.chunkyBuffer;

    const int base0 = 0;  // object 0's first point
    const Point4 loaded0 = demo->scene.objectPoints[base0];
    bool morphedInPart0 = false;
    bool drewInPart4 = false;
    for (int frame = 0; frame < 20000 && demo->sequence.partNumber != 10.0f; ++frame) {
        sequenceStep(*demo, frame == 0 ? 0.0f : 5.0f);
        const float part = demo->sequence.partNumber;
        if (part == 0.0f) {
            const Point4 p = demo->scene.objectPoints[base0];
            morphedInPart0 = morphedInPart0 || p.x != loaded0.x || p.y != loaded0.y || p.z != loaded0.z;
        }
        if (part == 4.0f && !drewInPart4) {
            // Part 4 starts on a cleared screen: anything lit now was drawn by its objects.
            drewInPart4 = std::any_of(screen, screen + screenPixels, [](uint16_t p) { return p != 0; });
        }
    }
    ASSERT_EQ(demo->sequence.partNumber, 10.0f);
    EXPECT_TRUE(morphedInPart0) << "object 0 takes its shapes from the bank while it slides in";
    EXPECT_TRUE(drewInPart4);
    sequenceStep(*demo, 5.0f);
    EXPECT_TRUE(std::equal(screen, screen + screenPixels, demo->assets.endPicture));
    releaseBlocks(*demo);
    std::free(demo->shell.chunkyBuffer);  // the run itself never releases it
}

}  // namespace

namespace {

// A frame of the script over one big flat triangle of object 0 that covers the screen centre.
struct SheetFrame {
    // Facing the eye whichever way it is wound: one of the two triangles is drawn.
    RenderScene scene{{{{{-300, -300, 0, 0}, {300, -300, 0, 0}, {0, 300, 0, 0}}, {{0, 1, 2}, {0, 2, 1}}}},
                      RenderScene::InDemo{}};

    explicit SheetFrame(float part) {
        Demo& demo = scene.demo();
        for (int i = 0; i < titlePicturePixels; ++i) demo.assets.titlePictures[i] = static_cast<uint16_t>(i * 7 + 1);
        std::fill(scene.target().begin(), scene.target().end(), uint16_t{0x1234});
        std::fill_n(scene.textureSlot(2), textureSlotTexels, static_cast<uint16_t>(20 << 10 | 10 << 5 | 2));
        for (int t = 0; t < 2; ++t) scene.setTexture(0, t, {{{0, 0}, {0, 0}, {0, 0}}}, 2);
        for (int p = 0; p < demo.scene.totalPoints; ++p) demo.scene.vertexNormals[p] = {0, 0, 31, 0};
        scene.object(0).active = 1.0f;
        demo.sequence.partNumber = part;
    }
};

TEST(SequenceStep, TheNameSpriteBrightensTheObjectsDrawnInTheSameFrame) {
    uint16_t drawn[2];
    for (int blue = 0; blue < 2; ++blue) {
        SheetFrame frame(1.0f);
        uint8_t* names = frame.scene.demo().assets.nameSprites;
        for (size_t pixel = 0; pixel < nameSpriteFrames * nameSpriteFrameBytes; pixel += 4) {
            names[pixel + 1] = static_cast<uint8_t>(3 * blue);
        }
        sequenceStep(frame.scene.demo(), 0.0f);
        // The sprite starts at 70, 120 (shared paths A and B at clock 0) and covers 150, 150.
        drawn[blue] = frame.scene.pixel(150, 150);
    }
    ASSERT_NE(drawn[0], 0x1234) << "the object covers the pixel";
    ASSERT_LE(drawn[0] & 0x1F, 28);
    EXPECT_EQ(drawn[1], drawn[0] + 3);
}

TEST(SequenceStep, TheStillLogoCoversTheObjectsDrawnInTheSameFrame) {
    SheetFrame frame(-3.0f);
    sequenceStep(frame.scene.demo(), 0.0f);
    const uint16_t* logo = frame.scene.demo().assets.logoPicture;
    EXPECT_TRUE(std::equal(frame.scene.target().begin(), frame.scene.target().end(), logo));

    // The same frame without the title step shows the object there.
    SheetFrame later(5.0f);
    sequenceStep(later.scene.demo(), 0.0f);
    EXPECT_NE(later.scene.pixel(160, 100), 0x1234);
}

// While the logo slides, the rows each half has slid up from show the objects as the frame drew
// them (as in part -1, which draws the same and puts nothing over it), and the others the logo.
TEST(SequenceStep, TheSlidingLogoUncoversTheObjectsDrawnInTheSameFrame) {
    SheetFrame plain(-1.0f);
    sequenceStep(plain.scene.demo(), 0.0f);
    const std::vector<uint16_t> drawn(plain.scene.target().begin(), plain.scene.target().end());
    ASSERT_NE(drawn[99 * screenWidth + 160], 0x1234) << "the object covers the rows the test looks at";
    ASSERT_NE(drawn[199 * screenWidth + 160], 0x1234);

    for (int32_t slid : {-3, 0, 1, 37, 99, 100, 140}) {
        SCOPED_TRACE(slid);
        SheetFrame frame(-2.0f);
        frame.scene.demo().effects.title.slideRows = slid;
        sequenceStep(frame.scene.demo(), 0.0f);
        const uint16_t* logo = frame.scene.demo().assets.logoPicture;
        const int32_t s = std::clamp(slid, 0, 100);
        for (int y = 0; y < screenHeight; ++y) {
            const int half = y < 100 ? 0 : 100;
            const bool uncovered = y - half >= 100 - s;
            const uint16_t* want = uncovered ? &drawn[y * screenWidth] : logo + (y + s) * screenWidth;
            ASSERT_TRUE(std::equal(want, want + screenWidth, &frame.scene.target()[y * screenWidth])) << "row " << y;
        }
    }
}

}  // namespace
