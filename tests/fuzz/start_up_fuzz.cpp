// Fuzz target: the whole start-up over the data set with one file replaced by the input. The
// first byte chooses the file among those whose bytes start-up parses (objects, their triangle
// data, the animation files); the rest are its bytes.
//
// At set-up the whole start-up runs once (the data set must start up). Every input starts from a
// fresh Demo holding that start-up's blocks that no parsed file shapes (the fixed-size files, the
// converted textures and pictures, the shade table), wired into its records, and runs only the
// stages that depend on a parsed file; those allocate their own blocks anew from an arena reset
// after the input. Every stage writes all that it makes whatever its blocks held, so the kept
// blocks serve every input. With TUNNEL_FUZZ_CHECK set, every input also runs the whole start-up
// from nothing, and the two must end alike (the replay test does this).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_platform.h"

namespace {

bool parsed(const std::string& name) {
    return name.rfind("data/3dobjekt", 0) == 0 || name.rfind("data/3ddata", 0) == 0 ||
           name.rfind("data/3danim", 0) == 0;
}

// Blocks that a stage depending on the object files allocates, at a fixed size, but only stages
// depending on no parsed file fill: an input keeps them.
constexpr BlockId keptFixedBlocks[] = {blockTitlePictures, blockFadePicture, blockGouraudTable};

bool isKeptFixed(int id) {
    for (BlockId kept : keptFixedBlocks)
        if (kept == id) return true;
    return false;
}

struct Harness {
    DataSet data{parsed};
    Arena kept{size_t{256} << 20};      // the set-up start-up's blocks, for the whole run
    Arena arena{size_t{1} << 30};       // an input's own blocks, taken back after it
    Arena wholeArena{size_t{1} << 30};  // the check's whole start-up
    BlockRegistry keptBlocks;           // what every input starts holding
    uint16_t* chunkyBuffer = nullptr;   // the set-up start-up's, shared by every input
    bool check = std::getenv("TUNNEL_FUZZ_CHECK") != nullptr;

    Harness();
};

// An input's allocator: new blocks from the input's arena; the kept blocks, which the exit
// routine hands back with the others, stay where they are.
void* allocateForInput(void* context, size_t bytes) { return static_cast<Harness*>(context)->arena.allocate(bytes); }
void releaseForInput(void* context, void* block) {
    auto& harness = *static_cast<Harness*>(context);
    if (!harness.kept.holds(block)) harness.arena.release(block);
}

Harness::Harness() {
    auto demo = std::make_unique<Demo>();
    demo->platform = data.platform(kept.allocator());
    // startUp, a stage at a time, seeing which blocks the stages that depend on a parsed file
    // allocate: an input allocates those itself, but for the fixed-size ones it keeps.
    bool allocatedByParsing[blockCount] = {};
    const int status = runToEnd([&] {
        for (const StartUpStage& stage : startUpStages) {
            const BlockRegistry before = demo->blocks;
            stage.run(*demo);
            for (int id = 0; id < blockCount; ++id) {
                if (stage.dependsOn != noParsedFile && demo->blocks.handle[id] != before.handle[id])
                    allocatedByParsing[id] = true;
            }
        }
    });
    if (status >= 0) {
        std::fprintf(stderr, "fuzz: the data set does not start up (status %d)\n", status);
        std::exit(1);
    }
    clearChunkyBuffer(*demo);
    chunkyBuffer = demo->shell.chunkyBuffer;
    for (int id = 0; id < blockCount; ++id) {
        if (!allocatedByParsing[id] || isKeptFixed(id)) keptBlocks.handle[id] = demo->blocks.handle[id];
    }
}

Harness* harness = nullptr;

size_t blockBytes(const void* block) {
    return harness->kept.holds(block) ? harness->kept.sizeOf(block) : harness->arena.sizeOf(block);
}

// The check: the whole start-up from nothing over the same files must end with the same status
// and, when it runs through, make the same counts and blocks.
void checkAgainstWholeStartUp(const Demo& fast, int fastStatus) {
    auto whole = std::make_unique<Demo>();
    whole->platform = harness->data.platform(harness->wholeArena.allocator());
    const int status = runToEnd([&] { startUp(*whole); });
    bool same = status == fastStatus;
    char what[40] = "the status";
    if (same && status < 0) {
        const Scene& a = fast.scene;
        const Scene& b = whole->scene;
        same = a.totalPoints == b.totalPoints && a.totalTriangles == b.totalTriangles &&
               a.shapeCount == b.shapeCount && a.shapeWalkEnd == b.shapeWalkEnd &&
               std::memcmp(a.shapeOffsets, b.shapeOffsets, sizeof a.shapeOffsets[0] * b.shapeCount) == 0;
        std::snprintf(what, sizeof what, "the counts");
        for (int id = 0; same && id < blockCount; ++id) {
            const void* mine = fast.blocks.handle[id];
            const void* theirs = whole->blocks.handle[id];
            const size_t bytes = harness->wholeArena.sizeOf(theirs);
            same = bytes == blockBytes(mine) && std::memcmp(mine, theirs, bytes) == 0;
            std::snprintf(what, sizeof what, "block %d", id);
        }
    }
    if (!same) {
        std::fprintf(stderr, "fuzz: the stages run for the input end unlike the whole start-up (%s differs: status %d, whole %d)\n",
                     what, fastStatus, status);
        std::abort();
    }
    if (status < 0) releaseBlocks(*whole);
    harness->wholeArena.reset();
}

}  // namespace

DataSet& setUpTarget() {
    harness = new Harness;
    return harness->data;
}

void runInput(const ReplacedFile&) {
    auto demo = std::make_unique<Demo>();
    demo->platform = harness->data.platform({allocateForInput, releaseForInput, harness});
    demo->blocks = harness->keptBlocks;
    attachChunkyBuffer(*demo, harness->chunkyBuffer);
    wireHeldBlocks(*demo);
    const int status = runToEnd([&] {
        for (const StartUpStage& stage : startUpStages)
            if (stage.dependsOn != noParsedFile) stage.run(*demo);
    });
    if (harness->check) checkAgainstWholeStartUp(*demo, status);
    if (status < 0) releaseBlocks(*demo);
    harness->arena.reset();
}
