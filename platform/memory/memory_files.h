// Data files held in memory: the page fetches each file and hands its bytes over before start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform_hooks.h"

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
    std::vector<MemoryFile> files;
    std::vector<Handle> handles;
};

// Room for a file of size bytes under path, replacing any file of that name; the caller copies
// the bytes in. nullptr when the bytes cannot be held. Files are added before start-up only, while
// no handle is open.
uint8_t* addMemoryFile(MemoryFiles& files, const char* path, size_t size);

// File access over the held files: a path that was not handed over cannot be opened, as a missing
// file on disk; sizes and reads are the held bytes, exactly.
FileAccess memoryFileAccess(MemoryFiles& files);
