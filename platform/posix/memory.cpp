// Start-up blocks mapped with MAP_POPULATE, small ones from calloc, each behind a size header;
// the C runtime's calloc alone on Windows.
#include "platform/posix/memory.h"

#if !defined(_WIN32)
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Before each block: the bytes mapped for it, or 0 when calloc gave it. Sixteen bytes keep the
// block as aligned as calloc's.
constexpr size_t headerBytes = 16;
constexpr size_t mappedFrom = 4096;

void* allocatePrefaulted(void*, size_t bytes) {
    if (bytes > SIZE_MAX - headerBytes) return nullptr;
    const size_t total = bytes + headerBytes;
    void* start = nullptr;
    size_t mapped = 0;
    if (total >= mappedFrom) {
        start = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (start == MAP_FAILED) return nullptr;
        mapped = total;
    } else {
        start = std::calloc(1, total);
        if (start == nullptr) return nullptr;
    }
    *static_cast<size_t*>(start) = mapped;
    return static_cast<uint8_t*>(start) + headerBytes;
}

void releasePrefaulted(void*, void* block) {
    uint8_t* start = static_cast<uint8_t*>(block) - headerBytes;
    const size_t mapped = *reinterpret_cast<const size_t*>(start);
    if (mapped > 0) {
        munmap(start, mapped);
    } else {
        std::free(start);
    }
}

}  // namespace

Allocator startUpAllocator() { return {allocatePrefaulted, releasePrefaulted, nullptr, true}; }
#else
Allocator startUpAllocator() { return {}; }
#endif
