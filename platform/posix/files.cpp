// Read-only data-file access over POSIX descriptors.
#include "platform/posix/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openRegular(void*, const char* path, const char** why) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before it could be refused.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int64_t sizeOf(void*, int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

int64_t readAll(void*, int fd, void* into, int64_t count) {
    auto* bytes = static_cast<unsigned char*>(into);
    int64_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd, bytes + done, static_cast<size_t>(count - done));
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

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& why) {
    const FileAccess files = posixFileAccess();
    const char* openFailure = "";
    int handle = files.open(files.context, path, &openFailure);
    if (handle < 0) {
        why = openFailure;
        return false;
    }
    int64_t size = files.size(files.context, handle);
    bool ok = false;
    if (size < 0) {
        why = "its size cannot be read";
    } else if (size > wholeFileLimit) {
        why = "larger than 64 MiB";
    } else {
        bytes.resize(static_cast<size_t>(size));
        int64_t got = files.read(files.context, handle, bytes.data(), size);
        ok = got == size;
        if (!ok) why = got < 0 ? std::strerror(errno) : "file ended early";
    }
    files.close(files.context, handle);
    return ok;
}
