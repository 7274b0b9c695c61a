// What the fuzz targets hand the core in place of the OS: the data set served from memory with
// one file replaced by the input, an arena allocator that is reset between inputs, and an exit
// hook that returns to the harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/memory/memory_files.h"
#include "run/demo.h"

// The status a run ended with, thrown by the exit hook back to the harness.
struct RunEnded {
    int status;
};

// One region handed out front to back and taken back whole by reset(), so that an input costs
// no page faults. Every block is surrounded by poisoned bytes and poisoned again when released,
// so that the address sanitizer still sees a read past a block or after its release.
class Arena {
public:
    explicit Arena(size_t bytes);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    void* allocate(size_t bytes);
    void release(void* block);
    void reset();
    Allocator allocator();
    // True when block lies in this arena's region; the size of a block it handed out (0 if none).
    bool holds(const void* block) const;
    size_t sizeOf(const void* block) const;

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
    std::map<const void*, size_t> blocks_;
};

// The data set of the run directory's data/ (TUNNEL_FUZZ_DATA, or the folder the build was
// configured with) held in memory by path relative to the run directory, and the files an input
// may replace.
struct DataSet {
    MemoryFiles files;
    std::vector<std::string> replaceable;  // sorted by name; the input's first byte picks one

    // Reads the folder; replaceable lists the files for which `replaced(name)` is true.
    explicit DataSet(bool (*replaced)(const std::string& name));

    // The demo's platform: these files, the allocator given (malloc when none) and the exit hook
    // that throws RunEnded.
    PlatformHooks platform(Allocator memory = {});
};

// For one input: its first byte chooses one of the data set's replaceable files, the rest of it
// stands in for that file's bytes until the scope ends (an empty input replaces nothing:
// chosen() is false). Handles left open by a run that ended are closed at the end too.
class ReplacedFile {
public:
    ReplacedFile(DataSet& data, const uint8_t* input, size_t size);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    bool chosen() const { return file_ != nullptr; }
    const std::string& name() const { return file_->path; }

private:
    MemoryFiles& files_;
    MemoryFile* file_ = nullptr;
    MemoryFile kept_;
};

[[noreturn]] void abortForStatus(int status);

// Runs step, which may end the run through the exit hook. A run may end only with a file error
// (a bad file) or a memory error (a file asking for more than the arena holds); any other status
// aborts, for the fuzzer to report. Returns the status, or -1 when step returned.
template <typename Step>
int runToEnd(Step step) {
    try {
        step();
        return -1;
    } catch (const RunEnded& ended) {
        if (ended.status != exitFile && ended.status != exitMemory) abortForStatus(ended.status);
        return ended.status;
    }
}

// Standard output is closed to the harness: start-up prints its progress lines for every input.
void silenceStandardOutput();

// The entry points of a target over the data set (data_set_target.cpp) call the target's own two
// functions: setUpTarget once, returning the data set whose files inputs replace, then runInput
// for every input that chose a file, while that file is replaced.
DataSet& setUpTarget();
void runInput(const ReplacedFile& replaced);
