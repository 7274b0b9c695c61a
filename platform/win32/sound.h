// The sound layer on Windows: the six sound-library operations the demo calls, over libopenmpt
// and the wave-out API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/openmpt/sound_table.h"

struct openmpt_module;
struct WaveOutDevice;

// Everything the live sound layer holds: the open wave-out device with its feeder thread, the
// module and why the last step failed. The feeder thread reads module and playing under the
// device's lock. Releases what it holds when destroyed.
struct WaveOutSound {
    WaveOutSound();
    ~WaveOutSound();
    WaveOutSound(const WaveOutSound&) = delete;
    WaveOutSound& operator=(const WaveOutSound&) = delete;

    std::unique_ptr<WaveOutDevice> device;  // null until BASS_Init succeeds
    uint32_t handle = 0;
    uint32_t lastHandle = 0;
    std::string failure;
};

// Opens the default wave-out device at the given rate (44100 Hz when 0), 16-bit stereo, paused,
// with a few buffers of silence queued. Returns 0 when no device can be opened.
int BASS_Init(WaveOutSound& sound, int device, uint32_t frequency, uint32_t flags, void* window);
// Reads a module file into memory and hands it to libopenmpt, as on every platform. Returns a
// nonzero handle, or 0 when the file is missing, unreadable or not a module.
uint32_t BASS_MusicLoad(WaveOutSound& sound, const char* file, uint32_t offset, uint32_t flags);
// Lets the output run.
int BASS_Start(WaveOutSound& sound);
// Starts the loaded module with this handle from its beginning.
int BASS_MusicPlay(WaveOutSound& sound, uint32_t handle);
// Stops the feeder thread, closes the device and releases the module; safe at any time.
int BASS_Free(WaveOutSound& sound);
