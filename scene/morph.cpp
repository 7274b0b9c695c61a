// Morph animation: shapes from the bank, the per-coordinate key windows and the per-frame morph step.
#include <cstdint>
#include <cstring>

#include "scene/scene.h"
#include "ground/numeric.h"
#include "ground/random.h"

namespace {

// Point j of a shape block; a point that would lie past the end of the bank reads as zeros.
Point4 shapePoint(const Scene& scene, const uint8_t* block, int64_t j) {
    Point4 point{};
    const int64_t at = (block - scene.animationBank) + shapeCountBytes + j * shapePointBytes;
    if (at + shapePointBytes <= static_cast<int64_t>(scene.animationBankBytes)) {
        std::memcpy(&point, scene.animationBank + at, sizeof point);
    }
    return point;
}

float coordinate(const Point4& point, int c) { return c == 0 ? point.x : c == 1 ? point.y : point.z; }

// Four floats worked on lane by lane, each lane exactly as a float alone: a point's x, y and z,
// and z again to fill the fourth.
typedef float Lanes4 __attribute__((vector_size(16)));

// A point at the morph's moment from the key windows of its three coordinates: the divisions of
// the three go together.
void morphPoint(Point4& point, const KeyPath* keys, const HermiteWeights& weights) {
    const KeyPath &x = keys[0], &y = keys[1], &z = keys[2];
    auto key = [&](int k) { return Lanes4{x.key[k], y.key[k], z.key[k], z.key[k]}; };
    const Lanes4 at = hermiteAt(weights, key(0), key(1), key(2), key(3));
    point.x = at[0];
    point.y = at[1];
    point.z = at[2];
}

// The morph set-up of one object: selects it alone and loads its keys from shapes k and k + 1.
void fillMorphKeys(Scene& scene, int object, int shape, const float keyTimes[4], int lastShape) {
    SceneObject* records = scene.objectRecords;
    for (int i = 0; i < morphObjectCount; ++i) records[i].morphSelect = i == object ? 1.0f : 0.0f;
    SceneObject& r = records[object];
    r.morphKeyTime0 = keyTimes[0];
    r.morphKeyTime1 = keyTimes[1];
    r.morphKeyTime2 = keyTimes[2];
    r.morphKeyTime3 = keyTimes[3];
    r.morphClock = 0.0f;
    r.morphShape = static_cast<float>(shape);
    r.morphShapeLast = static_cast<float>(lastShape);
    r.morphShapeFirst = static_cast<float>(shape);
    loadMorphKeys(scene, shape);
}

}  // namespace

void setUpMorphs(Scene& scene) {
    resetObjects(scene);
    const float keyTimes[4] = {0.0f, 50.0f, 100.0f, 150.0f};
    const float quickKeyTimes[4] = {0.0f, 20.0f, 40.0f, 60.0f};
    fillMorphKeys(scene, 0, 0, keyTimes, 2);
    fillMorphKeys(scene, 1, 3, keyTimes, 5);
    scene.objectRecords[2].morphGapBase = 20.0f;
    scene.objectRecords[2].morphGapRange = 0.0f;
    fillMorphKeys(scene, 2, 10, quickKeyTimes, 11);
    fillMorphKeys(scene, 3, 6, keyTimes, 9);
    for (int i = 0; i < morphObjectCount; ++i) scene.objectRecords[i].morphSelect = 1.0f;
}

const uint8_t* findShape(const Scene& scene, int shape) {
    if (scene.shapeCount == 0) return scene.animationBank + scene.shapeWalkEnd;
    if (shape <= 0) return scene.animationBank + scene.shapeOffsets[0];
    if (shape < scene.shapeCount) return scene.animationBank + scene.shapeOffsets[shape];
    // Past the last whole block: where the walk stopped, which reads as empty in the zero tail.
    return scene.animationBank + scene.shapeWalkEnd;
}

void loadMorphKeys(Scene& scene, int shape) {
    const uint8_t* from = findShape(scene, shape);
    const uint8_t* to = findShape(scene, shape + 1);
    int64_t base = 0;
    for (int i = 0; i < objectCount; ++i) {
        const int32_t points = scene.objectCounts[i].pointCount;
        if (isOn(scene.objectRecords[i].morphSelect)) {
            // Windows (from, to, from, to): the first frames move towards shape + 1.
            for (int32_t j = 0; j < points; ++j) {
                const Point4 a = shapePoint(scene, from, j);
                const Point4 b = shapePoint(scene, to, j);
                for (int c = 0; c < 3; ++c) {
                    KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                    keys.key[0] = coordinate(a, c);
                    keys.key[1] = coordinate(b, c);
                    keys.key[2] = coordinate(a, c);
                    keys.key[3] = coordinate(b, c);
                }
            }
        }
        base += points;
    }
}

void updateMorph(Scene& scene, float ticks, Random& random) {
    int64_t base = 0;
    for (int i = 0; i < objectCount; ++i) {
        const int32_t points = scene.objectCounts[i].pointCount;
        SceneObject& o = scene.objectRecords[i];
        if (!isOn(o.morphing)) {
            base += points;
            continue;
        }
        const HermiteWeights weights =
            hermiteWeights(o.morphKeyTime0, o.morphKeyTime1, o.morphKeyTime2, o.morphKeyTime3, o.morphClock);
        for (int32_t j = 0; j < points; ++j)
            morphPoint(scene.objectPoints[base + j], scene.morphKeys + (base + j) * 3, weights);
        o.morphClock += ticks;
        if (o.morphClock >= o.morphKeyTime1) {
            // One slide per frame, however far the clock ran: the next shape of the cycle enters.
            o.morphKeyTime0 = o.morphKeyTime1;
            o.morphKeyTime1 = o.morphKeyTime2;
            o.morphKeyTime2 = o.morphKeyTime3;
            const int32_t gapRange = truncToInt32(o.morphGapRange);
            const int gap = gapRange != 0 ? random.rand() % gapRange : 0;
            o.morphKeyTime3 = o.morphKeyTime2 + static_cast<float>(truncToInt32(static_cast<float>(gap) + o.morphGapBase));

            const uint8_t* shape = findShape(scene, truncToInt32(o.morphShape));
            for (int32_t j = 0; j < points; ++j) {
                const Point4 target = shapePoint(scene, shape, j);
                for (int c = 0; c < 3; ++c) {
                    KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                    keys.key[0] = keys.key[1];
                    keys.key[1] = keys.key[2];
                    keys.key[2] = keys.key[3];
                    keys.key[3] = coordinate(target, c);
                }
            }
            if (o.morphShape == o.morphShapeLast) o.morphShape = o.morphShapeFirst;
            else o.morphShape = o.morphShape + 1.0f;
        }
        base += points;
    }
}
