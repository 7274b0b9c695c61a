// What the platform hands the core: file access, the millisecond clock and the block allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/workers.h"

// Raw read-only file access used by start-up loading. Implemented by the platform layer
// (POSIX descriptors there); tests may wrap it, for instance to count opens.
struct FileAccess {
    // Opens a regular file for reading. Returns a handle >= 0, or -1 with *why set to a reason.
    int (*open)(const char* path, const char** why) = nullptr;
    // Size in bytes of an open file, from its descriptor; -1 when it cannot be had.
    int64_t (*size)(int handle) = nullptr;
    // Reads up to count bytes, looping until they have arrived or the file ends.
    // Returns the number of bytes read, or -1 on a read error.
    int64_t (*read)(int handle, void* into, int64_t count) = nullptr;
    void (*close)(int handle) = nullptr;
};

// The 32-bit millisecond clock (wrapping like a system tick count): the real clock in the demo,
// a virtual one in capture and tests.
struct ClockSource {
    uint32_t (*now)(void* context) = nullptr;
    void* context = nullptr;
};

struct PlatformHooks {
    FileAccess files;
    ClockSource clock;
    // Block allocator used by start-up; nullptr means the C runtime's. Returns nullptr on failure.
    // Tests substitute it to make a chosen allocation fail.
    void* (*allocate)(size_t bytes) = nullptr;
    // Threads to draw with; the default is the calling thread alone.
    WorkerPool workers;
};
