// Read-only data-file access over POSIX descriptors (the C runtime's descriptors on Windows).
#include "platform/posix/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/file_reader.h"

namespace {

#ifdef _WIN32
// Binary: the runtime would otherwise turn "\r\n" into "\n" and stop at a 0x1A byte. Windows has
// no FIFOs in its file system, and its fstat takes 64-bit sizes under its own name.
constexpr int openFlags = O_RDONLY | O_BINARY;
using FileStatus = struct _stat64;
int statusOf(int fd, FileStatus* info) { return ::_fstat64(fd, info); }
void blockingReads(int) {}
// The runtime's read takes an unsigned int count.
constexpr int64_t largestRead = 1 << 30;
#else
// Without O_NONBLOCK, opening a FIFO would wait for a writer before it could be refused.
constexpr int openFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
using FileStatus = struct stat;
int statusOf(int fd, FileStatus* info) { return ::fstat(fd, info); }
void blockingReads(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }
constexpr int64_t largestRead = INT64_MAX;
#endif

int openRegular(void*, const char* path, const char** why) {
    int fd = ::open(path, openFlags);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    FileStatus info {};
    if (statusOf(fd, &info) != 0) {
        *why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return -1;
    }
    blockingReads(fd);
    return fd;
}

int64_t sizeOf(void*, int fd) {
    FileStatus info {};
    if (statusOf(fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

int64_t readAll(void*, int fd, void* into, int64_t count) {
    auto* bytes = static_cast<unsigned char*>(into);
    int64_t done = 0;
    while (done < count) {
        auto got = ::read(fd, bytes + done, static_cast<size_t>(std::min(count - done, largestRead)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

void closeFile(void*, int fd) { ::close(fd); }

}  // namespace

FileAccess posixFileAccess() {
    FileAccess access;
    access.open = openRegular;
    access.size = sizeOf;
    access.read = readAll;
    access.close = closeFile;
    return access;
}

bool readModuleBytes(const char* path, std::vector<uint8_t>& bytes, std::string& why) {
    PlatformHooks platform;
    platform.files = posixFileAccess();
    FileImage image;
    const Problem problem = readWholeFile(platform, path, image);
    if (problem) {
        why = problem.text;
    } else {
        try {
            bytes.assign(image.bytes, image.bytes + image.size);
        } catch (const std::bad_alloc&) {
            why = std::string("memory ran out while ") + path + " was read";
            releaseMemory(platform, image.bytes);
            return false;
        }
    }
    releaseMemory(platform, image.bytes);
    return !problem;
}
