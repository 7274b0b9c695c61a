// What the platform hands the core: one table of file access, clock, allocator, sound library,
// exit and worker threads, each entry with its own context pointer so that a platform keeps its
// state in one object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/loop_variants.h"
#include "ground/workers.h"

// Largest file read whole, by the core's loaders and by the platform's module loaders.
constexpr int64_t wholeFileLimit = 64ll * 1024 * 1024;

// Raw read-only file access used by start-up loading (POSIX descriptors on Linux); tests may wrap
// it, for instance to count opens or to serve files from memory.
struct FileAccess {
    // Opens a regular file for reading. Returns a handle >= 0, or -1 with *why set to a reason.
    int (*open)(void* context, const char* path, const char** why) = nullptr;
    // Size in bytes of an open file; -1 when it cannot be had.
    int64_t (*size)(void* context, int handle) = nullptr;
    // Reads up to count bytes, looping until they have arrived or the file ends.
    // Returns the number of bytes read, or -1 on a read error.
    int64_t (*read)(void* context, int handle, void* into, int64_t count) = nullptr;
    void (*close)(void* context, int handle) = nullptr;
    void* context = nullptr;
};

// The 32-bit millisecond clock (wrapping like a system tick count): the real clock in the demo,
// a virtual one in capture and tests.
struct ClockSource {
    uint32_t (*now)(void* context) = nullptr;
    void* context = nullptr;
};

// The clock's time now; 0 when no clock is set.
uint32_t readClock(const ClockSource& clock);

// The block allocator used by start-up. A null allocate means the C runtime's calloc, a null
// release its free. allocate returns nullptr on failure; tests substitute it to make a chosen
// allocation fail. Every block the core allocates through allocate it gives back through release.
// zeroFilled says that allocate hands out memory already cleared, which the core then does not
// clear again (calloc's fresh pages are zero without being written).
struct Allocator {
    void* (*allocate)(void* context, size_t bytes) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
    void* context = nullptr;
    bool zeroFilled = false;
};

// The version number of the sound library the demo was written against (0.4).
constexpr uint32_t soundLibraryVersion = 0x40000;

// The six sound-library operations the demo calls, and why the last one failed. Tests substitute
// their own to see the calls, change the reported version or make a step fail.
struct SoundLibrary {
    uint32_t (*getVersion)(void* context) = nullptr;
    // Nonzero when sound output is ready.
    int (*init)(void* context, int device, uint32_t frequency, uint32_t flags, void* window) = nullptr;
    // A nonzero module handle when the file was loaded.
    uint32_t (*musicLoad)(void* context, const char* file, uint32_t offset, uint32_t flags) = nullptr;
    int (*start)(void* context) = nullptr;
    int (*musicPlay)(void* context, uint32_t handle) = nullptr;
    int (*free)(void* context) = nullptr;
    // Why the last init or load failed, in words for the user; may be left empty or null.
    const char* (*failureText)(void* context) = nullptr;
    void* context = nullptr;
};

// How a run ends. The exit routine releases what the core holds and then calls end(context,
// status) as its very last step. The hook must not return to the core: the demo's platform ends
// the process (std::exit); a test or fuzz harness, or a page in a browser, may instead throw an
// exception or longjmp back to its own caller, which then owns the Demo (the chunky buffer is
// still allocated) and must not draw with it again. A null end means std::exit; should a hook
// return, the core aborts.
struct ExitHook {
    void (*end)(void* context, int status) = nullptr;
    void* context = nullptr;
};

// What a failure's line is about, so that a platform showing it to the user can add a hint.
enum class FailureKind { memory, file, module, sound };

// Where standard error goes unseen (a Windows GUI program), the platform shows each failure's
// line as well; a null show leaves the line to standard error alone.
struct FailureNotice {
    void (*show)(void* context, FailureKind kind, const char* line) = nullptr;
    void* context = nullptr;
};

struct PlatformHooks {
    FileAccess files;
    ClockSource clock;
    Allocator memory;
    SoundLibrary sound;
    ExitHook exit;
    // Threads to draw with; the default is the calling thread alone.
    WorkerPool workers;
    FailureNotice failures;
    // The inner loops to draw with, one of those the processor runs; the default is the widest.
    LoopSet loops = widestLoopSet();
};

#if defined(__MINGW32__)
#define FAILURE_FORMAT __attribute__((format(gnu_printf, 3, 4)))
#else
#define FAILURE_FORMAT __attribute__((format(printf, 3, 4)))
#endif
// A failure's one line (printf-style, no line break): written to standard error, then handed to
// the platform's notice, if it has one.
void reportFailure(const FailureNotice& notice, FailureKind kind, const char* format, ...) FAILURE_FORMAT;

// A block from the platform's allocator (the C runtime's when none is set); nullptr on failure.
void* allocateMemory(const PlatformHooks& platform, size_t bytes);
// Whether allocateMemory's blocks come zero-filled (always so with the C runtime's calloc).
bool allocatesZeroFilled(const PlatformHooks& platform);
// Gives a block from allocateMemory back; nullptr is ignored.
void releaseMemory(const PlatformHooks& platform, void* block);
// Ends the run through the exit hook with status; never returns to the caller.
[[noreturn]] void endRun(const PlatformHooks& platform, int status);
