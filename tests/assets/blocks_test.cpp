// The block registry: what start-up takes is exactly what the exit routine releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shell/demo.h"

namespace {

int allocations = 0;
void* countingAllocate(void*, size_t bytes) {
    ++allocations;
    return std::malloc(bytes);
}

TEST(BlockRegistry, HoldsEveryAllocatedBlockUntilReleased) {
    auto demo = std::make_unique<Demo>();
    demo->platform.memory.allocate = countingAllocate;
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

// An allocator whose memory is never clean: blocks are cleared unless it says it clears them.
void* dirtyAllocate(void*, size_t bytes) {
    void* block = std::malloc(bytes);
    if (block != nullptr) std::memset(block, 0xA5, bytes);
    return block;
}

TEST(BlockRegistry, ClearsBlocksUnlessTheAllocatorHandsThemOutCleared) {
    for (const bool zeroFilled : {false, true}) {
        auto demo = std::make_unique<Demo>();
        demo->platform.memory.allocate = dirtyAllocate;
        demo->platform.memory.zeroFilled = zeroFilled;
        const auto* block = static_cast<const unsigned char*>(allocateBlock(*demo, blockSine, 64000));
        const unsigned char expected = zeroFilled ? 0xA5 : 0;   // a claim of clean memory is trusted
        EXPECT_EQ(std::count(block, block + 64000, expected), 64000) << zeroFilled;
        releaseBlocks(*demo);
    }
    // The C runtime's allocator is calloc: its blocks are zero without being cleared again.
    auto demo = std::make_unique<Demo>();
    EXPECT_TRUE(allocatesZeroFilled(demo->platform));
    const auto* block = static_cast<const unsigned char*>(allocateBlock(*demo, blockSine, 64000));
    EXPECT_EQ(std::count(block, block + 64000, 0), 64000);
    releaseBlocks(*demo);
}

void* noMemory(void*, size_t) { return nullptr; }

TEST(BlockRegistryDeathTest, FailedAllocationNamesTheBlock) {
    auto demo = std::make_unique<Demo>();
    demo->platform.memory.allocate = noMemory;
    EXPECT_EXIT(allocateBlock(*demo, blockGouraudTable, 2097152), testing::ExitedWithCode(66),
                "^cannot allocate 2097152 bytes for the gouraud table\n$");
}

// The demo a death-test child is ending; its registry is looked at once the exit has begun.
Demo* endingDemo = nullptr;
uint16_t* keptChunkyBuffer = nullptr;
void reportRegistryAtExit() {
    int held = 0;
    for (void* handle : endingDemo->blocks.handle) held += handle != nullptr;
    std::fprintf(stderr, "%d held, chunky buffer %s\n", held,
                 endingDemo->shell.chunkyBuffer == keptChunkyBuffer ? "kept" : "gone");
}

TEST(ExitDemoDeathTest, ReleasesWhatWasTakenKeepsTheChunkyBufferAndEndsWithTheStatus) {
    for (int status : {0, 22, 66, 67}) {
        EXPECT_EXIT(
            {
                endingDemo = new Demo;
                keptChunkyBuffer = static_cast<uint16_t*>(std::malloc(chunkyBufferBytes));
                endingDemo->shell.chunkyBuffer = keptChunkyBuffer;
                allocateBlock(*endingDemo, blockNameSprites, 320000);
                allocateBlock(*endingDemo, blockDepthBuckets, 10240);
                std::atexit(reportRegistryAtExit);
                exitDemo(*endingDemo, "reason", status);
            },
            testing::ExitedWithCode(status), "^0 held, chunky buffer kept\n$")
            << status;
    }
}

// A harness's exit hook that hands the status back to its caller instead of ending the process.
struct Ended {
    int status;
    int heldAtEnd;
};
struct ExitCatcher {
    Demo* demo = nullptr;
    int calls = 0;
};
[[noreturn]] void throwStatus(void* context, int status) {
    auto& catcher = *static_cast<ExitCatcher*>(context);
    ++catcher.calls;
    int held = 0;
    for (void* handle : catcher.demo->blocks.handle) held += handle != nullptr;
    throw Ended{status, held};
}

// Counts what goes through the platform allocator, so that releases are seen to match.
struct CountingAllocator {
    int allocated = 0;
    int released = 0;
};
void* countedAllocate(void* context, size_t bytes) {
    ++static_cast<CountingAllocator*>(context)->allocated;
    return std::malloc(bytes);
}
void countedRelease(void* context, void* block) {
    ++static_cast<CountingAllocator*>(context)->released;
    std::free(block);
}

TEST(ExitDemo, EndsThroughThePlatformHookAfterReleasingEveryBlockThroughItsAllocator) {
    auto demo = std::make_unique<Demo>();
    ExitCatcher catcher{demo.get()};
    CountingAllocator counts;
    demo->platform.exit = {throwStatus, &catcher};
    demo->platform.memory = {countedAllocate, countedRelease, &counts};
    allocateBlock(*demo, blockNameSprites, 320000);
    allocateBlock(*demo, blockDepthBuckets, 10240);
    try {
        failMemory(*demo, "a harness sees this end");
        FAIL() << "the exit routine came back";
    } catch (const Ended& ended) {
        EXPECT_EQ(ended.status, 66);
        EXPECT_EQ(ended.heldAtEnd, 0);
    }
    EXPECT_EQ(catcher.calls, 1);
    EXPECT_EQ(counts.allocated, 2);
    EXPECT_EQ(counts.released, 2);
}

void returnFromExit(void*, int) {}

TEST(ExitDemoDeathTest, AnExitHookThatReturnsAborts) {
    auto endWithReturningHook = [] {
        Demo demo;
        demo.platform.exit.end = returnFromExit;
        exitDemo(demo, "reason", 0);
    };
    EXPECT_EXIT(endWithReturningHook(), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
