// Music start and stop in the core, through a table of the six sound-library operations.
#pragma once

#include <cstdint>

struct Demo;

// The version number the demo was written against (0.4).
constexpr uint32_t soundLibraryVersion = 0x40000;

// The sound-library operations the demo calls, filled by the platform layer. Tests substitute
// their own to see the calls, change the reported version or make a step fail.
struct SoundLibrary {
    uint32_t (*getVersion)() = nullptr;
    // Nonzero when sound output is ready.
    int (*init)(int device, uint32_t frequency, uint32_t flags, void* window) = nullptr;
    // A nonzero module handle when the file was loaded.
    uint32_t (*musicLoad)(const char* file, uint32_t offset, uint32_t flags) = nullptr;
    int (*start)() = nullptr;
    int (*musicPlay)(uint32_t handle) = nullptr;
    int (*free)() = nullptr;
    // Why the last init or load failed, in words for the user; may be left empty.
    const char* (*failureText)() = nullptr;
};

// Starts "galaxy.mod" before the first frame; a library of another version leaves the demo
// silent with a message on standard output; no sound output or no module ends with 66.
void startMusic(Demo& demo);
// Stops the output and releases the library; called at the orderly end in every case.
void stopMusic(Demo& demo);
