// Key paths: the cubic, the one-slide-per-step window, its random draws and the wandering offsets.
#include <gtest/gtest.h>

#include "support/scene_records.h"

namespace {

float evaluate(const KeyPath& p, float now) {
    return hermiteStep(p.key[0], p.key[1], p.key[2], p.key[3],
                       p.keyTime[0], p.keyTime[1], p.keyTime[2], p.keyTime[3], now);
}

struct CubicCase {
    const char* name;
    KeyPath path;
    float now;
    float expected;
};

TEST(HermiteStep, BuiltInTablesAtKnownClocks) {
    // The window of A after one slide, with a new last key and time.
    const KeyPath slidA = {0, 100, 40, {70, 120, 130, 90}, {50, 100, 150, 180}, {}};
    const CubicCase cases[] = {
        {"A at its start gives key1", keyPathA, 0.0f, 70.0f},
        {"A halfway: t 0.5, m1 35, m2 30", keyPathA, 25.0f, 95.625f},
        {"B halfway: m1 -45, m2 -20", keyPathB, 25.0f, 81.875f},
        {"A at the segment end gives key2", keyPathA, 50.0f, 120.0f},
        {"the slid window continues from the same value", slidA, 50.0f, 120.0f},
        // t = 2: beyond the segment the cubic extrapolates instead of clamping.
        {"A extrapolated to t 2", keyPathA, 100.0f, 70.0f * 5.0f + 120.0f * -4.0f + 35.0f * 2.0f + 30.0f * 4.0f},
    };
    for (const CubicCase& c : cases) EXPECT_EQ(evaluate(c.path, c.now), c.expected) << c.name;
}

// A scene with its blocks: the object records and the three wandering paths of every object
// (A, B, A).
struct PathDemo {
    std::unique_ptr<SceneRecords> r = std::make_unique<SceneRecords>();
    SceneObject* records = r->scene.objectRecords;
    KeyPath* paths = r->scene.objectPaths;
};

TEST(StepKeyPath, ReturnsTheValueBeforeTheClockMovesAndSlidesWhenItReachesTheSegmentEnd) {
    PathDemo d;
    SceneRecords& r = *d.r;
    float ticks = 0.0f;
    KeyPath path = keyPathA;

    ticks = 49.5f;
    EXPECT_EQ(stepKeyPath(path, ticks, r.random), 70.0f);
    EXPECT_EQ(path.clock, 49.5f);
    EXPECT_EQ(path.keyTime[0], 0.0f) << "no slide before the end of the segment";
    EXPECT_EQ(r.random.state, 1u) << "no random number without a slide";

    // Reaching exactly keyTime1 slides in the same step: new key first, then the new time.
    path = keyPathA;
    ticks = 50.0f;
    Random reference;
    const float newKey = static_cast<float>(reference.rand() % 100 + 40);
    const float newTime = 150.0f + static_cast<float>(reference.rand() % 30 + 20);
    EXPECT_EQ(stepKeyPath(path, ticks, r.random), 70.0f);
    const KeyPath slid = {50, 100, 40, {70, 120, 130, newKey}, {50, 100, 150, newTime}, {}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(path.key[k], slid.key[k]) << "key " << k;
        EXPECT_EQ(path.keyTime[k], slid.keyTime[k]) << "key time " << k;
    }
    EXPECT_EQ(r.random.state, reference.state) << "exactly two draws";
    // Continuous across the slide: the next evaluation starts on the old key2.
    ticks = 0.0f;
    EXPECT_EQ(stepKeyPath(path, ticks, r.random), 120.0f);
}

TEST(StepKeyPath, AHugeStepSlidesOnceAndTheNextStepExtrapolates) {
    PathDemo d;
    SceneRecords& r = *d.r;
    float ticks = 0.0f;
    KeyPath path = keyPathA;
    ticks = 200.0f;  // past keyTime2 and keyTime3
    stepKeyPath(path, ticks, r.random);
    EXPECT_EQ(path.keyTime[0], 50.0f);
    EXPECT_EQ(path.keyTime[1], 100.0f);
    Random twoDraws;
    twoDraws.rand();
    twoDraws.rand();
    EXPECT_EQ(r.random.state, twoDraws.state);

    const KeyPath before = path;
    const float value = stepKeyPath(path, ticks, r.random);
    EXPECT_EQ(value, evaluate(before, 200.0f));  // t = 3 in the slid window
    EXPECT_NE(value, before.key[1]);
    EXPECT_NE(value, before.key[2]);
}

TEST(StepKeyPath, RecordRangeServesObjectPathsWhileSharedPathsUseTheirOwn) {
    // An unusual record: range 7 from 1000. Object paths honour it, shared paths ignore it.
    const KeyPath odd = {0, 7.9f, 1000.5f, {1, 2, 3, 4}, {0, 10, 20, 30}, {}};
    struct Case {
        const char* name;
        float (*step)(KeyPath&, float, Random&);
        int range;
        int base;
    };
    const Case cases[] = {{"stepKeyPath", stepKeyPath, 7, 1000}, {"stepSharedPath", stepSharedPath, 100, 40}};
    for (const Case& c : cases) {
        PathDemo d;
        d.r->random.state = 12345;
        Random reference{12345};
        KeyPath path = odd;
        c.step(path, 10.0f, d.r->random);
        EXPECT_EQ(path.key[3], static_cast<float>(reference.rand() % c.range + c.base)) << c.name;
        EXPECT_EQ(path.keyTime[3], 30.0f + static_cast<float>(reference.rand() % 30 + 20)) << c.name;
    }
}

TEST(UpdateWander, OnlyWanderingObjectsStepTheirPathsInObjectAndAxisOrder) {
    PathDemo d;
    SceneRecords& r = *d.r;
    float ticks = 0.0f;
    d.records[2].wander = 1.0f;
    d.records[5].wander = 0.5f;  // any nonzero value is on
    d.records[4].offsetX = 33.0f;
    d.paths[5 * 3 + 1].range = 11.0f;  // half range 5.5 for object 5's offsetY

    ticks = 0.0f;
    updateWander(r.scene, ticks, r.random);
    // The first frame: A, B, A at clock 0 (70, 120, 70) less half the range.
    EXPECT_EQ(d.records[2].offsetX, 20.0f);
    EXPECT_EQ(d.records[2].offsetY, 70.0f);
    EXPECT_EQ(d.records[2].offsetZ, 20.0f);
    EXPECT_EQ(d.records[5].offsetY, 114.5f);
    EXPECT_EQ(d.records[4].offsetX, 33.0f) << "an object that does not wander keeps its offsets";

    // A frame that slides all six paths draws key then time for each, object 2 before 5.
    ticks = 50.0f;
    updateWander(r.scene, ticks, r.random);
    Random reference;
    for (int object : {2, 5}) {
        for (int axis = 0; axis < 3; ++axis) {
            const KeyPath& p = d.paths[object * 3 + axis];
            const int range = (object == 5 && axis == 1) ? 11 : 100;
            EXPECT_EQ(p.key[3], static_cast<float>(reference.rand() % range + 40)) << object << "/" << axis;
            EXPECT_EQ(p.keyTime[3], 150.0f + static_cast<float>(reference.rand() % 30 + 20));
        }
    }
    for (int object : {0, 4, 28}) {
        EXPECT_EQ(d.paths[object * 3].clock, 0.0f) << "paths of object " << object << " stand still";
    }
}

}  // namespace
