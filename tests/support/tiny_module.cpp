// Builds a minimal "M.K." module byte by byte: 31 sample headers, one pattern, one sample.
#include "tiny_module.h"

#include <cstdio>

namespace {

constexpr size_t titleBytes = 20;
constexpr size_t sampleHeaderBytes = 30;
constexpr size_t sampleHeaders = 31;
constexpr size_t orderTableBytes = 128;
constexpr size_t patternBytes = 64 * 4 * 4;  // 64 rows, 4 channels, 4 bytes a cell
constexpr size_t sampleBytes = 64;           // an even count: lengths are in words
constexpr uint16_t middlePeriod = 428;
constexpr uint8_t fullVolume = 64;

void putWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::vector<uint8_t> tinyModule() {
    const size_t headerBytes = titleBytes + sampleHeaders * sampleHeaderBytes + 2 + orderTableBytes + 4;
    std::vector<uint8_t> bytes(headerBytes + patternBytes + sampleBytes, 0);

    // Sample 1: full volume, looped over its whole length.
    size_t sample = titleBytes;
    putWord(bytes, sample + 22, sampleBytes / 2);
    bytes[sample + 25] = fullVolume;
    putWord(bytes, sample + 26, 0);
    putWord(bytes, sample + 28, sampleBytes / 2);

    size_t song = titleBytes + sampleHeaders * sampleHeaderBytes;
    bytes[song] = 1;        // one order: pattern 0
    bytes[song + 1] = 127;
    bytes[headerBytes - 4] = 'M';
    bytes[headerBytes - 3] = '.';
    bytes[headerBytes - 2] = 'K';
    bytes[headerBytes - 1] = '.';

    // Row 0, channel 0: sample 1 at the middle period, no effect.
    size_t cell = headerBytes;
    bytes[cell] = static_cast<uint8_t>((1 & 0xF0) | ((middlePeriod >> 8) & 0x0F));
    bytes[cell + 1] = static_cast<uint8_t>(middlePeriod & 0xFF);
    bytes[cell + 2] = static_cast<uint8_t>((1 & 0x0F) << 4);

    // Row 0, channel 1: speed 1, so one pass of the song's 64 rows lasts 64 ticks of 20 ms.
    size_t speedCell = headerBytes + 1 * 4;
    bytes[speedCell + 2] = 0x0F;
    bytes[speedCell + 3] = 0x01;

    // A square wave of two cycles.
    size_t wave = headerBytes + patternBytes;
    for (size_t i = 0; i < sampleBytes; ++i) {
        bytes[wave + i] = static_cast<uint8_t>((i / 16) % 2 == 0 ? 100 : -100);
    }
    return bytes;
}

bool writeTinyModule(const std::string& path) {
    std::vector<uint8_t> bytes = tinyModule();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
