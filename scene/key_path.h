// Key paths: endless random smooth curves of one value over time, and their cubic.
#pragma once

#include "shell/random.h"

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
// The path's value at its clock; then the clock moves on by ticks and, at the end of the running
// segment, the window slides by one key drawn from random within the record's range.
float stepKeyPath(KeyPath& path, float ticks, Random& random);
// The same over the fixed range of the shared paths.
float stepSharedPath(KeyPath& path, float ticks, Random& random);
// The offsets of every wandering object from its three key paths, centred around zero.
void updateWander(Scene& scene, float ticks, Random& random);
