// Morph animation: shapes from the bank, the per-coordinate key windows and the per-frame morph step.
#include <cstdint>
#include <cstring>

#include "scene/scene.h"
#include "shell/numeric.h"
#include "shell/random.h"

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

void setCoordinate(Point4& point, int c, float value) {
    if (c == 0) point.x = value;
    else if (c == 1) point.y = value;
    else point.z = value;
}

}  // namespace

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
        for (int32_t j = 0; j < points; ++j) {
            Point4& point = scene.objectPoints[base + j];
            for (int c = 0; c < 3; ++c) {
                const KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                setCoordinate(point, c, hermiteStep(keys.key[0], keys.key[1], keys.key[2], keys.key[3],
                                                    o.morphKeyTime0, o.morphKeyTime1, o.morphKeyTime2,
                                                    o.morphKeyTime3, o.morphClock));
            }
        }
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
