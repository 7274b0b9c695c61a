// File access over the C++ standard library, so that the core's tests read data files without
// linking any platform.
#include "support/standard_files.h"

#include <cstdio>
#include <vector>

namespace {

// Open files by handle; a closed handle's entry is null and reused.
std::vector<std::FILE*> openFiles;

// Implements the FileAccess hooks with C stdio. A handle is an index into the openFiles table,
// which is shared by every FileAccess handed out here; size, read and close look the handle up
// through this function and treat a negative, too large or closed one as null.
std::FILE* fileOf(int handle) {
    return handle >= 0 && static_cast<size_t>(handle) < openFiles.size() ? openFiles[handle] : nullptr;
}

int openFile(void*, const char* path, const char** why) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *why = "No such file or directory";
        return -1;
    }
    // Takes the lowest free entry before growing the table, so with 0 and 2 open and 1 closed, the
    // next file gets 1.
    for (size_t h = 0; h < openFiles.size(); ++h) {
        if (openFiles[h] == nullptr) {
            openFiles[h] = file;
            return static_cast<int>(h);
        }
    }
    openFiles.push_back(file);
    return static_cast<int>(openFiles.size() - 1);
}

int64_t sizeOf(void*, int handle) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr) return -1;
    // The position is saved and restored around the seek to the end, so asking for the size midway
    // does not disturb later reads.
    long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return size;
}

int64_t readFile(void*, int handle, void* into, int64_t count) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr) return -1;
    size_t got = std::fread(into, 1, static_cast<size_t>(count), file);
    // A short count at the end of the file is returned as it is; only a stream error gives -1.
    return std::ferror(file) ? -1 : static_cast<int64_t>(got);
}

void closeFile(void*, int handle) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr) return;
    std::fclose(file);
    // Clearing the entry frees the handle for reuse and makes a second close do nothing.
    openFiles[handle] = nullptr;
}

}  // namespace

FileAccess standardFileAccess() {
    FileAccess access;
    access.open = openFile;
    access.size = sizeOf;
    access.read = readFile;
    access.close = closeFile;
    return access;
}
