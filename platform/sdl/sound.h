// The sound layer: the six sound-library operations the demo calls, over libopenmpt and SDL2 audio.
#pragma once

#include <cstdint>
#include <string>

#include "platform/openmpt/sound_table.h"

struct openmpt_module;

// What is heard should match what is seen: the output's buffer, the delay between mixing a
// sound and hearing it, holds at most 25 ms.
constexpr int maxBufferMilliseconds = 25;

// The output buffer at a rate: the largest power of two of sample frames lasting at most 25 ms
// (1024 at 44.1 and 48 kHz).
uint16_t bufferFramesFor(int rate);

// Everything the live sound layer holds: the audio device, the module and why the last step
// failed. Shared between the caller's thread and SDL's audio thread, which mixes with the device
// lock held; module and playing are changed only under that lock. Releases what it holds when
// destroyed.
struct SdlSound {
    SdlSound() = default;
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool audioStarted = false;
    uint32_t device = 0;  // SDL_AudioDeviceID
    int rate = 44100;
    int bufferFrames = 0;  // of the open device
    openmpt_module* module = nullptr;
    uint32_t handle = 0;
    uint32_t lastHandle = 0;
    bool playing = false;
    std::string failure;
};

// Opens the default audio output at the given rate (44100 Hz when 0), 16-bit stereo, paused.
// Returns 0 when no audio output can be opened. The device, flags and window are not needed.
int BASS_Init(SdlSound& sound, int device, uint32_t frequency, uint32_t flags, void* window);
// Reads a module file into memory (a regular file of at most 64 MiB, from byte offset on) and
// hands it to libopenmpt. Returns a nonzero handle, or 0 when the file is missing, unreadable
// or not a module. The module repeats forever once played, its hard Amiga panning narrowed
// to 60 % stereo separation.
uint32_t BASS_MusicLoad(SdlSound& sound, const char* file, uint32_t offset, uint32_t flags);
// Lets the output run.
int BASS_Start(SdlSound& sound);
// Starts the loaded module with this handle from its beginning.
int BASS_MusicPlay(SdlSound& sound, uint32_t handle);
// Stops the output and releases the module and the audio subsystem; safe at any time.
int BASS_Free(SdlSound& sound);
