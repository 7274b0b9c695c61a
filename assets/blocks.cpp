// Start-up block allocation and release through the registry.
#include "assets/blocks.h"

#include <cstdlib>
#include <cstring>

#include "shell/demo.h"

void* allocateBlock(Demo& demo, BlockId id, size_t bytes) {
    // Never ask for zero bytes: a zero-sized block is still a success.
    size_t asked = bytes == 0 ? 1 : bytes;
    void* block = demo.platform.allocate ? demo.platform.allocate(asked) : std::malloc(asked);
    if (block == nullptr) failMemory(demo, "out of memory while allocating start-up blocks");
    // Zero-filled, so that regions no file fills (slot 24, the unloaded title pictures,
    // the tail of the animation bank) are defined.
    std::memset(block, 0, asked);
    demo.blocks.handle[id] = block;
    return block;
}

void releaseBlocks(Demo& demo) {
    for (void*& handle : demo.blocks.handle) {
        if (handle != nullptr) {
            std::free(handle);
            handle = nullptr;
        }
    }
}
