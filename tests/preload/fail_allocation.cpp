// Preloaded into a test's child process: the first request for exactly
// TUNNEL_FAIL_ALLOCATION_BYTES bytes (malloc or calloc) fails; every other passes through.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
}

namespace {

bool failed = false;

bool shouldFail(size_t bytes) {
    if (failed) return false;
    const char* chosen = std::getenv("TUNNEL_FAIL_ALLOCATION_BYTES");
    if (chosen == nullptr || std::strtoull(chosen, nullptr, 10) != bytes) return false;
    failed = true;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(size_t bytes) {
    return shouldFail(bytes) ? nullptr : __libc_malloc(bytes);
}

extern "C" void* calloc(size_t count, size_t bytes) {
    return shouldFail(count * bytes) ? nullptr : __libc_calloc(count, bytes);
}
