// Writing and reading packs: the index and bytes, through zlib's gzip stream.
#include "tools/pack/pack.h"

#include <cstring>
#include <set>
#include <zlib.h>

namespace pack {

namespace {

// Lays out a header, an index and the files' bytes in one raw buffer and gzips it, or unpacks such
// a buffer and splits it into entries again. Both directions pass names through validName and
// settle the whole index before copying file bytes. Failures return false with why set.
constexpr int gzipWindowBits = 15 + 16;  // zlib's way of asking for a gzip wrapper
// 4 bytes of magic, 4 of version and 4 of count; the index starts right after them.
constexpr size_t headerBytes = 12;

// Low byte first, so 0x0102 becomes 02 01. Bits above the low 16 are dropped, so the caller must
// keep value in range.
void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Reads four bytes unchecked; the caller must know they are there. Each byte is widened before its
// shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t getU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

bool gzip(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed, std::string& why) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        why = "the compressor could not be started";
        return false;
    }
    // deflateBound gives room for the worst case, which lets a single deflate call with Z_FINISH
    // complete the stream. Any result but Z_STREAM_END is therefore a failure.
    packed.resize(deflateBound(&stream, raw.size()));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    int result = deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really produced.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        why = "the compressor failed";
        return false;
    }
    return true;
}

// The whole decompressed stream, never more than the largest pack allowed.
bool gunzip(const uint8_t* packed, size_t size, std::vector<uint8_t>& raw, std::string& why) {
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK) {
        why = "the decompressor could not be started";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(packed);
    stream.avail_in = static_cast<uInt>(size);
    raw.clear();
    uint8_t chunk[65536];
    int result = Z_OK;
    // Z_OK means there may be more to come. When the input runs out inside the stream, inflate can
    // make no progress and returns Z_BUF_ERROR, which ends the loop.
    while (result == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        raw.insert(raw.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        // Checked after every chunk, so a small input that expands enormously is stopped at most
        // 64 KiB past the limit. Z_MEM_ERROR ends the loop and selects the message below.
        if (raw.size() > maxPackBytes + headerBytes) result = Z_MEM_ERROR;
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ends inside the stream
    }
    // Requiring all input to be used up refuses trailing bytes, including a second gzip stream
    // appended to the first.
    bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) {
        why = result == Z_STREAM_END ? "bytes after the end of the gzip stream"
              : result == Z_MEM_ERROR ? "larger than a pack may be"
                                      : "not a whole gzip stream";
        return false;
    }
    return true;
}

}  // namespace

bool validName(const std::string& name, std::string& why) {
    if (name.empty() || name.size() > maxNameBytes) {
        why = "a name must have 1 to 255 bytes";
        return false;
    }
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) {
        why = "a name may hold no backslash or NUL";
        return false;
    }
    size_t start = 0;
    // The <= lets a trailing slash show up as an empty part: for "a/" start becomes 2, equal to
    // the size, and the part found there is empty. For "a/b" start ends at 4, past the size of 3,
    // and the loop stops.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            why = "a name must be a relative path without empty, \".\" or \"..\" parts";
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool write(const std::vector<Entry>& entries, std::vector<uint8_t>& packed, std::string& why) {
    if (entries.size() > maxEntries) {
        why = "more than 4096 files";
        return false;
    }
    std::vector<uint8_t> raw(magic, magic + 4);
    putU32(raw, version);
    putU32(raw, static_cast<uint32_t>(entries.size()));
    std::set<std::string> names;
    uint64_t total = 0;
    // This pass writes only the index and checks every entry, so no file contents are copied for a
    // pack that will be refused.
    for (const Entry& entry : entries) {
        std::string nameWhy;
        if (!validName(entry.name, nameWhy)) {
            why = entry.name + ": " + nameWhy;
            return false;
        }
        if (!names.insert(entry.name).second) {
            why = entry.name + ": named twice";
            return false;
        }
        if (entry.bytes.size() > maxFileBytes) {
            why = entry.name + ": larger than 64 MiB";
            return false;
        }
        // 64 bits are needed: 4096 files of 64 MiB add up to 2^38 bytes.
        total += entry.bytes.size();
        putU16(raw, static_cast<uint32_t>(entry.name.size()));
        raw.insert(raw.end(), entry.name.begin(), entry.name.end());
        putU32(raw, static_cast<uint32_t>(entry.bytes.size()));
    }
    // raw holds the header and index by now, so they count too: four files of exactly 64 MiB are
    // already too much.
    if (total + raw.size() > maxPackBytes) {
        why = "more than 256 MiB in all";
        return false;
    }
    for (const Entry& entry : entries) raw.insert(raw.end(), entry.bytes.begin(), entry.bytes.end());
    return gzip(raw, packed, why);
}

bool read(const uint8_t* packed, size_t size, std::vector<Entry>& entries, std::string& why) {
    std::vector<uint8_t> raw;
    if (!gunzip(packed, size, raw, why)) return false;
    // A failed gunzip leaves the caller's entries alone; any later failure leaves them empty,
    // because they are filled only after all checks.
    entries.clear();
    if (raw.size() < headerBytes || std::memcmp(raw.data(), magic, 4) != 0) {
        why = "no pack header";
        return false;
    }
    if (getU32(raw.data() + 4) != version) {
        why = "an unknown pack version";
        return false;
    }
    uint32_t count = getU32(raw.data() + 8);
    if (count > maxEntries) {
        why = "more than 4096 files";
        return false;
    }
    // The index first, checked whole, so that no size is trusted before it adds up.
    size_t at = headerBytes;
    std::vector<std::pair<std::string, uint32_t>> index;
    std::set<std::string> names;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes raw.size(), since each step forward is checked first, so this
        // subtraction can't wrap around.
        if (raw.size() - at < 2) {
            why = "the index is cut short";
            return false;
        }
        size_t length = raw[at] | raw[at + 1] << 8;
        at += 2;
        // Covers the name and the u32 size after it in one check: a 5-byte name needs 9 bytes
        // left.
        if (raw.size() - at < length + 4) {
            why = "the index is cut short";
            return false;
        }
        std::string name(reinterpret_cast<const char*>(raw.data() + at), length);
        at += length;
        uint32_t bytes = getU32(raw.data() + at);
        at += 4;
        std::string nameWhy;
        if (!validName(name, nameWhy) || !names.insert(name).second) {
            why = "entry " + std::to_string(i) + " has a bad or repeated name";
            return false;
        }
        total += bytes;
        index.emplace_back(std::move(name), bytes);
    }
    // An exact match refuses both missing and surplus bytes, and it keeps every slice taken below
    // inside raw.
    if (total != raw.size() - at) {
        why = "the index describes " + std::to_string(total) + " bytes but " + std::to_string(raw.size() - at) +
              " follow it";
        return false;
    }
    // File bytes lie in index order, so at moves from one file's start to the next and ends at
    // raw.size().
    for (auto& [name, bytes] : index) {
        entries.push_back({std::move(name), std::vector<uint8_t>(raw.begin() + at, raw.begin() + at + bytes)});
        at += bytes;
    }
    return true;
}

}  // namespace pack
