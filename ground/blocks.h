// The start-up blocks: the registry the exit routine releases, and how a subsystem takes a block
// of it for one of its records.
#pragma once

#include <cstddef>

#include <cstdint>

#include "ground/platform_hooks.h"
#include "ground/problem.h"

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

// Each handle starts empty and is set only when its block has been allocated. nameOf says what a
// block holds, for the message of a failed allocation: the run's block table names them.
struct BlockRegistry {
    void* handle[blockCount] = {};
    const char* (*nameOf)(BlockId id) = nullptr;
};

// Allocates a zero-filled block through the platform's allocator into the registry; a block of
// zero bytes is a success. On failure returns nullptr, the registry unchanged, and a memory
// problem naming the block.
void* allocateBlock(BlockRegistry& blocks, const PlatformHooks& platform, BlockId id, size_t bytes, Problem& problem);

// Releases every block the registry holds and empties it.
void releaseBlocks(BlockRegistry& blocks, const PlatformHooks& platform);

// What a block holds, for the message of a failed allocation ("a start-up block" unnamed).
const char* blockName(const BlockRegistry& blocks, BlockId id);

// Where a subsystem takes its blocks from: the registry and the platform's allocator.
struct BlockSource {
    BlockRegistry& blocks;
    const PlatformHooks& platform;
};

// Allocates block id of `bytes` bytes into `into`; a block the registry holds already is handed
// to `into` as it is.
template <typename T>
Problem takeBlock(BlockSource source, BlockId id, size_t bytes, T*& into) {
    if (source.blocks.handle[id] != nullptr) {
        into = static_cast<T*>(source.blocks.handle[id]);
        return {};
    }
    Problem problem;
    into = static_cast<T*>(allocateBlock(source.blocks, source.platform, id, bytes, problem));
    return problem;
}

// Allocates block id as an array of `count` elements into `into`; a size that does not fit
// size_t is a memory problem.
template <typename T>
Problem takeBlockArray(BlockSource source, BlockId id, int64_t count, T*& into) {
    if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) {
        return memoryProblem("the size of %s overflows", blockName(source.blocks, id));
    }
    return takeBlock(source, id, static_cast<size_t>(count) * sizeof(T), into);
}

// The problem of a subsystem asked for a block it does not lay out.
Problem notLaidOut(BlockSource source, BlockId id);
