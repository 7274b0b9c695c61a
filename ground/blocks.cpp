// Start-up block allocation and release through the registry.
#include "ground/blocks.h"

#include <cstring>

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

}  // namespace

const char* blockName(BlockId id) { return blockNames[id]; }

Problem notLaidOut(BlockId id) { return memoryProblem("%s is not laid out by the block layout", blockNames[id]); }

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
