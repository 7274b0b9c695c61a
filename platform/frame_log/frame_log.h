// The frame log: one line per frame with the picture's hash, the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 64-bit FNV-1a over a byte range.
uint64_t fnv1a64(const void* bytes, size_t size);

// One log line: frame, frameTicks, partNumber and partClock after the frame, picture hash.
std::string formatLogLine(int64_t frame, float frameTicks, float partNumber, float partClock,
                          uint64_t hash);
