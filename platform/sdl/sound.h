// The sound layer on Linux: the sound-library operations the demo calls (platform/openmpt/
// sound_table.h), over libopenmpt and SDL2 audio. BASS_Free also ends the audio subsystem.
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
struct LiveSound {
    LiveSound() = default;
    ~LiveSound();
    LiveSound(const LiveSound&) = delete;
    LiveSound& operator=(const LiveSound&) = delete;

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
