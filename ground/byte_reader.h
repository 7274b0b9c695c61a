// Reading big- and little-endian fields from bytes held in memory, without ever reading outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The reads below are a few instructions each, and parsers call them for every field. They are
// forced inline: a sanitizer or fuzz build would otherwise call each one and keep every reader on
// the sanitizer's stack, several times slower; an optimised build inlines them anyway.

// A read-only window on bytes.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // True when [offset, offset + count) lies inside the view (no overflow for any values).
    [[gnu::always_inline]] bool contains(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }

    // True when the four bytes at offset are the tag. One 32-bit comparison rather than memcmp:
    // chunk searches test every word of a file, and a fuzz build intercepts each memcmp call.
    [[gnu::always_inline]] bool tagAt(size_t offset, const char* tag) const {
        return contains(offset, 4) && word(data + offset) == word(reinterpret_cast<const uint8_t*>(tag));
    }

private:
    [[gnu::always_inline]] static uint32_t word(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    }
};

// A cursor over a view, after stb's readers: each read takes its bytes and moves on. A read that
// does not lie wholly inside the view gives zeros, stays where it is and sets `overrun`, which
// stays set; a parser checks it once after a run of reads.
struct ByteReader {
    ByteView bytes;
    size_t at = 0;
    bool overrun = false;

    explicit ByteReader(ByteView view, size_t start = 0) : bytes(view), at(start) {}

    void seek(size_t offset) { at = offset; }

    [[gnu::always_inline]] uint16_t big16() {
        const uint8_t* p = take(2);
        return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
    }
    [[gnu::always_inline]] uint32_t big32() {
        const uint8_t* p = take(4);
        return p ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                       static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3])
                 : 0;
    }
    [[gnu::always_inline]] uint16_t little16() {
        const uint8_t* p = take(2);
        return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
    }
    [[gnu::always_inline]] uint32_t little32() {
        const uint8_t* p = take(4);
        return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
                 : 0;
    }
    [[gnu::always_inline]] float bigFloat() { return floatOf(big32()); }
    float littleFloat() { return floatOf(little32()); }

private:
    [[gnu::always_inline]] const uint8_t* take(size_t count) {
        if (!bytes.contains(at, count)) {
            overrun = true;
            return nullptr;
        }
        const uint8_t* p = bytes.data + at;
        at += count;
        return p;
    }
    static float floatOf(uint32_t bits) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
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
