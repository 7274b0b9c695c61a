// The block registry: what start-up takes is exactly what the exit routine releases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "shell/demo.h"

namespace {

int allocations = 0;
void* countingAllocate(size_t bytes) {
    ++allocations;
    return std::malloc(bytes);
}

TEST(BlockRegistry, HoldsEveryAllocatedBlockUntilReleased) {
    auto demo = std::make_unique<Demo>();
    demo->platform.allocate = countingAllocate;
    allocations = 0;
    auto* sine = static_cast<unsigned char*>(allocateBlock(*demo, blockSine, 64000));
    void* empty = allocateBlock(*demo, blockObjectTriangles, 0);  // no triangles at all is a success
    EXPECT_EQ(allocations, 2);
    ASSERT_NE(sine, nullptr);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[63999], 0);  // zero-filled
    for (int id = 0; id < blockCount; ++id) {
        bool taken = id == blockSine || id == blockObjectTriangles;
        EXPECT_EQ(demo->blocks.handle[id] != nullptr, taken) << id;
    }
    releaseBlocks(*demo);
    for (void* handle : demo->blocks.handle) EXPECT_EQ(handle, nullptr);
    releaseBlocks(*demo);  // an empty registry releases nothing
}

void* noMemory(size_t) { return nullptr; }

TEST(BlockRegistryDeathTest, FailedAllocationNamesTheBlock) {
    auto demo = std::make_unique<Demo>();
    demo->platform.allocate = noMemory;
    EXPECT_EXIT(allocateBlock(*demo, blockGouraudTable, 2097152), testing::ExitedWithCode(66),
                "^cannot allocate 2097152 bytes for the gouraud table\n$");
}

}  // namespace
