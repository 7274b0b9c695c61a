// The one way data files are read: opened, sized and read through the platform's file access.
#include "assets/file_reader.h"

#include <cinttypes>
#include <cstdio>

// Wraps the platform's file callbacks in an open, read and close sequence whose failures come back
// as problems. The helpers that take a path and return data or a size open and close the file
// within one call, while a caller of openDataFile must close it itself. Most messages leave out
// the path, so callers can add it with inFile. The name stepping at the end touches only text.
Problem openDataFile(const FileAccess& files, const char* path, DataFile& file) {
    if (files.open == nullptr) return fileProblem("no file access was set up");
    const char* why = nullptr;
    const int handle = files.open(files.context, path, &why);
    if (handle < 0) return fileProblem("cannot be opened (%s)", why ? why : "unknown reason");
    const int64_t size = files.size(files.context, handle);
    if (size < 0) {
        // The DataFile is not filled in yet, so the caller could not close this handle.
        files.close(files.context, handle);
        return fileProblem("its size cannot be taken");
    }
    file = DataFile{&files, handle, size};
    return {};
}

Problem readDataFile(DataFile& file, void* into, size_t bytes) {
    if (bytes == 0) return {};
    const FileAccess& files = *file.files;
    const int64_t got = files.read(files.context, file.handle, into, static_cast<int64_t>(bytes));
    if (got < 0) return fileProblem("read error");
    // A short read counts as a failure and is not retried; got is not negative here, so the cast
    // keeps its value.
    if (static_cast<uint64_t>(got) < bytes) {
        return fileProblem("too short: %" PRId64 " bytes where %zu are needed", got, bytes);
    }
    return {};
}

void closeDataFile(DataFile& file) {
    // The handle is -1 before opening and after closing, so a second close does nothing.
    if (file.handle < 0) return;
    file.files->close(file.files->context, file.handle);
    file.handle = -1;
}

Problem readFilePrefix(const FileAccess& files, const char* path, void* into, size_t bytes) {
    DataFile file;
    if (Problem problem = openDataFile(files, path, file)) return problem;
    const Problem problem = readDataFile(file, into, bytes);
    closeDataFile(file);
    return problem;
}

Problem measureFile(const FileAccess& files, const char* path, int64_t& size) {
    DataFile file;
    if (Problem problem = openDataFile(files, path, file)) return problem;
    size = file.size;
    closeDataFile(file);
    return {};
}

Problem readWholeFile(const PlatformHooks& platform, const char* path, FileImage& image) {
    DataFile file;
    if (Problem problem = openDataFile(platform.files, path, file)) return problem;
    Problem problem;
    if (file.size == 0) {
        problem = fileProblem("the file is empty");
    } else if (file.size > wholeFileLimit) {
        problem = fileProblem("the file is larger than 64 MiB");
    } else {
        // Set before the allocation, so after a memory problem size is nonzero while bytes is
        // null.
        image.size = static_cast<size_t>(file.size);
        image.bytes = static_cast<uint8_t*>(allocateMemory(platform, image.size));
        if (image.bytes == nullptr) {
            problem = memoryProblem("cannot allocate %zu bytes to read %s", image.size, path);
        } else {
            problem = readDataFile(file, image.bytes, image.size);
        }
    }
    closeDataFile(file);
    return problem;
}

void nextFileName(char* name) {
    // The number is the last two digits of the name.
    char* last = nullptr;
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9') last = c;
    }
    // The carry writes to the character before the last digit, so one must exist.
    if (last == nullptr || last == name) return;
    // "09" becomes "10": the 9 turns to 0 and the 0 before it to 1.
    if (*last == '9') {
        *last = '0';
        ++last[-1];
    } else {
        ++*last;
    }
}
