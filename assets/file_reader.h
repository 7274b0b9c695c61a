// The one way data files are read: opened, sized and read through the platform's file access,
// every failure a problem that names what is wrong. Only start-up turns a problem into an exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/byte_reader.h"
#include "ground/platform_hooks.h"

struct Demo;

// What went wrong while reading or parsing a data file, in words for the user; a memory problem
// ends the demo with "memory error" (66), a file problem with "file error" (67). Converts to
// true when there is one.
struct Problem {
    enum Kind { none, file, memory };
    Kind kind = none;
    char text[200] = {};
    // The file it is in, when the step that found it read several; empty otherwise (the caller
    // knows the file).
    char path[32] = {};
    explicit operator bool() const { return kind != none; }
};

// A problem with a printf-style text, checked like printf's (mingw's C++ runtime formats the
// C99 way, which its plain printf attribute does not know).
#if defined(__MINGW32__)
#define PROBLEM_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define PROBLEM_FORMAT __attribute__((format(printf, 1, 2)))
#endif
Problem fileProblem(const char* format, ...) PROBLEM_FORMAT;
Problem memoryProblem(const char* format, ...) PROBLEM_FORMAT;
#undef PROBLEM_FORMAT
// The problem, marked as being in the file at path.
Problem inFile(const char* path, Problem problem);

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

// Start-up's side: ends the demo when there is a problem with the file at path (or with the file
// the problem names itself).
void failOnProblem(Demo& demo, const char* path, const Problem& problem);
// readFilePrefix at start-up.
void readFixedFile(Demo& demo, const char* path, void* into, size_t bytes);
