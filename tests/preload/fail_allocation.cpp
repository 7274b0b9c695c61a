// Preloaded into a test's child process: the first request for exactly
// TUNNEL_FAIL_ALLOCATION_BYTES bytes fails (or the one after TUNNEL_FAIL_ALLOCATION_SKIP such
// requests have passed): from malloc or calloc, or an anonymous mapping of that many bytes and a
// block header of up to 64 more (the start-up allocator maps its blocks so). Every other request
// passes through.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
}

namespace {

constexpr size_t mappedHeaderRoom = 64;

bool failed = false;

// Whether this request is the chosen one: from bytes to bytes + slack.
bool shouldFail(size_t bytes, size_t slack) {
    if (failed) return false;
    const char* chosen = std::getenv("TUNNEL_FAIL_ALLOCATION_BYTES");
    if (chosen == nullptr) return false;
    const size_t wanted = std::strtoull(chosen, nullptr, 10);
    if (bytes < wanted || bytes - wanted > slack) return false;
    static long skipped = 0;
    const char* skip = std::getenv("TUNNEL_FAIL_ALLOCATION_SKIP");
    if (skip != nullptr && skipped < std::strtol(skip, nullptr, 10)) {
        ++skipped;
        return false;
    }
    failed = true;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(size_t bytes) {
    return shouldFail(bytes, 0) ? nullptr : __libc_malloc(bytes);
}

extern "C" void* calloc(size_t count, size_t bytes) {
    return shouldFail(count * bytes, 0) ? nullptr : __libc_calloc(count, bytes);
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && shouldFail(length, mappedHeaderRoom)) return MAP_FAILED;
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}
