// Offline rendering of a tracker module to 44.1 kHz stereo 16-bit PCM, for files beside the frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The output format of every offline render: 44100 sample frames per second, two channels.
constexpr int32_t moduleRenderRate = 44100;
constexpr int moduleRenderChannels = 2;

// Renders the first sampleFrames stereo frames of the module held in bytes into pcm
// (interleaved left, right; pcm is resized to 2 * sampleFrames). The module plays on from its
// start and repeats when it reaches its end, so any duration can be rendered. Returns false with
// why set when the bytes are not a module the library can play.
bool renderModule(const void* bytes, size_t size, uint64_t sampleFrames, std::vector<int16_t>& pcm,
                  std::string& why);
