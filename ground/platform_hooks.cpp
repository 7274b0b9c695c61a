// The core's side of the platform table: allocation with the C runtime as fallback, the exit and
// the work handed to the worker threads.
#include "ground/platform_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

uint32_t readClock(const ClockSource& clock) { return clock.now ? clock.now(clock.context) : 0; }

void* allocateMemory(const PlatformHooks& platform, size_t bytes) {
    const Allocator& memory = platform.memory;
    return memory.allocate ? memory.allocate(memory.context, bytes) : std::calloc(1, bytes);
}

bool allocatesZeroFilled(const PlatformHooks& platform) {
    return platform.memory.allocate == nullptr || platform.memory.zeroFilled;
}

void releaseMemory(const PlatformHooks& platform, void* block) {
    if (block == nullptr) return;
    const Allocator& memory = platform.memory;
    if (memory.release) {
        memory.release(memory.context, block);
    } else {
        std::free(block);
    }
}

void reportFailure(const FailureNotice& notice, FailureKind kind, const char* format, ...) {
    char line[1024];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    std::fprintf(stderr, "%s\n", line);
    if (notice.show != nullptr) {
        std::fflush(stderr);
        notice.show(notice.context, kind, line);
    }
}

void endRun(const PlatformHooks& platform, int status) {
    const ExitHook& hook = platform.exit;
    if (hook.end == nullptr) std::exit(status);
    hook.end(hook.context, status);
    // A hook that comes back breaks its contract; the core cannot go on after its exit routine.
    std::abort();
}

int32_t workerCount(const WorkerPool& workers) {
    if (workers.run == nullptr || workers.count <= 1) return 1;
    const int32_t count = workers.threadsNow != nullptr ? workers.threadsNow(workers.pool) : workers.count;
    if (count <= 1) return 1;
    return count < maxWorkers ? count : maxWorkers;
}

void finishParts(const WorkerPool& workers) { workers.finish(workers.pool); }
