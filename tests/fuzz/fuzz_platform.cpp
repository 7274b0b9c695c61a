// The fuzz targets' platform: memory files, the arena and the exit hook.
#include "fuzz_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t blockAlignment = 64;
constexpr size_t redZoneBytes = 64;

int openFile(void* context, const char* path, const char** why) {
    auto& files = *static_cast<MemoryFiles*>(context);
    auto found = files.files.find(path);
    if (found == files.files.end()) {
        *why = "No such file or directory";
        return -1;
    }
    for (size_t handle = 0; handle < files.open.size(); ++handle) {
        if (files.open[handle].file == nullptr) {
            files.open[handle] = {&found->second, 0};
            return static_cast<int>(handle);
        }
    }
    files.open.push_back({&found->second, 0});
    return static_cast<int>(files.open.size() - 1);
}

int64_t fileSize(void* context, int handle) {
    return static_cast<int64_t>(static_cast<MemoryFiles*>(context)->open.at(static_cast<size_t>(handle)).file->size);
}

int64_t readFile(void* context, int handle, void* into, int64_t count) {
    MemoryFiles::Open& open = static_cast<MemoryFiles*>(context)->open.at(static_cast<size_t>(handle));
    const size_t left = open.file->size - open.position;
    const size_t got = count < 0 ? 0 : static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    if (!open.file->unread && got > 0) std::memcpy(into, open.file->bytes + open.position, got);
    open.position += got;
    return static_cast<int64_t>(got);
}

void closeFile(void* context, int handle) {
    static_cast<MemoryFiles*>(context)->open.at(static_cast<size_t>(handle)).file = nullptr;
}

void* arenaAllocate(void* context, size_t bytes) { return static_cast<Arena*>(context)->allocate(bytes); }
void arenaRelease(void* context, void* block) { static_cast<Arena*>(context)->release(block); }

[[noreturn]] void throwStatus(void*, int status) { throw RunEnded{status}; }

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

FileAccess memoryFileAccess(MemoryFiles& files) {
    FileAccess access;
    access.open = openFile;
    access.size = fileSize;
    access.read = readFile;
    access.close = closeFile;
    access.context = &files;
    return access;
}

ReplacedFile::ReplacedFile(MemoryFiles& files, const std::vector<std::string>& names, const uint8_t* data,
                           size_t size)
    : files_(files) {
    if (size == 0 || names.empty()) return;
    file_ = &files.files[names[data[0] % names.size()]];
    kept_ = *file_;
    *file_ = {data + 1, size - 1, false};
}

ReplacedFile::~ReplacedFile() {
    files_.open.clear();
    if (file_ != nullptr) *file_ = kept_;
}

Arena::Arena(size_t bytes) : size_(bytes) {
    void* region = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(region);
    ASAN_POISON_MEMORY_REGION(base_, size_);
}

Arena::~Arena() {
    ASAN_UNPOISON_MEMORY_REGION(base_, size_);
    ::munmap(base_, size_);
}

void* Arena::allocate(size_t bytes) {
    const size_t start = used_ + redZoneBytes;
    if (bytes > size_ || start > size_ - bytes) return nullptr;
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
    ASAN_POISON_MEMORY_REGION(block, found->second);
    blocks_.erase(found);
}

void Arena::reset() {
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

ExitHook exitToHarness() {
    ExitHook hook;
    hook.end = throwStatus;
    return hook;
}

const std::map<std::string, std::vector<uint8_t>>& dataSet() {
    static const std::map<std::string, std::vector<uint8_t>> files = [] {
        const char* folder = std::getenv("TUNNEL_FUZZ_DATA");
        const std::string data = folder != nullptr ? folder : TUNNEL_FUZZ_DEFAULT_DATA;
        std::map<std::string, std::vector<uint8_t>> read;
        DIR* dir = ::opendir(data.c_str());
        if (dir == nullptr) {
            std::fprintf(stderr, "fuzz: no data set in %s (set TUNNEL_FUZZ_DATA)\n", data.c_str());
            std::exit(1);
        }
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            read["data/" + std::string(entry->d_name)] = readBytes(data + "/" + entry->d_name);
        }
        ::closedir(dir);
        return read;
    }();
    return files;
}

void silenceStandardOutput() {
    std::fflush(stdout);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}
