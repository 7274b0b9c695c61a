// The sound-library table over a live sound layer: each entry calls that layer's operation of the
// same name on its sound object, the table's context.
#pragma once

#include <cstdint>

#include "shell/platform_hooks.h"

// What every live layer answers the same way, over its state Sound (SdlSound, WaveOutSound):
// the version the demo expects (0x40000), and why its last BASS_Init or BASS_MusicLoad failed
// (Sound::failure), for the user's error line.
template <typename Sound>
uint32_t BASS_GetVersion(Sound&) {
    return soundLibraryVersion;
}
template <typename Sound>
const char* soundFailureText(const Sound& sound) {
    return sound.failure.c_str();
}

// The table the core's music start calls through. The layer's own operations (BASS_Init,
// BASS_MusicLoad, BASS_Start, BASS_MusicPlay, BASS_Free) take its state as their first argument
// and are found beside it.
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
