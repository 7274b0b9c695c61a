// File access over bytes held in memory, with the reader's semantics of the POSIX one.
#include "platform/memory/memory_files.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves reads from blocks held in a map, through a table whose context is the MemoryFiles itself,
// which must therefore outlive it. A handle is an index into a vector of slots, each with its file
// and its own read position. The caller adds a file, fills its block and then opens it by path.
MemoryFiles& filesOf(void* context) { return *static_cast<MemoryFiles*>(context); }

// Null for an index out of range and for a closed slot, so the callers need one test for both.
const MemoryFiles::Handle* handleOf(void* context, int handle) {
    const MemoryFiles& files = filesOf(context);
    if (handle < 0 || static_cast<size_t>(handle) >= files.handles.size()) return nullptr;
    const MemoryFiles::Handle& open = files.handles[static_cast<size_t>(handle)];
    return open.file != nullptr ? &open : nullptr;
}

int openFile(void* context, const char* path, const char** why) {
    MemoryFiles& files = filesOf(context);
    const MemoryFile* found = findMemoryFile(files, path);
    if (found == nullptr) {
        // A file not handed over is missing, as a file missing on disk is.
        *why = "No such file or directory";
        return -1;
    }
    // The lowest free slot is reused: with 0 and 2 open, the next handle is 1.
    auto freeHandle = std::find_if(files.handles.begin(), files.handles.end(),
                                   [](const MemoryFiles::Handle& open) { return open.file == nullptr; });
    if (freeHandle == files.handles.end()) {
        files.handles.emplace_back();
        // Growing the vector invalidates its iterators, so the position is taken anew.
        freeHandle = files.handles.end() - 1;
    }
    freeHandle->file = found;
    freeHandle->position = 0;
    return static_cast<int>(freeHandle - files.handles.begin());
}

int64_t sizeOf(void* context, int handle) {
    const MemoryFiles::Handle* open = handleOf(context, handle);
    return open ? open->file->size : -1;
}

int64_t readFrom(void* context, int handle, void* into, int64_t count) {
    if (count < 0 || handleOf(context, handle) == nullptr) return -1;
    MemoryFiles::Handle& open = filesOf(context).handles[static_cast<size_t>(handle)];
    const int64_t left = open.file->size - open.position;
    // With 10 bytes held and the position at 8, a request for 4 gets 2 and the next one gets 0,
    // the end of the file.
    const int64_t got = std::min(count, left);
    if (got > 0) std::memcpy(into, open.file->bytes.get() + open.position, static_cast<size_t>(got));
    open.position += got;
    return got;
}

void closeFile(void* context, int handle) {
    if (handleOf(context, handle) == nullptr) return;
    // The slot is emptied but not erased, which would renumber the handles after it.
    filesOf(context).handles[static_cast<size_t>(handle)] = {};
}

}  // namespace

uint8_t* addMemoryFile(MemoryFiles& files, const char* path, size_t size) {
    // One byte at least, so that an empty file too has an address to copy its nothing to.
    auto* block = static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
    // Returning before the map is touched leaves a file already under this path as it was.
    if (block == nullptr) return nullptr;
    // Map entries stay put when others are added, so open handles on other files keep valid
    // pointers.
    MemoryFile& file = files.files[path];
    file.path = path;
    file.bytes.reset(block);
    file.size = static_cast<int64_t>(size);
    return block;
}

MemoryFile* findMemoryFile(MemoryFiles& files, const char* path) {
    auto found = files.files.find(path);
    return found != files.files.end() ? &found->second : nullptr;
}

FileAccess memoryFileAccess(MemoryFiles& files) {
    FileAccess access;
    access.open = openFile;
    access.size = sizeOf;
    access.read = readFrom;
    access.close = closeFile;
    access.context = &files;
    return access;
}
