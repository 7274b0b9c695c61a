// The start-up blocks: the registry the exit routine releases, and the block layout that sizes
// each block and wires it into the record that uses it.
#pragma once

#include <cstddef>

#include "assets/file_reader.h"
#include "ground/platform_hooks.h"

struct Demo;

// Every block start-up allocates, besides the chunky buffer (which is never released), in the
// order start-up allocates them.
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
    blockWorkerBuckets,
    blockBucketCounts,
    blockScreenPoints,
    blockDrawOrder,
    blockNightOwl,
    blockAnimationBank,  // sized by its files: the animation loader allocates it
    blockCount
};

// The last block the layout sizes: every block before the animation bank.
constexpr BlockId lastLaidOutBlock = blockNightOwl;

// Each handle starts empty and is set only when its block has been allocated.
struct BlockRegistry {
    void* handle[blockCount] = {};
};

// Allocates a zero-filled block through the platform's allocator into the registry; a block of
// zero bytes is a success. On failure returns nullptr, the registry unchanged, and a memory
// problem naming the block.
void* allocateBlock(BlockRegistry& blocks, const PlatformHooks& platform, BlockId id, size_t bytes, Problem& problem);

// Releases every block the registry holds and empties it.
void releaseBlocks(BlockRegistry& blocks, const PlatformHooks& platform);

// The block layout: allocates, in registry order, every block up to and including `last` that
// the registry does not hold yet, sized for the scene's totals (totalPoints, totalTriangles), and
// wires each into its record (the texture bank behind its guard slot, the logo inside the title
// pictures, the key paths starting as A, B, A). Start-up calls it between its files; a test calls
// it once to get a demo laid out as start-up lays it out.
Problem layOutBlocks(Demo& demo, BlockId last = lastLaidOutBlock);
