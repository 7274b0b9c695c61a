// The block registry and the block layout: what start-up takes is exactly what the exit routine
// releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "run/demo.h"

namespace {

// Drives the block registry, the start-up layout and the exit routine through substituted
// allocator and exit hooks, then checks which handles the registry holds. Blocks are taken with
// allocateBlock or layOutBlocks and given back by releaseBlocks or by the exit routine, so the
// tests compare what is held before and after. File-scope variables carry state into functions
// that get no context: the allocation counter, which a test resets before use, and the demo and
// buffer pointer read by the atexit handler. The other hooks that keep state reach it through
// their context pointer.
int allocations = 0;
// The test using this sets no release hook, and releaseMemory then falls back to std::free, so the
// block has to come from malloc.
void* countingAllocate(void*, size_t bytes) {
    ++allocations;
    return std::malloc(bytes);
}

TEST(BlockRegistry, HoldsEveryAllocatedBlockUntilReleased) {
    auto demo = std::make_unique<Demo>();
    demo->platform.memory.allocate = countingAllocate;
    allocations = 0;
    Problem problem;
    auto* sine = static_cast<unsigned char*>(allocateBlock(demo->blocks, demo->platform, blockSine, 64000, problem));
    // No triangles at all is a success.
    void* empty = allocateBlock(demo->blocks, demo->platform, blockObjectTriangles, 0, problem);
    EXPECT_FALSE(problem);
    // The request for zero bytes reaches the allocator like the other one and yields a non-null
    // block, so a null result can still mean failure.
    EXPECT_EQ(allocations, 2);
    ASSERT_NE(sine, nullptr);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[63999], 0);  // zero-filled
    for (int id = 0; id < blockCount; ++id) {
        bool taken = id == blockSine || id == blockObjectTriangles;
        EXPECT_EQ(demo->blocks.handle[id] != nullptr, taken) << id;
    }
    releaseBlocks(demo->blocks, demo->platform);
    for (void* handle : demo->blocks.handle) EXPECT_EQ(handle, nullptr);
    releaseBlocks(demo->blocks, demo->platform);  // an empty registry releases nothing
}

// An allocator whose memory is never clean: blocks are cleared unless it says it clears them.
void* dirtyAllocate(void*, size_t bytes) {
    void* block = std::malloc(bytes);
    // The fill makes leftover memory visible whatever malloc returned; the null check is needed
    // because memset on a null pointer is undefined.
    if (block != nullptr) std::memset(block, 0xA5, bytes);
    return block;
}

TEST(BlockRegistry, ClearsBlocksUnlessTheAllocatorHandsThemOutCleared) {
    for (const bool zeroFilled : {false, true}) {
        auto demo = std::make_unique<Demo>();
        demo->platform.memory.allocate = dirtyAllocate;
        demo->platform.memory.zeroFilled = zeroFilled;
        Problem problem;
        const auto* block = static_cast<const unsigned char*>(
            allocateBlock(demo->blocks, demo->platform, blockSine, 64000, problem));
        // With the flag false all 64000 bytes must have turned to 0; with it true the 0xA5 fill
        // must survive, which shows that no clearing pass ran.
        const unsigned char expected = zeroFilled ? 0xA5 : 0;   // a claim of clean memory is trusted
        EXPECT_EQ(std::count(block, block + 64000, expected), 64000) << zeroFilled;
        releaseBlocks(demo->blocks, demo->platform);
    }
    // The C runtime's allocator is calloc: its blocks are zero without being cleared again.
    auto demo = std::make_unique<Demo>();
    EXPECT_TRUE(allocatesZeroFilled(demo->platform));
    Problem problem;
    const auto* block = static_cast<const unsigned char*>(
        allocateBlock(demo->blocks, demo->platform, blockSine, 64000, problem));
    EXPECT_EQ(std::count(block, block + 64000, 0), 64000);
    releaseBlocks(demo->blocks, demo->platform);
}

void* noMemory(void*, size_t) { return nullptr; }

TEST(BlockRegistry, FailedAllocationNamesTheBlockAndLeavesTheRegistryAsItWas) {
    auto demo = std::make_unique<Demo>();
    demo->platform.memory.allocate = noMemory;
    Problem problem;
    EXPECT_EQ(allocateBlock(demo->blocks, demo->platform, blockGouraudTable, 2097152, problem), nullptr);
    EXPECT_EQ(problem.kind, Problem::memory);
    EXPECT_STREQ(problem.text, "cannot allocate 2097152 bytes for the gouraud table");
    for (void* handle : demo->blocks.handle) EXPECT_EQ(handle, nullptr);
}

// Fails the allocation numbered failAt (from 1), counting every call.
struct FailingAllocator {
    int calls = 0;
    int failAt = 0;
};
void* allocateUnlessChosen(void* context, size_t bytes) {
    auto& allocator = *static_cast<FailingAllocator*>(context);
    // The count goes up before the comparison, so the first call is number 1 and the default
    // failAt of 0 never matches.
    return ++allocator.calls == allocator.failAt ? nullptr : std::malloc(bytes);
}

TEST(LayOutBlocks, StopsAtAFailedBlockAndLaysOutTheRestWhenCalledAgain) {
    auto demo = std::make_unique<Demo>();
    // Blocks are taken in id order from 0, one allocation each, so block id is allocation id + 1
    // and the texture bank is the one refused.
    FailingAllocator allocator{0, blockTextureBank + 1};
    demo->platform.memory = {allocateUnlessChosen, nullptr, &allocator};
    demo->scene.totalPoints = 5;
    demo->scene.totalTriangles = 2;

    const Problem failed = layOutBlocks(*demo);
    EXPECT_EQ(failed.kind, Problem::memory);
    EXPECT_STREQ(failed.text, "cannot allocate 3407872 bytes for the texture bank");
    for (int id = 0; id < blockCount; ++id) {
        // A failure rolls nothing back: the blocks before the failed one stay held, and it and the
        // later ones stay null.
        EXPECT_EQ(demo->blocks.handle[id] != nullptr, id < blockTextureBank) << id;
    }

    // Start-up lays out in stages: a later call takes only what is missing, up to its block.
    EXPECT_FALSE(layOutBlocks(*demo, blockObjectPaths));
    // Ids 0 to blockObjectPaths make blockObjectPaths + 1 successful allocations, and the refused
    // one adds one more. A higher count would mean that blocks already held had been taken again.
    EXPECT_EQ(allocator.calls, blockObjectPaths + 2);
    EXPECT_EQ(demo->blocks.handle[blockMorphKeys], nullptr);
    EXPECT_FALSE(layOutBlocks(*demo));
    EXPECT_EQ(demo->blocks.handle[blockAnimationBank], nullptr) << "sized by its files, not by the layout";

    // Wired as the frames read them.
    const Assets& assets = demo->assets;
    // The cast comes before the addition, so the offset counts 16-bit texels and not bytes; the
    // pointer the frames use lies one slot into the block.
    EXPECT_EQ(assets.textureBank, static_cast<uint16_t*>(demo->blocks.handle[blockTextureBank]) + textureSlotTexels);
    EXPECT_EQ(assets.logoPicture, assets.titlePictures + logoPictureOffset);
    EXPECT_EQ(demo->render.faceNodes, demo->blocks.handle[blockFaceNodes]);
    EXPECT_EQ(demo->render.depthBuckets, demo->blocks.handle[blockDepthBuckets]);
    EXPECT_EQ(assets.unusedBlocks[4], demo->blocks.handle[blockNightOwl]);
    for (int owner = 0; owner < 5; ++owner) {
        // Each point owns three consecutive keys, so owner 4 has entries 12 to 14, with B at 13
        // and A at 14.
        EXPECT_EQ(demo->scene.morphKeys[3 * owner + 1].key[0], keyPathB.key[0]) << "A, B, A per point";
        EXPECT_EQ(demo->scene.morphKeys[3 * owner + 2].key[0], keyPathA.key[0]);
    }
    EXPECT_EQ(demo->scene.objectPaths[3 * 28 + 1].key[0], keyPathB.key[0]);
    releaseBlocks(demo->blocks, demo->platform);
}

// The demo a death-test child is ending; its registry is looked at once the exit has begun.
Demo* endingDemo = nullptr;
// A separate copy of the pointer, so that the handler can tell whether the exit routine changed
// the one in the shell.
uint16_t* keptChunkyBuffer = nullptr;
// Runs inside std::exit, after the exit routine has done its releasing, so it sees the registry as
// the process leaves it.
void reportRegistryAtExit() {
    int held = 0;
    for (void* handle : endingDemo->blocks.handle) held += handle != nullptr;
    std::fprintf(stderr, "%d held, chunky buffer %s\n", held,
                 endingDemo->shell.chunkyBuffer == keptChunkyBuffer ? "kept" : "gone");
}

TEST(ExitDemoDeathTest, ReleasesWhatWasTakenKeepsTheChunkyBufferAndEndsWithTheStatus) {
    for (int status : {0, 22, 66, 67}) {
        // The statement runs in a child process, which keeps the real exit away from the test
        // runner. The handler's line on standard error is the only way back for the registry's
        // state, and the anchored pattern also rejects any other output there.
        EXPECT_EXIT(
            {
                endingDemo = new Demo;
                keptChunkyBuffer = static_cast<uint16_t*>(std::malloc(chunkyBufferBytes));
                endingDemo->shell.chunkyBuffer = keptChunkyBuffer;
                Problem problem;
                allocateBlock(endingDemo->blocks, endingDemo->platform, blockNameSprites, 320000, problem);
                allocateBlock(endingDemo->blocks, endingDemo->platform, blockDepthBuckets, 10240, problem);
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
// Throwing keeps the noreturn promise, since control never comes back to the caller, and lets the
// test go on in the same process. The handles are counted here, at the moment of the exit, and not
// after unwinding.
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
// The context is the test's own CountingAllocator, which has to outlive every block taken through
// it.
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
    Problem problem;
    allocateBlock(demo->blocks, demo->platform, blockNameSprites, 320000, problem);
    allocateBlock(demo->blocks, demo->platform, blockDepthBuckets, 10240, problem);
    try {
        failMemory(*demo, "a harness sees this end");
        // Reached only if failMemory returns normally, which would let a caller carry on after a
        // failed allocation.
        FAIL() << "the exit routine came back";
    } catch (const Ended& ended) {
        EXPECT_EQ(ended.status, 66);
        EXPECT_EQ(ended.heldAtEnd, 0);
    }
    EXPECT_EQ(catcher.calls, 1);
    EXPECT_EQ(counts.allocated, 2);
    // Two blocks taken and two given back through the hooks; a block passed straight to std::free
    // would leave this count short.
    EXPECT_EQ(counts.released, 2);
}

void returnFromExit(void*, int) {}

TEST(ExitDemoDeathTest, AnExitHookThatReturnsAborts) {
    auto endWithReturningHook = [] {
        Demo demo;
        demo.platform.exit.end = returnFromExit;
        exitDemo(demo, "reason", 0);
    };
    // endRun calls std::abort when the hook returns, so the child must die by SIGABRT and not exit
    // with the status 0 it was given.
    EXPECT_EXIT(endWithReturningHook(), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
