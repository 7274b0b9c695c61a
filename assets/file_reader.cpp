// Opening, measuring and reading data files through the platform's file access.
#include "assets/file_reader.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "shell/demo.h"

int openDataFile(Demo& demo, const char* path) {
    const FileAccess& files = demo.platform.files;
    if (files.open == nullptr) failFile(demo, path, "no file access was set up");
    const char* why = "cannot be opened";
    int handle = files.open(files.context, path, &why);
    if (handle < 0) {
        char problem[160];
        std::snprintf(problem, sizeof problem, "cannot be opened (%s)", why ? why : "unknown reason");
        failFile(demo, path, problem);
    }
    return handle;
}

int64_t dataFileSize(Demo& demo, int handle, const char* path) {
    const FileAccess& files = demo.platform.files;
    int64_t size = files.size(files.context, handle);
    if (size < 0) {
        closeDataFile(demo, handle);
        failFile(demo, path, "its size cannot be taken");
    }
    return size;
}

void readDataFile(Demo& demo, int handle, const char* path, void* into, size_t bytes) {
    if (bytes == 0) return;
    const FileAccess& files = demo.platform.files;
    int64_t got = files.read(files.context, handle, into, static_cast<int64_t>(bytes));
    if (got < 0) {
        closeDataFile(demo, handle);
        failFile(demo, path, "read error");
    }
    if (static_cast<uint64_t>(got) < bytes) {
        closeDataFile(demo, handle);
        char problem[160];
        std::snprintf(problem, sizeof problem, "too short: %" PRId64 " bytes where %zu are needed", got, bytes);
        failFile(demo, path, problem);
    }
}

void closeDataFile(Demo& demo, int handle) {
    const FileAccess& files = demo.platform.files;
    files.close(files.context, handle);
}

void readFixedFile(Demo& demo, const char* path, void* into, size_t bytes) {
    int handle = openDataFile(demo, path);
    readDataFile(demo, handle, path, into, bytes);
    closeDataFile(demo, handle);
}

int64_t measureDataFile(Demo& demo, const char* path) {
    int handle = openDataFile(demo, path);
    int64_t size = dataFileSize(demo, handle, path);
    closeDataFile(demo, handle);
    return size;
}

ByteView readWholeFile(Demo& demo, const char* path) {
    releaseFileImage(demo);
    int handle = openDataFile(demo, path);
    int64_t size = dataFileSize(demo, handle, path);
    if (size == 0) {
        closeDataFile(demo, handle);
        failFile(demo, path, "the file is empty");
    }
    if (size > wholeFileLimit) {
        closeDataFile(demo, handle);
        failFile(demo, path, "the file is larger than 64 MiB");
    }
    auto bytes = static_cast<size_t>(size);
    void* image = allocateMemory(demo.platform, bytes);
    if (image == nullptr) {
        closeDataFile(demo, handle);
        char what[256];
        std::snprintf(what, sizeof what, "cannot allocate %zu bytes to read %s", bytes, path);
        failMemory(demo, what);
    }
    // Held in the loader's state so that a failure while parsing leaves it reachable.
    demo.assets.fileImage = static_cast<uint8_t*>(image);
    readDataFile(demo, handle, path, image, bytes);
    closeDataFile(demo, handle);
    return ByteView{demo.assets.fileImage, bytes};
}

void releaseFileImage(Demo& demo) {
    releaseMemory(demo.platform, demo.assets.fileImage);
    demo.assets.fileImage = nullptr;
}
