// The sound-library table over a live sound layer: each entry calls that layer's operation of the
// same name on its sound object, the table's context.
#pragma once

#include "shell/platform_hooks.h"

// Sound is the layer's state (SdlSound, WaveOutSound); its BASS_* operations and soundFailureText
// take it as their first argument and are found beside it.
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
