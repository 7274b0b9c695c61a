// The frame log's hash and line, shared by the capture tool and the WebAssembly core.
#include "platform/frame_log/frame_log.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Hashes a picture's bytes and prints the hash beside the frame's timing as one tab-separated
// line.
constexpr uint64_t fnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

}  // namespace

uint64_t fnv1a64(const void* bytes, size_t size) {
    const auto* byte = static_cast<const uint8_t*>(bytes);
    uint64_t hash = fnvOffsetBasis;
    for (size_t i = 0; i < size; ++i) {
        // The byte goes in before the multiply, as FNV-1a requires; the product wraps modulo 2^64.
        // An empty range returns the offset basis.
        hash ^= byte[i];
        hash *= fnvPrime;
    }
    return hash;
}

std::string formatLogLine(int64_t frame, float frameTicks, float partNumber, float partClock,
                          uint64_t hash) {
    char line[160];
    // Nine significant digits tell any two floats apart, and the zero padding keeps the hash 16
    // digits wide.
    std::snprintf(line, sizeof line, "%" PRId64 "\t%.9g\t%.9g\t%.9g\t%016llx\n", frame,
                  static_cast<double>(frameTicks), static_cast<double>(partNumber),
                  static_cast<double>(partClock), static_cast<unsigned long long>(hash));
    return line;
}
