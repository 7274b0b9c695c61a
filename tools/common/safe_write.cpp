// Files written through fresh temporaries and renamed into place.
#include "tools/common/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace toolfiles {

namespace {

std::string failure(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

#ifdef _WIN32
int makeTemporary(std::string& path) {
    // "XXXXXX" replaced by letters until a name is new; _O_EXCL makes sure it was.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned seed = static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId());
    // The path must end in the six placeholder characters that openTemporaryBeside appends; they
    // are overwritten in place, so path holds the name last tried when this returns.
    const size_t at = path.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = 0; i < 6; ++i) {
            // The seed is static, so a second temporary in the same run goes on with the sequence
            // instead of trying the same names again. The letter comes from the upper bits because
            // the low bits of such a generator repeat quickly; "sizeof letters - 1" leaves out the
            // terminating zero.
            seed = seed * 1103515245u + 12345u;
            path[at + i] = letters[(seed >> 16) % (sizeof letters - 1)];
        }
        int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        // Only a name already taken is worth another try. After 100 of those the loop ends with
        // errno still EEXIST, which the caller puts in its message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}
int writeSome(int fd, const char* at, size_t size) { return ::_write(fd, at, static_cast<unsigned>(size)); }
int closeFile(int fd) { return ::_close(fd); }
int removeFile(const char* path) { return ::_unlink(path); }
// Windows' rename does not replace an existing file; MoveFileEx does, atomically on one volume.
bool renameOnto(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // moveIntoPlace words its message from errno, which MoveFileExA does not set, so the Windows
    // error is reduced to one of two errno values.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
// 0: absent, 1: a regular file, 2: a link (reparse point), 3: anything else; -1 with errno.
int kindOf(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
        errno = EACCES;
        return -1;
    }
    // Tested before the directory bit: a link to a directory carries both attributes and must
    // count as a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 2;
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? 3 : 1;
}
#else
int makeTemporary(std::string& path) {
    int fd = ::mkstemp(path.data());
    // Readable as a file made by open(..., 0666) under the current umask, not mkstemp's 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644. If the mode cannot be set, the new file is removed
    // again, and errno is saved first because close and unlink may overwrite it.
    if (fd >= 0 && ::fchmod(fd, 0666 & ~mask) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}
ssize_t writeSome(int fd, const char* at, size_t size) { return ::write(fd, at, size); }
int closeFile(int fd) { return ::close(fd); }
int removeFile(const char* path) { return ::unlink(path); }
bool renameOnto(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
int kindOf(const std::string& path) {
    struct stat info {};
    // lstat looks at the name itself, so a symlink is reported as 2 even when it points to
    // nothing. An error other than ENOENT is -1, not "absent".
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : -1;
    if (S_ISREG(info.st_mode)) return 1;
    return S_ISLNK(info.st_mode) ? 2 : 3;
}
#endif

}  // namespace

bool writeAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // A short write moves the range on: 300 of 1000 bytes taken leaves 700 for the next round.
        // After EINTR nothing was taken, so the same range is tried again. A size of 0 succeeds
        // without a call.
        auto written = writeSome(fd, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int openTemporaryBeside(const std::string& target, std::string& temporary, std::string& why) {
    // The temporary shares the target's folder, which keeps the later rename within one file
    // system, where it can be atomic.
    temporary = target + ".XXXXXX";
    int fd = makeTemporary(temporary);
    if (fd < 0) {
        why = failure(target, "cannot be written", errno);
        temporary.clear();
    }
    return fd;
}

bool closeTemporary(int fd) { return closeFile(fd) == 0; }

std::string writeTemporaryBeside(const std::string& target, const void* bytes, size_t size, std::string& why) {
    std::string path;
    int fd = openTemporaryBeside(target, path, why);
    if (fd < 0) return {};
    bool written = writeAll(fd, bytes, size);
    // errno is kept at once because closing may change it. The descriptor is closed whether or not
    // the write worked, but a close error counts only if the write succeeded, so the first failure
    // is the one reported.
    int error = errno;
    if (!closeTemporary(fd) && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        removeFile(path.c_str());
        why = failure(target, "cannot be written", error);
        return {};
    }
    return path;
}

bool replaceable(const std::string& target, std::string& why) {
    int kind = kindOf(target);
    if (kind < 0) {
        why = failure(target, "cannot be examined", errno);
        return false;
    }
    // Kinds 0 to 2 pass: absent, regular file, link. newOrRegularFile stops at 1 and so refuses
    // links.
    if (kind <= 2) return true;
    why = target + ": is in the way: not a regular file";
    return false;
}

bool newOrRegularFile(const std::string& target, std::string& why) {
    int kind = kindOf(target);
    if (kind < 0) {
        why = failure(target, "cannot be examined", errno);
        return false;
    }
    if (kind <= 1) return true;
    why = target + (kind == 2 ? ": is a symbolic link" : ": is not a regular file") +
          "; only a new file or a regular one is replaced";
    return false;
}

bool moveIntoPlace(const std::vector<std::pair<std::string, std::string>>& temporaryAndTarget, std::string& why) {
    for (size_t i = 0; i < temporaryAndTarget.size(); ++i) {
        const auto& [temporary, target] = temporaryAndTarget[i];
        if (!renameOnto(temporary, target)) {
            why = failure(target, "cannot be written", errno);
            // The failed rename left its own temporary behind, so removal starts at i, not i + 1.
            // If the second of three moves fails, the first target keeps its new bytes and the
            // last two temporaries are deleted. The message is built before this, while errno
            // still belongs to the rename.
            for (size_t j = i; j < temporaryAndTarget.size(); ++j) removeFile(temporaryAndTarget[j].first.c_str());
            return false;
        }
    }
    return true;
}

bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& why) {
    if (!replaceable(path, why)) return false;
    std::string temporary = writeTemporaryBeside(path, bytes, size, why);
    // An empty name means the write failed, has cleaned up and has set why. If the move fails,
    // moveIntoPlace removes the temporary, so neither failure leaves a stray file.
    return !temporary.empty() && moveIntoPlace({{temporary, path}}, why);
}

}  // namespace toolfiles
