// What the fuzz targets hand the core in place of the OS: files served from memory, an arena
// allocator that is reset between inputs, and an exit hook that returns to the harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/demo.h"

// The status a run ended with, thrown by the exit hook back to the harness.
struct RunEnded {
    int status;
};

// Files by path, served from memory. A file marked unread is sized as it is but its bytes are
// never copied: start-up reads such files into blocks only to show them, so what those blocks
// hold cannot change what it does, and leaving them as they are saves copying megabytes for
// every input.
struct MemoryFiles {
    struct File {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        bool unread = false;
    };
    struct Open {
        const File* file = nullptr;
        size_t position = 0;
    };
    std::map<std::string, File> files;
    std::vector<Open> open;  // by handle; a closed handle has no file
};

FileAccess memoryFileAccess(MemoryFiles& files);

// For one input: its first byte chooses one of the named files, the rest of it stands in for
// that file's bytes until the scope ends (an empty input replaces nothing: chosen() is false).
class ReplacedFile {
public:
    ReplacedFile(MemoryFiles& files, const std::vector<std::string>& names, const uint8_t* data, size_t size);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    bool chosen() const { return file_ != nullptr; }

private:
    MemoryFiles& files_;
    MemoryFiles::File* file_ = nullptr;
    MemoryFiles::File kept_;
};

// One region handed out front to back and taken back whole by reset(), so that an input costs
// no page faults. Every block is surrounded by poisoned bytes and poisoned again when released,
// so that the address sanitizer still sees a read past a block or after its release.
class Arena {
public:
    explicit Arena(size_t bytes);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void* allocate(size_t bytes);
    void release(void* block);
    void reset();
    Allocator allocator();

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
    std::map<void*, size_t> blocks_;
};

// The exit hook that throws RunEnded.
ExitHook exitToHarness();

// The whole data set read from the run directory's data/ (TUNNEL_FUZZ_DATA, or the folder the
// build was configured with), by path relative to the run directory.
const std::map<std::string, std::vector<uint8_t>>& dataSet();

// Standard output is closed to the harness: start-up prints its progress lines for every input.
void silenceStandardOutput();
