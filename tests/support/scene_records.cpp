// The scene's and the renderer's blocks for tests, from their own block functions.
#include "support/scene_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Assembles a Scene and a Renderer without a Demo by taking each listed block through its owner's
// block function. The totals must be summed before the loops, because the renderer's blocks are
// sized from them; a failed block is reported as a test failure and the loop goes on. The registry
// collects the blocks for the destructor to release.
constexpr BlockId sceneBlocks[] = {blockObjectPaths,   blockMorphKeys,      blockObjectCounts,    blockTriangleAttributes,
                                   blockObjectRecords, blockViewPoints,     blockVertexNormals,   blockVertexShades,
                                   blockTriangles,     blockTriangleIndices, blockObjectPoints,   blockObjectTriangles};
constexpr BlockId rendererBlocks[] = {blockGouraudTable,  blockEdgeRecords,  blockFaceNodes,
                                      blockTriangleRecord, blockDepthBuckets, blockWorkerBuckets,
                                      blockBucketCounts,  blockScreenPoints, blockDrawOrder};

}  // namespace

SceneRecords::SceneRecords(const std::vector<ObjectCounts>& counts) {
    for (const ObjectCounts& c : counts) {
        scene.totalPoints += c.pointCount;
        scene.totalTriangles += c.triangleCount;
    }
    const BlockSource source{blocks, platform};
    for (BlockId id : sceneBlocks) {
        const Problem problem = takeSceneBlock(scene, source, id);
        EXPECT_FALSE(problem) << problem.text;
    }
    for (BlockId id : rendererBlocks) {
        const Problem problem = takeRendererBlock(render, source, id, scene.totalPoints, scene.totalTriangles);
        EXPECT_FALSE(problem) << problem.text;
    }
    // The table being filled is one of the blocks taken above, so this copy cannot come earlier;
    // the check skips an empty list.
    if (!counts.empty()) std::memcpy(scene.objectCounts, counts.data(), counts.size() * sizeof(ObjectCounts));
    // Points into the target vector, so resizing that vector would leave the renderer with a
    // dangling pointer.
    render.renderTarget = target.data();
    render.renderPitch = screenWidth;
}

SceneRecords::~SceneRecords() { releaseBlocks(blocks, platform); }
