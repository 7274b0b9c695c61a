// The sound layer over libopenmpt and SDL2 audio: one module, mixed on SDL's audio thread.
#include "platform/sdl/sound.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "platform/openmpt/module_file.h"

namespace {

constexpr int defaultRate = 44100;
constexpr int outputChannels = 2;
constexpr int bytesPerFrame = outputChannels * static_cast<int>(sizeof(int16_t));

void mix(void* context, Uint8* stream, int length) {
    LiveSound& sound = *static_cast<LiveSound*>(context);
    size_t frames = static_cast<size_t>(length / bytesPerFrame);
    size_t rendered = 0;
    if (sound.playing && sound.module != nullptr) {
        rendered = openmpt_module_read_interleaved_stereo(sound.module, sound.rate, frames,
                                                          reinterpret_cast<int16_t*>(stream));
    }
    std::memset(stream + rendered * bytesPerFrame, 0, static_cast<size_t>(length) - rendered * bytesPerFrame);
}

#if defined(__linux__)
void ignoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}
#endif

// Where no audio device exists, ALSA's library prints lines of its own diagnostics on standard
// error before SDL gives up; the failure already ends the demo with one line of ours naming
// the cause. SDL uses the same shared libasound, so a silent handler set here holds for its
// calls too. The library stays loaded: the handler lives in it.
void silenceAlsaDiagnostics() {
#if defined(__linux__)
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) setHandler(ignoreAlsaDiagnostic);
#endif
}

}  // namespace

LiveSound::~LiveSound() { BASS_Free(*this); }

int BASS_Init(LiveSound& sound, int, uint32_t frequency, uint32_t, void*) {
    if (sound.device != 0) return 1;
    sound.failure.clear();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    silenceAlsaDiagnostics();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sound.failure = SDL_GetError();
        return 0;
    }
    sound.audioStarted = true;

    SDL_AudioSpec wanted {};
    wanted.freq = frequency != 0 ? static_cast<int>(frequency) : defaultRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = outputChannels;
    wanted.samples = bufferFramesFor(wanted.freq);
    wanted.callback = mix;
    wanted.userdata = &sound;
    SDL_AudioSpec obtained {};
    // No changes allowed: SDL converts to whatever the device really takes.
    sound.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sound.device == 0) {
        sound.failure = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sound.audioStarted = false;
        return 0;
    }
    sound.rate = obtained.freq;
    sound.bufferFrames = obtained.samples;
    return 1;
}

uint16_t bufferFramesFor(int rate) {
    uint32_t frames = 1;
    while (frames * 2 * 1000 <= static_cast<uint64_t>(maxBufferMilliseconds) * static_cast<uint32_t>(rate) &&
           frames * 2 <= 0x8000)
        frames *= 2;
    return static_cast<uint16_t>(frames);
}

uint32_t BASS_MusicLoad(LiveSound& sound, const char* file, uint32_t offset, uint32_t) {
    sound.failure.clear();
    if (sound.device == 0) {
        sound.failure = "sound output is not initialised";
        return 0;
    }
    openmpt_module* loaded = openModuleFile(file, offset, sound.failure);
    if (loaded == nullptr) return 0;

    SDL_LockAudioDevice(sound.device);
    openmpt_module* previous = sound.module;
    sound.module = loaded;
    sound.playing = false;
    sound.handle = ++sound.lastHandle;
    if (sound.handle == 0) sound.handle = ++sound.lastHandle;
    SDL_UnlockAudioDevice(sound.device);
    if (previous != nullptr) openmpt_module_destroy(previous);
    return sound.handle;
}

int BASS_Start(LiveSound& sound) {
    if (sound.device == 0) return 0;
    SDL_PauseAudioDevice(sound.device, 0);
    return 1;
}

int BASS_MusicPlay(LiveSound& sound, uint32_t handle) {
    if (sound.device == 0 || handle == 0) return 0;
    SDL_LockAudioDevice(sound.device);
    bool known = handle == sound.handle && sound.module != nullptr;
    if (known) {
        openmpt_module_set_position_seconds(sound.module, 0.0);
        sound.playing = true;
    }
    SDL_UnlockAudioDevice(sound.device);
    return known ? 1 : 0;
}

int BASS_Free(LiveSound& sound) {
    // Closing the device waits for the audio thread to finish: nothing mixes after this.
    if (sound.device != 0) {
        SDL_CloseAudioDevice(sound.device);
        sound.device = 0;
    }
    sound.playing = false;
    if (sound.module != nullptr) {
        openmpt_module_destroy(sound.module);
        sound.module = nullptr;
    }
    sound.handle = 0;
    if (sound.audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sound.audioStarted = false;
    }
    return 1;
}
