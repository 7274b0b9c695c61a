// A demo laid out by start-up's block layout.
#include "support/laid_out_demo.h"

#include <gtest/gtest.h>

#include <cstring>

// Builds a Demo for tests and tears it down. The totals are summed before the layout that sizes
// blocks from them; the counts and a zeroed chunky buffer follow. The deleter frees blocks and
// buffer first, because the registry, pointer and platform hooks it uses live inside the Demo.
void ReleaseLaidOutDemo::operator()(Demo* demo) const {
    releaseBlocks(demo->blocks, demo->platform);
    releaseMemory(demo->platform, demo->shell.chunkyBuffer);
    delete demo;
}

LaidOutDemo laidOutDemo(const std::vector<ObjectCounts>& counts) {
    LaidOutDemo demo(new Demo);
    Scene& scene = demo->scene;
    for (const ObjectCounts& c : counts) {
        scene.totalPoints += c.pointCount;
        scene.totalTriangles += c.triangleCount;
    }
    const Problem problem = layOutBlocks(*demo);
    EXPECT_FALSE(problem) << problem.text;
    // Copied only after the layout, since the counts table is itself a block.
    if (!counts.empty()) std::memcpy(scene.objectCounts, counts.data(), counts.size() * sizeof(ObjectCounts));
    attachChunkyBuffer(*demo, static_cast<uint16_t*>(allocateMemory(demo->platform, chunkyBufferBytes)));
    std::memset(demo->shell.chunkyBuffer, 0, chunkyBufferBytes);
    return demo;
}
