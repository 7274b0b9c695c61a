// The one way data files are read: opened, sized and read through the platform's file access,
// every failure a problem that names what is wrong. Only start-up turns a problem into an exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/byte_reader.h"
#include "ground/platform_hooks.h"
#include "ground/problem.h"

// An open data file and its size in bytes.
struct DataFile {
    const FileAccess* files = nullptr;
    int handle = -1;
    int64_t size = 0;
};

// Opens a file and takes its size; on a problem nothing is left open.
Problem openDataFile(const FileAccess& files, const char* path, DataFile& file);
// Reads exactly `bytes` bytes from the current position.
Problem readDataFile(DataFile& file, void* into, size_t bytes);
void closeDataFile(DataFile& file);

// Reads the first `bytes` bytes of a file; a file may be longer than that.
Problem readFilePrefix(const FileAccess& files, const char* path, void* into, size_t bytes);
// The size of a file, opened and closed again.
Problem measureFile(const FileAccess& files, const char* path, int64_t& size);

// A whole file (not empty, at most wholeFileLimit bytes) in a block from the platform's allocator.
struct FileImage {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ByteView view() const { return ByteView{bytes, size}; }
};
// Reads a whole file into image; the caller gives the block back with releaseMemory, also after
// a problem (the block may be held then).
Problem readWholeFile(const PlatformHooks& platform, const char* path, FileImage& image);

// Advances a two-digit numbered file name in place: "01" .. "09", "10", .. "29".
void nextFileName(char* name);
