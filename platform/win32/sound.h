// The sound layer on Windows: the sound-library operations the demo calls (platform/openmpt/
// sound_table.h), over libopenmpt and the wave-out API. BASS_Init queues a few buffers of
// silence; BASS_Free stops the feeder thread before it closes the device.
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
struct LiveSound {
    LiveSound();
    ~LiveSound();
    LiveSound(const LiveSound&) = delete;
    LiveSound& operator=(const LiveSound&) = delete;

    std::unique_ptr<WaveOutDevice> device;  // null until BASS_Init succeeds
    uint32_t handle = 0;
    uint32_t lastHandle = 0;
    std::string failure;
};
