// Files written through fresh temporaries and renamed into place.
#include "tools/common/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolfiles {

namespace {

std::string failure(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

bool writeAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The permissions a file created by open(..., 0666) would get under the current umask.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string writeTemporaryBeside(const std::string& target, const void* bytes, size_t size, std::string& why) {
    std::string path = target + ".XXXXXX";
    int fd = ::mkstemp(path.data());
    if (fd < 0) {
        why = failure(target, "cannot be written", errno);
        return {};
    }
    bool written = ::fchmod(fd, newFileMode()) == 0 && writeAll(fd, bytes, size);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(path.c_str());
        why = failure(target, "cannot be written", error);
        return {};
    }
    return path;
}

bool replaceable(const std::string& target, std::string& why) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        why = failure(target, "cannot be examined", errno);
        return false;
    }
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return true;
    why = target + ": is in the way: not a regular file";
    return false;
}

bool moveIntoPlace(const std::vector<std::pair<std::string, std::string>>& temporaryAndTarget, std::string& why) {
    for (size_t i = 0; i < temporaryAndTarget.size(); ++i) {
        const auto& [temporary, target] = temporaryAndTarget[i];
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            why = failure(target, "cannot be written", errno);
            for (size_t j = i; j < temporaryAndTarget.size(); ++j) ::unlink(temporaryAndTarget[j].first.c_str());
            return false;
        }
    }
    return true;
}

bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& why) {
    if (!replaceable(path, why)) return false;
    std::string temporary = writeTemporaryBeside(path, bytes, size, why);
    return !temporary.empty() && moveIntoPlace({{temporary, path}}, why);
}

}  // namespace toolfiles
