// The registry of start-up blocks that the exit routine releases.
#pragma once

#include <cstddef>

struct Demo;

// Every block start-up allocates, besides the chunky buffer (which is never released).
enum BlockId {
    blockNameSprites,
    blockWaterHeightsA,
    blockWaterHeightsB,
    blockEndPicture,
    blockBump2,
    blockSine,
    blockSine2,
    blockBumpPic,
    blockDigitFont,
    blockTextureBank,
    blockObjectPaths,
    blockMorphKeys,
    blockObjectCounts,
    blockGouraudTable,
    blockEdgeRecords,
    blockTriangleAttributes,
    blockObjectRecords,
    blockViewPoints,
    blockVertexNormals,
    blockVertexShades,
    blockTriangles,
    blockTriangleIndices,
    blockFaceNodes,
    blockTriangleRecord,
    blockTitlePictures,
    blockFadePicture,
    blockObjectPoints,
    blockObjectTriangles,
    blockDepthBuckets,
    blockNightOwl,
    blockAnimationBank,
    blockCount
};

// Each handle starts empty and is set only when its block has been allocated.
struct BlockRegistry {
    void* handle[blockCount] = {};
};

// Allocates a zero-filled block into the registry; a failure ends with "memory error" (66).
// A block of zero bytes is a success.
void* allocateBlock(Demo& demo, BlockId id, size_t bytes);

// Releases every block the registry holds and empties it.
void releaseBlocks(Demo& demo);
