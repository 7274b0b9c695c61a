// The fuzz targets' platform: the data set in memory, the arena and the exit hook.
#include "fuzz_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <utility>

namespace {

// Serves a fuzz run from memory. A DataSet reads the data folder once, when it is built; a
// ReplacedFile then swaps one of its files for the input's bytes and swaps it back when it is
// destroyed. DataSet::platform bundles those files, an allocator and throwStatus into the hooks
// for a run, so a run that ends early unwinds to runToEnd and the process lives on for the next
// input. An Arena can be that allocator: it cuts blocks from one mapped region, marks their bounds
// by poisoning, and takes them all back in reset().
constexpr size_t blockAlignment = 64;
constexpr size_t redZoneBytes = 64;

void* arenaAllocate(void* context, size_t bytes) { return static_cast<Arena*>(context)->allocate(bytes); }
void arenaRelease(void* context, void* block) { static_cast<Arena*>(context)->release(block); }

[[noreturn]] void throwStatus(void*, int status) { throw RunEnded{status}; }

std::vector<uint8_t> readBytes(const std::string& path) {
    // Opening at the end makes tellg the file's size. A file that did not open gives -1, clamped
    // to 0 so that the vector can still be built; the read below then fails and exits. An empty
    // file reads zero bytes and passes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "fuzz: %s cannot be read\n", path.c_str());
        std::exit(1);
    }
    return bytes;
}

}  // namespace

Arena::Arena(size_t bytes) : size_(bytes) {
    // Pages take memory only once touched, so even a gigabyte can be mapped up front.
    void* region = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(region);
    ASAN_POISON_MEMORY_REGION(base_, size_);
}

Arena::~Arena() {
    // The poison marks belong to the addresses, not to the mapping: left set, they would trip
    // whatever is mapped there later.
    ASAN_UNPOISON_MEMORY_REGION(base_, size_);
    ::munmap(base_, size_);
}

void* Arena::allocate(size_t bytes) {
    const size_t start = used_ + redZoneBytes;
    // Tested in this order so that size_ - bytes cannot wrap below zero.
    if (bytes > size_ || start > size_ - bytes) return nullptr;
    // Rounding the end up keeps every start a multiple of 64. For 100 bytes in an empty arena,
    // start is 64, the end 164 and used_ 192; the next block starts at 256, which leaves 92
    // poisoned bytes between the two.
    used_ = (start + bytes + blockAlignment - 1) / blockAlignment * blockAlignment;
    void* block = base_ + start;
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    blocks_[block] = bytes;
    return block;
}

void Arena::release(void* block) {
    if (block == nullptr) return;
    auto found = blocks_.find(block);
    if (found == blocks_.end()) std::abort();  // not ours, or released twice
    // used_ stays where it is, so the address is not handed out again before reset() and a late
    // access still meets poison.
    ASAN_POISON_MEMORY_REGION(block, found->second);
    blocks_.erase(found);
}

void Arena::reset() {
    // Bytes past used_ are still poisoned from the constructor. Contents are not cleared, so a
    // later block can start out with an earlier input's bytes.
    ASAN_POISON_MEMORY_REGION(base_, used_);
    used_ = 0;
    blocks_.clear();
}

Allocator Arena::allocator() {
    Allocator memory;
    memory.allocate = arenaAllocate;
    memory.release = arenaRelease;
    memory.context = this;
    return memory;
}

bool Arena::holds(const void* block) const {
    const auto* byte = static_cast<const uint8_t*>(block);
    return byte >= base_ && byte < base_ + size_;
}

size_t Arena::sizeOf(const void* block) const {
    auto found = blocks_.find(block);
    return found == blocks_.end() ? 0 : found->second;
}

DataSet::DataSet(bool (*replaced)(const std::string& name)) {
    const char* folder = std::getenv("TUNNEL_FUZZ_DATA");
    const std::string data = folder != nullptr ? folder : TUNNEL_FUZZ_DEFAULT_DATA;
    DIR* dir = ::opendir(data.c_str());
    if (dir == nullptr) {
        std::fprintf(stderr, "fuzz: no data set in %s (set TUNNEL_FUZZ_DATA)\n", data.c_str());
        std::exit(1);
    }
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        // The key starts with "data/" whatever the real folder is called.
        const std::string name = "data/" + std::string(entry->d_name);
        const std::vector<uint8_t> bytes = readBytes(data + "/" + entry->d_name);
        uint8_t* into = addMemoryFile(files, name.c_str(), bytes.size());
        if (into == nullptr) std::abort();
        if (!bytes.empty()) std::memcpy(into, bytes.data(), bytes.size());
        if (replaced(name)) replaceable.push_back(name);
    }
    ::closedir(dir);
    // The folder's order is the file system's: sorted, an input picks the same file everywhere.
    std::sort(replaceable.begin(), replaceable.end());
}

PlatformHooks DataSet::platform(Allocator memory) {
    PlatformHooks hooks;
    hooks.files = memoryFileAccess(files);
    hooks.memory = memory;
    hooks.exit.end = throwStatus;
    return hooks;
}

ReplacedFile::ReplacedFile(DataSet& data, const uint8_t* input, size_t size) : files_(data.files) {
    if (size == 0 || data.replaceable.empty()) return;
    // With ten replaceable files, a first byte of 23 picks index 3.
    file_ = findMemoryFile(files_, data.replaceable[input[0] % data.replaceable.size()].c_str());
    // The input's bytes in a block of their own (one byte more, so that none is empty), swapped
    // in; kept_ holds the file's own bytes meanwhile.
    kept_.bytes.reset(static_cast<uint8_t*>(std::malloc(size)));
    if (!kept_.bytes) std::abort();
    std::memcpy(kept_.bytes.get(), input + 1, size - 1);
    kept_.size = static_cast<int64_t>(size - 1);
    std::swap(file_->bytes, kept_.bytes);
    std::swap(file_->size, kept_.size);
}

ReplacedFile::~ReplacedFile() {
    // Done even when no file was chosen, and before the swap, so that no handle outlives the
    // input's bytes, which go with kept_.
    files_.handles.clear();
    if (file_ == nullptr) return;
    std::swap(file_->bytes, kept_.bytes);
    std::swap(file_->size, kept_.size);
}

// The address sanitizer clears large shadow regions by mapping fresh zero pages, which the next
// input then faults in again: the arenas unpoison megabytes for every input, so clear by memset.
extern "C" const char* __asan_default_options() { return "clear_shadow_mmap_threshold=1073741824"; }

void abortForStatus(int status) {
    std::fprintf(stderr, "fuzz: the run ended with status %d, neither a file nor a memory error\n", status);
    std::abort();
}

void silenceStandardOutput() {
    std::fflush(stdout);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}
