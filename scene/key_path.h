// Key paths: endless random smooth curves of one value over time, and their cubic.
#pragma once

struct Demo;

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
float stepKeyPath(Demo& demo, KeyPath& path);
float stepSharedPath(Demo& demo, KeyPath& path);
void updateWander(Demo& demo);
