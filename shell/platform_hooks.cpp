// The core's side of the platform table: allocation with the C runtime as fallback, and the exit.
#include "shell/platform_hooks.h"

#include <cstdlib>

void* allocateMemory(const PlatformHooks& platform, size_t bytes) {
    const Allocator& memory = platform.memory;
    return memory.allocate ? memory.allocate(memory.context, bytes) : std::malloc(bytes);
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

void endRun(const PlatformHooks& platform, int status) {
    const ExitHook& hook = platform.exit;
    if (hook.end == nullptr) std::exit(status);
    hook.end(hook.context, status);
    // A hook that comes back breaks its contract; the core cannot go on after its exit routine.
    std::abort();
}
