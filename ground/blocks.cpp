// Start-up block allocation and release through the registry.
#include "ground/blocks.h"

#include <cstring>

const char* blockName(const BlockRegistry& blocks, BlockId id) {
    return blocks.nameOf != nullptr ? blocks.nameOf(id) : "a start-up block";
}

Problem notLaidOut(BlockSource source, BlockId id) {
    return memoryProblem("%s is not laid out by the block layout", blockName(source.blocks, id));
}

void* allocateBlock(BlockRegistry& blocks, const PlatformHooks& platform, BlockId id, size_t bytes,
                    Problem& problem) {
    // Never ask for zero bytes: a zero-sized block is still a success.
    size_t asked = bytes == 0 ? 1 : bytes;
    void* block = allocateMemory(platform, asked);
    if (block == nullptr) {
        problem = memoryProblem("cannot allocate %zu bytes for %s", bytes, blockName(blocks, id));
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
