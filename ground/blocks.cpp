// Start-up block allocation and release through the registry, and the block layout.
#include "ground/blocks.h"

#include <cstdint>
#include <cstring>

#include "render/triangle.h"
#include "run/demo.h"

namespace {

// What each block holds, for the message of a failed allocation.
constexpr const char* blockNames[] = {
    "the name sprite frames", "the water heights A", "the water heights B", "the end picture",
    "data/bump2.ch",          "data/sine.ch",        "data/sine2.ch",       "data/bumppic.ch",
    "the digit font",         "the texture bank",    "the objects' key paths", "the morph keys",
    "the object counts",      "the gouraud table",   "the edge records",    "the triangle attributes",
    "the object records",     "the view points",     "the vertex normals",  "the vertex shades",
    "the triangles",          "the triangle indices", "the face nodes",     "the triangle record",
    "the title pictures",     "the fade picture",    "the object points",   "the object triangles",
    "the depth buckets",      "the workers' depth buckets", "the bucket counts", "the screen points",
    "the drawing order",      "data/nightowl3",      "the animation bank",
};
static_assert(sizeof blockNames / sizeof blockNames[0] == blockCount, "one name per block");

// Allocates block id of `bytes` bytes into `into`.
template <typename T>
Problem take(Demo& demo, BlockId id, size_t bytes, T*& into) {
    Problem problem;
    into = static_cast<T*>(allocateBlock(demo.blocks, demo.platform, id, bytes, problem));
    return problem;
}

// Allocates block id as an array of `count` elements into `into`; a size that does not fit
// size_t is a memory problem.
template <typename T>
Problem takeArray(Demo& demo, BlockId id, int64_t count, T*& into) {
    if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) {
        return memoryProblem("the size of %s overflows", blockNames[id]);
    }
    return take(demo, id, static_cast<size_t>(count) * sizeof(T), into);
}

// Key paths start as A, B, A for each owner.
void fillKeyPaths(KeyPath* paths, int64_t owners) {
    for (int64_t i = 0; i < owners; ++i) {
        paths[3 * i] = keyPathA;
        paths[3 * i + 1] = keyPathB;
        paths[3 * i + 2] = keyPathA;
    }
}

// One block of the layout: its size and the record field it is wired into.
Problem layOutBlock(Demo& demo, BlockId id) {
    Assets& assets = demo.assets;
    Scene& scene = demo.scene;
    Renderer& render = demo.render;
    Water& water = demo.effects.water;
    const int64_t points = scene.totalPoints;
    const int64_t triangles = scene.totalTriangles;
    Problem problem;
    switch (id) {
    case blockNameSprites: return take(demo, id, nameSpriteFrames * nameSpriteFrameBytes, assets.nameSprites);
    case blockWaterHeightsA: return take(demo, id, heightFieldBytes, water.waterHeightsA);
    case blockWaterHeightsB: return take(demo, id, heightFieldBytes, water.waterHeightsB);
    case blockEndPicture: return take(demo, id, endPictureBytes, assets.endPicture);
    case blockBump2: return take(demo, id, unusedBlockBytes[0], assets.unusedBlocks[0]);
    case blockSine: return take(demo, id, unusedBlockBytes[1], assets.unusedBlocks[1]);
    case blockSine2: return take(demo, id, unusedBlockBytes[2], assets.unusedBlocks[2]);
    case blockBumpPic: return take(demo, id, unusedBlockBytes[3], assets.unusedBlocks[3]);
    case blockDigitFont: return take(demo, id, digitFontBytes, assets.digitFont);
    case blockTextureBank:
        // A zero guard slot in front of slot 0, for texture coordinates just below a texture.
        problem = take(demo, id, size_t{textureSlots + 1} * textureSlotBytes, assets.textureBank);
        if (!problem) assets.textureBank += textureSlotTexels;
        return problem;
    case blockObjectPaths:
        problem = takeArray(demo, id, int64_t{objectCount} * keyPathsPerObject, scene.objectPaths);
        if (!problem) fillKeyPaths(scene.objectPaths, objectCount);
        return problem;
    case blockMorphKeys:
        problem = takeArray(demo, id, points * keyPathsPerPoint, scene.morphKeys);
        if (!problem) fillKeyPaths(scene.morphKeys, points);
        return problem;
    case blockObjectCounts: return take(demo, id, objectCountsBytes, scene.objectCounts);
    case blockGouraudTable: return take(demo, id, gouraudTableBytes, render.gouraudTable);
    case blockEdgeRecords: return take(demo, id, edgeRecordStorageBytes, render.edgeRecords);
    case blockTriangleAttributes: return takeArray(demo, id, triangles, scene.triangleAttributes);
    case blockObjectRecords: return takeArray(demo, id, objectCount, scene.objectRecords);
    case blockViewPoints: return takeArray(demo, id, points, scene.viewPoints);
    case blockVertexNormals: return takeArray(demo, id, points, scene.vertexNormals);
    case blockVertexShades: return takeArray(demo, id, points, scene.vertexShades);
    case blockTriangles: return takeArray(demo, id, triangles, scene.triangles);
    case blockTriangleIndices: return takeArray(demo, id, triangles, scene.triangleIndices);
    case blockFaceNodes: return takeArray(demo, id, triangles + 1, scene.faceNodes);  // element 0 is a spare
    case blockTriangleRecord: return take(demo, id, triangleRecordStorageBytes, render.triangleRecord);
    case blockTitlePictures:
        problem = take(demo, id, titlePicturesBytes, assets.titlePictures);
        if (!problem) assets.logoPicture = assets.titlePictures + logoPictureOffset;
        return problem;
    case blockFadePicture: return take(demo, id, fadePictureBytes, assets.fadePicture);
    case blockObjectPoints: return takeArray(demo, id, points, scene.objectPoints);
    case blockObjectTriangles: return takeArray(demo, id, triangles, scene.objectTriangles);
    case blockDepthBuckets: return take(demo, id, depthBucketBytes, render.depthBuckets);
    case blockWorkerBuckets: return take(demo, id, workerBucketBytes, render.workerBuckets);
    case blockBucketCounts: return take(demo, id, bucketCountBytes, render.bucketCounts);
    case blockScreenPoints: return takeArray(demo, id, points, render.screenPoints);
    case blockDrawOrder: return takeArray(demo, id, triangles, render.drawOrder);
    case blockNightOwl: return take(demo, id, unusedBlockBytes[4], assets.unusedBlocks[4]);
    case blockAnimationBank:
    case blockCount: break;
    }
    return memoryProblem("%s is not laid out by the block layout", blockNames[id]);
}

}  // namespace

void* allocateBlock(BlockRegistry& blocks, const PlatformHooks& platform, BlockId id, size_t bytes,
                    Problem& problem) {
    // Never ask for zero bytes: a zero-sized block is still a success.
    size_t asked = bytes == 0 ? 1 : bytes;
    void* block = allocateMemory(platform, asked);
    if (block == nullptr) {
        problem = memoryProblem("cannot allocate %zu bytes for %s", bytes, blockNames[id]);
        return nullptr;
    }
    // Zero-filled, so that regions no file fills (slot 24, the unloaded title pictures,
    // the tail of the animation bank) are defined; cleared here unless the allocator did.
    if (!allocatesZeroFilled(platform)) std::memset(block, 0, asked);
    blocks.handle[id] = block;
    return block;
}

void releaseBlocks(BlockRegistry& blocks, const PlatformHooks& platform) {
    for (void*& handle : blocks.handle) {
        releaseMemory(platform, handle);
        handle = nullptr;
    }
}

Problem layOutBlocks(Demo& demo, BlockId last) {
    for (int id = 0; id <= last; ++id) {
        if (demo.blocks.handle[id] != nullptr) continue;
        const Problem problem = layOutBlock(demo, static_cast<BlockId>(id));
        if (problem) return problem;
    }
    return {};
}
