// The page's one download: named files behind an index, gzip-compressed, read back in the page.
//
// Before compression a pack is, little-endian:
//   "TPAK", u32 version (1), u32 count,
//   count entries of { u16 name length, the name's bytes, u32 size },
//   then every entry's bytes in index order, with nothing after the last.
// Names are relative paths of '/'-separated parts: no empty part, no "." or "..", no '\\' or NUL,
// at most 255 bytes, no name twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

inline constexpr char magic[4] = {'T', 'P', 'A', 'K'};
inline constexpr uint32_t version = 1;
inline constexpr size_t maxNameBytes = 255;
inline constexpr uint32_t maxEntries = 4096;
inline constexpr uint64_t maxFileBytes = 64ull << 20;     // one file
inline constexpr uint64_t maxPackBytes = 256ull << 20;    // everything, before compression

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Whether name may name an entry; otherwise why says what is wrong with it.
bool validName(const std::string& name, std::string& why);

// The gzip-compressed pack of the entries, in their order; false with why on a bad name, a name
// given twice, too many entries or too many bytes.
bool write(const std::vector<Entry>& entries, std::vector<uint8_t>& packed, std::string& why);

// The entries of a gzip-compressed pack; false with why when it is not one, is cut short or its
// index does not describe exactly the bytes that follow it.
bool read(const uint8_t* packed, size_t size, std::vector<Entry>& entries, std::string& why);

}  // namespace pack
