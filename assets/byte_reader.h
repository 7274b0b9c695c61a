// Bounds-checked reads of big- and little-endian fields from a file image held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A read-only window on bytes. Every read states its offset and fails, instead of reading,
// when the field does not lie wholly inside the window.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // True when [offset, offset + count) lies inside the view (no overflow for any values).
    bool contains(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }

    bool big16(size_t offset, uint16_t& out) const {
        if (!contains(offset, 2)) return false;
        out = static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
        return true;
    }

    bool big32(size_t offset, uint32_t& out) const {
        if (!contains(offset, 4)) return false;
        out = static_cast<uint32_t>(data[offset]) << 24 | static_cast<uint32_t>(data[offset + 1]) << 16 |
              static_cast<uint32_t>(data[offset + 2]) << 8 | static_cast<uint32_t>(data[offset + 3]);
        return true;
    }

    bool little16(size_t offset, uint16_t& out) const {
        if (!contains(offset, 2)) return false;
        out = static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
        return true;
    }

    bool little32(size_t offset, uint32_t& out) const {
        if (!contains(offset, 4)) return false;
        out = static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
              static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
        return true;
    }

    bool bigFloat(size_t offset, float& out) const {
        uint32_t bits;
        if (!big32(offset, bits)) return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }

    bool littleFloat(size_t offset, float& out) const {
        uint32_t bits;
        if (!little32(offset, bits)) return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }

    // True when the four bytes at offset are the tag.
    bool tagAt(size_t offset, const char* tag) const {
        return contains(offset, 4) && std::memcmp(data + offset, tag, 4) == 0;
    }
};

// Converts a block of big-endian words, as stored in the data files, to native order in place.
inline void nativeFromBig16(uint16_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b[2];
        std::memcpy(b, &words[i], 2);
        words[i] = static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
}

inline void nativeFromBig32(uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b[4];
        std::memcpy(b, &words[i], 4);
        words[i] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                   static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]);
    }
}
