// Data files held in memory, read through the core's file access as files on disk are: the web
// page hands over each file it fetched; the fuzz harnesses hold the data set and swap one file's
// bytes for an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ground/platform_hooks.h"

struct MemoryFile {
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::string path;
    std::unique_ptr<uint8_t[], Free> bytes;
    int64_t size = 0;
};

// The files by the path the loader asks for, and the handles open on them.
struct MemoryFiles {
    struct Handle {
        const MemoryFile* file = nullptr;  // null: the handle is free
        int64_t position = 0;
    };
    std::map<std::string, MemoryFile, std::less<>> files;
    std::vector<Handle> handles;
};

// Room for a file of size bytes under path, replacing any file of that name; the caller copies
// the bytes in. nullptr when the bytes cannot be held. A file is replaced only while no handle is
// open on it.
uint8_t* addMemoryFile(MemoryFiles& files, const char* path, size_t size);

// The file held under path, or nullptr. Its bytes and size may be swapped for others while no
// handle is open on it.
MemoryFile* findMemoryFile(MemoryFiles& files, const char* path);

// File access over the held files: a path that was not handed over cannot be opened, as a missing
// file on disk; sizes and reads are the held bytes, exactly.
FileAccess memoryFileAccess(MemoryFiles& files);
