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

// A pool's run that does the job's parts one at a time on this thread, the last first.
inline void runOneAfterAnother(void*, WorkerJob job, void* context, int32_t parts) {
    for (int32_t p = parts - 1; p >= 0; --p) job(context, p, p + 1);
}
