// Offline rendering of a tracker module to 44.1 kHz stereo 16-bit PCM, for files beside the frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ground/platform_hooks.h"

// The output format of every offline render: 44100 sample frames per second, two channels.
constexpr int32_t moduleRenderRate = 44100;
constexpr int moduleRenderChannels = 2;

// Renders the first sampleFrames stereo frames of the module held in bytes into pcm
// (interleaved left, right; pcm is resized to 2 * sampleFrames). The module plays on from its
// start and repeats when it reaches its end, so any duration can be rendered. Returns false with
// why set when the bytes are not a module the library can play.
bool renderModule(const void* bytes, size_t size, uint64_t sampleFrames, std::vector<int16_t>& pcm,
                  std::string& why);

// What a module's reading says when memory ran out on the way.
constexpr const char* moduleReadOutOfMemory = "memory ran out while libopenmpt read the module";

// Whether the bytes are a module the library can play; false with why set otherwise (memory that
// ran out is told apart from bytes that are no module).
bool checkModule(const void* bytes, size_t size, std::string& why);

// libopenmpt makes its mixing tables the first time a process opens a module, whatever the
// bytes: 17 to 25 ms on the development machine, several times what opening the module takes
// after it. This has them made, so that a thread with other work to do can take that time
// while another opens modules later. No module may be opened while it runs.
void warmUpModulePlayer();

// The sound-library table of offline rendering: the live layer's six operations without an audio
// device. Loading follows the live layer's rules (a regular file of at most 64 MiB, read whole,
// that libopenmpt can play) and keeps the module's bytes for renderModule; starting and playing
// do nothing, since nothing is heard while frames are captured.
struct OfflineSound {
    std::vector<uint8_t> module;  // the bytes of the module loaded last; empty before any load
    std::string failure;          // why the last load failed
};
SoundLibrary offlineSoundLibrary(OfflineSound& sound);
