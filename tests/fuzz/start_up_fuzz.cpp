// Fuzz target: the whole start-up over the data set with one file replaced by the input. The
// first byte chooses the file among those whose bytes start-up parses (objects, their triangle
// data, the animation files); the rest are its bytes. The other files are served unread.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_platform.h"

namespace {

bool parsed(const std::string& name) {
    return name.rfind("data/3dobjekt", 0) == 0 || name.rfind("data/3ddata", 0) == 0 ||
           name.rfind("data/3danim", 0) == 0;
}

struct Harness {
    MemoryFiles files;
    std::vector<std::string> fuzzed;  // the files an input may replace, by its first byte
    Arena arena{size_t{1} << 30};

    Harness() {
        for (const auto& [name, bytes] : dataSet()) {
            files.files[name] = {bytes.data(), bytes.size(), !parsed(name)};
            if (parsed(name)) fuzzed.push_back(name);
        }
    }
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceStandardOutput();
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ReplacedFile replaced(harness->files, harness->fuzzed, data, size);
    if (!replaced.chosen()) return 0;

    auto demo = std::make_unique<Demo>();
    demo->platform.files = memoryFileAccess(harness->files);
    demo->platform.memory = harness->arena.allocator();
    demo->platform.exit = exitToHarness();
    try {
        startUp(*demo);
        releaseBlocks(*demo);
    } catch (const RunEnded& ended) {
        // A bad file is a file error; a file that asks for more than the arena holds, a memory error.
        if (ended.status != exitFile && ended.status != exitMemory) std::abort();
    }
    harness->arena.reset();
    return 0;
}
