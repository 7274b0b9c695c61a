// Key paths: the cubic Hermite segment, the sliding random key window and the wandering offsets.
#include "scene/key_path.h"

#include <cstdint>

#include "scene/scene.h"
#include "ground/numeric.h"

namespace {

// New key times lie gapBase .. gapBase + gapRange - 1 ticks after the last one.
constexpr int keyGapRange = 30;
constexpr int keyGapBase = 20;

// The fixed value range of the shared paths, whatever their records hold.
constexpr int sharedRange = 100;
constexpr int sharedBase = 40;

// Evaluates the path at its clock, advances the clock by this frame's ticks and, once the clock
// has reached the end of the running segment, slides the window by exactly one key.
float stepPath(KeyPath& path, float ticks, Random& random, int range, int base) {
    const float value = hermiteStep(path.key[0], path.key[1], path.key[2], path.key[3],
                                    path.keyTime[0], path.keyTime[1], path.keyTime[2],
                                    path.keyTime[3], path.clock);
    path.clock += ticks;
    if (path.clock >= path.keyTime[1]) {
        path.key[0] = path.key[1];
        path.key[1] = path.key[2];
        path.key[2] = path.key[3];
        const int64_t newKey = random.rand() % range + static_cast<int64_t>(base);
        path.key[3] = static_cast<float>(newKey);
        path.keyTime[0] = path.keyTime[1];
        path.keyTime[1] = path.keyTime[2];
        path.keyTime[2] = path.keyTime[3];
        const int gap = random.rand() % keyGapRange + keyGapBase;
        path.keyTime[3] = path.keyTime[2] + static_cast<float>(gap);
    }
    return value;
}

// Half of a path's whole range: the offset that centres its values around zero.
double halfRange(const KeyPath& path) { return truncToInt32(path.range) * 0.5; }

// A wandering offset: the path's value shifted down by half its range, rounded once to float.
float centredStep(KeyPath& path, float ticks, Random& random) {
    const double half = halfRange(path);
    const float value = stepKeyPath(path, ticks, random);
    return static_cast<float>(static_cast<double>(value) - half);
}

}  // namespace

HermiteWeights hermiteWeights(float t0, float t1, float t2, float t3, float now) {
    const float t = (now - t0) / (t1 - t0);
    const float tt = t * t;
    const float ttt = tt * t;
    return {2.0f * ttt - 3.0f * tt + 1.0f, 3.0f * tt - 2.0f * ttt, ttt - 2.0f * tt + t, ttt - tt,
            t2 - t1, t2 - t0, t3 - t1};
}

float hermiteStep(float k0, float k1, float k2, float k3,
                  float t0, float t1, float t2, float t3, float now) {
    return hermiteAt(hermiteWeights(t0, t1, t2, t3, now), k0, k1, k2, k3);
}

float stepKeyPath(KeyPath& path, float ticks, Random& random) {
    // The range divides the random draw; the records are built in with ranges of at least 1.
    return stepPath(path, ticks, random, truncToInt32(path.range), truncToInt32(path.base));
}

float stepSharedPath(KeyPath& path, float ticks, Random& random) {
    return stepPath(path, ticks, random, sharedRange, sharedBase);
}

void updateWander(Scene& scene, float ticks, Random& random) {
    for (int i = 0; i < objectCount; ++i) {
        SceneObject& o = scene.objectRecords[i];
        if (!isOn(o.wander)) continue;
        KeyPath* paths = scene.objectPaths + 3 * i;
        o.offsetX = centredStep(paths[0], ticks, random);
        o.offsetY = centredStep(paths[1], ticks, random);
        o.offsetZ = centredStep(paths[2], ticks, random);
    }
}
