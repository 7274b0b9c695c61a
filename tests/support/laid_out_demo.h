// A demo laid out by start-up's block layout, for tests that drive steps on small scenes.
#pragma once

#include <memory>
#include <vector>

#include "run/demo.h"

// Gives back every block of a laid-out demo, and its chunky buffer, before deleting it.
struct ReleaseLaidOutDemo {
    void operator()(Demo* demo) const;
};
using LaidOutDemo = std::unique_ptr<Demo, ReleaseLaidOutDemo>;

// A demo with every block start-up lays out (all but the animation bank), sized for objects
// 0..counts.size()-1 having the given point and triangle counts and the others none, the counts
// in scene.objectCounts, and a 320x200 chunky buffer; every block zero-filled. Platform hooks
// set on the returned demo before its blocks are released must keep the C runtime's allocator.
LaidOutDemo laidOutDemo(const std::vector<ObjectCounts>& counts = {});

// A pool's run that calls the job for each of its workers one after another on this thread, the
// last first; the pool pointer is the worker count (an int32_t).
inline void runOneAfterAnother(void* pool, WorkerJob job, void* context) {
    for (int32_t w = *static_cast<const int32_t*>(pool) - 1; w >= 0; --w) job(context, w);
}
