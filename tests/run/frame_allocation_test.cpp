// Checks that drawing frames allocates no memory and opens no file once start-up is done.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/threads/worker_threads.h"
#include "support/standard_files.h"
#include "run/demo.h"
#include "support/data_fixture.h"
#include "support/quiet_machine.h"

// AddressSanitizer brings its own allocator; the counting replacements below are left out there.
#if defined(__SANITIZE_ADDRESS__)
#define TUNNEL_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUNNEL_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TUNNEL_COUNTS_ALLOCATIONS
#define TUNNEL_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> watching{false};
std::atomic<long> allocations{0};

void noteAllocation() {
    if (watching.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if TUNNEL_COUNTS_ALLOCATIONS
// Every heap allocation of this test program, operator new included, passes through these
// replacements of the C runtime's allocator; they count while frames are watched and forward
// to glibc's own entry points.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    noteAllocation();
    return __libc_realloc(block, size);
}
void* reallocarray(void* block, size_t count, size_t size) {
    noteAllocation();
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    return __libc_realloc(block, bytes);
}
void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* valloc(size_t size) {
    noteAllocation();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) {
    noteAllocation();
    return __libc_pvalloc(size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    noteAllocation();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return 12;  // ENOMEM
    *out = block;
    return 0;
}
void free(void* block) { __libc_free(block); }
}
#endif

namespace {

FileAccess realFiles;
std::atomic<long> opensBeforeWatching{0};
std::atomic<long> opensWhileWatching{0};

int countingOpen(void* context, const char* path, const char** why) {
    (watching.load() ? opensWhileWatching : opensBeforeWatching).fetch_add(1);
    return realFiles.open(context, path, why);
}

uint32_t virtualMilliseconds = 0;
uint32_t readVirtualClock(void*) { return virtualMilliseconds; }

// Keeps a deliberate allocation alive past the optimiser.
void* volatile keptBlock = nullptr;

// The counters must see what they are meant to catch, or a zero below would prove nothing.
TEST(FrameAllocation, AllocationCounterSeesMallocAndNew) {
    if (!TUNNEL_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator is not counted";
    allocations = 0;
    watching = true;
    keptBlock = std::malloc(24);
    std::free(keptBlock);
    auto* owned = new int[6];
    keptBlock = owned;
    delete[] owned;
    watching = false;
    EXPECT_EQ(allocations.load(), 2);
    allocations = 0;
}

TEST(FrameAllocation, DrawsTheWholeSequenceWithoutAllocatingOrOpeningFiles) {
    const std::filesystem::path runDir = TUNNEL_RUN_DIR;
    ASSERT_TRUE(std::filesystem::exists(runDir / "data" / "f")) << "the build makes the data set in " << runDir;
    ScopedWorkingDirectory cwd(runDir.string());

    // Drawn by worker threads, which are made before the frames and only woken during them.
    WorkerThreads workers(2, WorkerThreads::startThread, quietMachine);
    auto demo = std::make_unique<Demo>();
    demo->platform.workers = workers.pool();
    realFiles = standardFileAccess();
    demo->platform.files = realFiles;
    demo->platform.files.open = countingOpen;
    demo->platform.clock.now = readVirtualClock;
    startUp(*demo);
    EXPECT_GT(opensBeforeWatching.load(), 0) << "start-up should have read its files through the counted hook";

    // Frame ticks of 1.0 (50 frames a second) from the first part to the end picture, with a
    // long frame now and then that jumps across a part change, until part 10 has run 100
    // frames: every part's drawing and every part change is watched.
    allocations = 0;
    int endFrames = 0;
    int frame = 0;
    constexpr int frameLimit = 8000;
    watching = true;
    for (; frame < frameLimit && endFrames < 100; ++frame) {
        virtualMilliseconds += 20;
        drawFrame(*demo, frame == 0 ? 0.0f : (frame % 500 == 0 ? 37.5f : 1.0f));
        if (demo->sequence.partNumber == 10.0f) ++endFrames;
    }
    watching = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(opensWhileWatching.load(), 0);
    EXPECT_EQ(endFrames, 100) << "the sequence should reach the end picture within " << frameLimit << " frames";

    releaseBlocks(*demo);
    std::free(demo->shell.chunkyBuffer);
}

}  // namespace
