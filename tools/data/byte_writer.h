// Growing byte buffer with big- and little-endian writers for the data files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace datamaker {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void be16(uint16_t value) {
        u8(uint8_t(value >> 8));
        u8(uint8_t(value));
    }
    void be32(uint32_t value) {
        be16(uint16_t(value >> 16));
        be16(uint16_t(value));
    }
    void le16(uint16_t value) {
        u8(uint8_t(value));
        u8(uint8_t(value >> 8));
    }
    void le32(uint32_t value) {
        le16(uint16_t(value));
        le16(uint16_t(value >> 16));
    }
    void beFloat(float value) { be32(floatBits(value)); }
    void leFloat(float value) { le32(floatBits(value)); }
    // Four characters of an IFF tag, as they stand.
    void tag(const char (&name)[5]) {
        for (int i = 0; i < 4; ++i) u8(uint8_t(name[i]));
    }
    void append(const Bytes& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    // Overwrites four bytes already written, big-endian (chunk lengths known only afterwards).
    void patchBe32(size_t at, uint32_t value) {
        bytes_.at(at) = uint8_t(value >> 24);
        bytes_.at(at + 1) = uint8_t(value >> 16);
        bytes_.at(at + 2) = uint8_t(value >> 8);
        bytes_.at(at + 3) = uint8_t(value);
    }
    size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    static uint32_t floatBits(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    Bytes bytes_;
};

}  // namespace datamaker
