// Key paths: endless random smooth curves of one value over time, and their cubic.
#pragma once

#include "ground/random.h"

struct Scene;

// Sixteen floats; the running segment goes from key[1] (at keyTime[0]) to key[2] (at keyTime[1]).
struct KeyPath {
    float clock;
    float range;   // random range of new key values; at least 1
    float base;    // smallest new key value
    float key[4];
    float keyTime[4];
    float unused[5];
};
static_assert(sizeof(KeyPath) == 64);

// The built-in starting records.
constexpr KeyPath keyPathA = {0, 100, 40, {50, 70, 120, 130}, {0, 50, 100, 150}, {}};
constexpr KeyPath keyPathB = {0, 100, 40, {140, 120, 50, 80}, {0, 50, 100, 150}, {}};
constexpr KeyPath keyPathC = {0, 100, 40, {140, 120, 50, 80}, {0, 50, 100, 149}, {}};

float hermiteStep(float k0, float k1, float k2, float k3,
                  float t0, float t1, float t2, float t3, float now);

// What a hermite step works out from the key times and the moment alone, for paths that share
// them (the coordinates of a morph) to work out once: hermiteAt(hermiteWeights(t0, t1, t2, t3,
// now), k0, k1, k2, k3) is hermiteStep(k0, k1, k2, k3, t0, t1, t2, t3, now) to the bit, the
// same operations on the same values.
struct HermiteWeights {
    float key1, key2;            // the weights of k1 and k2
    float tangent1, tangent2;    // the weights of the tangents m1 and m2
    float span, before, after;   // t2 - t1, t2 - t0, t3 - t1
};
HermiteWeights hermiteWeights(float t0, float t1, float t2, float t3, float now);
// Tangents at both ends of the segment, each scaled to the length of the segment after it.
template <typename Value>
Value hermiteAt(const HermiteWeights& w, Value k0, Value k1, Value k2, Value k3) {
    const Value m1 = (k2 - k0) * w.span / w.before;
    const Value m2 = (k3 - k1) * w.span / w.after;
    return k1 * w.key1 + k2 * w.key2 + m1 * w.tangent1 + m2 * w.tangent2;
}
// The path's value at its clock; then the clock moves on by ticks and, at the end of the running
// segment, the window slides by one key drawn from random within the record's range.
float stepKeyPath(KeyPath& path, float ticks, Random& random);
// The same over the fixed range of the shared paths.
float stepSharedPath(KeyPath& path, float ticks, Random& random);
// The offsets of every wandering object from its three key paths, centred around zero.
void updateWander(Scene& scene, float ticks, Random& random);
