// tunnel-pack: packs named files into the page's one download (see pack.h).
//   tunnel-pack OUTPUT NAME=FILE...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/common/safe_write.h"
#include "tools/pack/pack.h"

namespace {

// Turns NAME=FILE arguments into pack entries, loads each file into memory, has pack::write build
// the compressed pack and then replaces OUTPUT with it. OUTPUT is only touched once all arguments
// are checked, all files read and the pack finished, so an earlier failure leaves it as it was.
// Failures print to stderr and return exitUsage for bad arguments or a refused pack, exitFile when
// a file can't be read or replaced.
constexpr int exitUsage = 2;
constexpr int exitFile = 3;

// The whole of a regular file of at most 64 MiB; otherwise why names what is wrong.
bool readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Asking the open descriptor rather than the path means the type and size belong to the very
    // file that is read below.
    bool ok = fstat(fd, &info) == 0;
    if (!ok) why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) ok = false, why = "not a regular file";
    else if (static_cast<uint64_t>(info.st_size) > pack::maxFileBytes) ok = false, why = "larger than 64 MiB";
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // read may return less than asked, so done moves on until the buffer is full. A return of
        // 0 before that means the file shrank after fstat. An empty file skips the loop and
        // succeeds.
        while (ok && done < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok = false, why = got < 0 ? std::strerror(errno) : "shorter than its size";
            else done += static_cast<size_t>(got);
        }
    }
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tunnel-pack OUTPUT NAME=FILE...\n"
                             "Packs each FILE under NAME into one gzip-compressed file for the web page.\n");
        return exitUsage;
    }
    std::vector<pack::Entry> entries;
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        // Only the first '=' splits, so "a=b=c" packs the file "b=c" under the name "a".
        size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "tunnel-pack: %s: expected NAME=FILE\n", argv[i]);
            return exitUsage;
        }
        pack::Entry entry{argument.substr(0, equals), {}};
        std::string path = argument.substr(equals + 1);
        std::string why;
        if (!pack::validName(entry.name, why)) {
            std::fprintf(stderr, "tunnel-pack: %s: %s\n", entry.name.c_str(), why.c_str());
            return exitUsage;
        }
        if (!readWhole(path, entry.bytes, why)) {
            std::fprintf(stderr, "tunnel-pack: %s: %s\n", path.c_str(), why.c_str());
            return exitFile;
        }
        entries.push_back(std::move(entry));
    }
    std::vector<uint8_t> packed;
    std::string why;
    // Names given twice and the total size can only be judged over the whole list, so they are
    // refused here.
    if (!pack::write(entries, packed, why)) {
        std::fprintf(stderr, "tunnel-pack: %s\n", why.c_str());
        return exitUsage;
    }
    if (!toolfiles::replaceFile(argv[1], packed.data(), packed.size(), why)) {
        std::fprintf(stderr, "tunnel-pack: %s\n", why.c_str());
        return exitFile;
    }
    return 0;
}
