// Start-up block allocation and release through the registry.
#include "assets/blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/demo.h"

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
    "the depth buckets",      "data/nightowl3",      "the animation bank",
};
static_assert(sizeof blockNames / sizeof blockNames[0] == blockCount, "one name per block");

}  // namespace

void* allocateBlock(Demo& demo, BlockId id, size_t bytes) {
    // Never ask for zero bytes: a zero-sized block is still a success.
    size_t asked = bytes == 0 ? 1 : bytes;
    void* block = allocateMemory(demo.platform, asked);
    if (block == nullptr) {
        char what[160];
        std::snprintf(what, sizeof what, "cannot allocate %zu bytes for %s", bytes, blockNames[id]);
        failMemory(demo, what);
    }
    // Zero-filled, so that regions no file fills (slot 24, the unloaded title pictures,
    // the tail of the animation bank) are defined; cleared here unless the allocator did.
    if (!allocatesZeroFilled(demo.platform)) std::memset(block, 0, asked);
    demo.blocks.handle[id] = block;
    return block;
}

void releaseBlocks(Demo& demo) {
    for (void*& handle : demo.blocks.handle) {
        releaseMemory(demo.platform, handle);
        handle = nullptr;
    }
}
