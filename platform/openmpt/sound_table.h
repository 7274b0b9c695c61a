// The live sound layer's operations, declared once for every desktop platform, and the
// sound-library table over them: each entry calls the operation of the same name on the layer's
// sound object, the table's context.
#pragma once

#include <cstdint>

#include "ground/platform_hooks.h"

// The live sound layer's state: each desktop platform defines it in its sound.h (SDL2 audio on
// Linux, wave-out on Windows), and the operations below over it in its sound.cpp.
struct LiveSound;

// Opens the default audio output at the given rate (44100 Hz when 0), 16-bit stereo, paused.
// Returns 0 when no audio output can be opened. The device, flags and window are not needed.
int BASS_Init(LiveSound& sound, int device, uint32_t frequency, uint32_t flags, void* window);
// Reads a module file into memory (openModuleFile: a regular file of at most 64 MiB, from byte
// offset on) and hands it to libopenmpt. Returns a nonzero handle, or 0 when the file is
// missing, unreadable or not a module. The module repeats forever once played, its hard Amiga
// panning narrowed to 60 % stereo separation.
uint32_t BASS_MusicLoad(LiveSound& sound, const char* file, uint32_t offset, uint32_t flags);
// Lets the output run.
int BASS_Start(LiveSound& sound);
// Starts the loaded module with this handle from its beginning.
int BASS_MusicPlay(LiveSound& sound, uint32_t handle);
// Stops the output and releases the module and the device; safe at any time.
int BASS_Free(LiveSound& sound);

// What every live layer answers the same way: the version the demo expects (0x40000), and why
// its last BASS_Init or BASS_MusicLoad failed (its failure text), for the user's error line.
template <typename Sound>
uint32_t BASS_GetVersion(Sound&) {
    return soundLibraryVersion;
}
template <typename Sound>
const char* soundFailureText(const Sound& sound) {
    return sound.failure.c_str();
}

// The table the core's music start calls through, over a live layer's operations.
template <typename Sound>
SoundLibrary soundTableOf(Sound& sound) {
    SoundLibrary library;
    library.getVersion = [](void* context) { return BASS_GetVersion(*static_cast<Sound*>(context)); };
    library.init = [](void* context, int device, uint32_t frequency, uint32_t flags, void* window) {
        return BASS_Init(*static_cast<Sound*>(context), device, frequency, flags, window);
    };
    library.musicLoad = [](void* context, const char* file, uint32_t offset, uint32_t flags) {
        return BASS_MusicLoad(*static_cast<Sound*>(context), file, offset, flags);
    };
    library.start = [](void* context) { return BASS_Start(*static_cast<Sound*>(context)); };
    library.musicPlay = [](void* context, uint32_t handle) {
        return BASS_MusicPlay(*static_cast<Sound*>(context), handle);
    };
    library.free = [](void* context) { return BASS_Free(*static_cast<Sound*>(context)); };
    library.failureText = [](void* context) { return soundFailureText(*static_cast<const Sound*>(context)); };
    library.context = &sound;
    return library;
}
