// Fuzz target: the whole start-up over the data set with one file replaced by the input. The
// first byte chooses the file among those whose bytes start-up parses (objects, their triangle
// data, the animation files); the rest are its bytes.
//
// Each input runs only the stages its file can reach. At set-up the whole start-up runs once for
// each kind of file (the data set must start up; this builds the shade table and converts the
// pictures once each); an input starts from a copy of its kind's start-up's Demo and runs again
// only the stages that depend on that kind. Its new blocks come from an arena reset after it. The
// blocks of the start-up it started from serve every input of that kind: a stage writes all that
// it makes whatever its blocks held, and inputs of the kind write only what its stages make.
// With TUNNEL_FUZZ_CHECK set, every input also runs the whole start-up from nothing, and the two
// must end alike (the replay test does this).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_platform.h"

namespace {

ParsedFile kindOf(const std::string& name) {
    if (name.rfind("data/3dobjekt", 0) == 0) return objectFiles;
    if (name.rfind("data/3ddata", 0) == 0) return attributeFiles;
    if (name.rfind("data/3danim", 0) == 0) return animationFiles;
    return noParsedFile;
}

bool parsed(const std::string& name) { return kindOf(name) != noParsedFile; }

constexpr ParsedFile kinds[] = {objectFiles, attributeFiles, animationFiles};
constexpr int kindCount = 3;

// Blocks that a stage depending on the object files allocates anew but only stages depending on
// no parsed file fill (the pictures, the shade table): after an input's stages they are zero.
// The check does not compare them.
constexpr BlockId unfilledBlocks[] = {blockTitlePictures, blockFadePicture, blockGouraudTable};

struct Harness {
    DataSet data{parsed};
    Arena kept{size_t{256} << 20};      // the whole start-ups' blocks, for the whole run
    Arena arena{size_t{1} << 30};       // an input's own blocks, taken back after it
    Arena wholeArena{size_t{1} << 30};  // the check's whole start-up
    std::unique_ptr<Demo> started[kindCount];  // by kind
    // By kind, the blocks its stages allocate: an input gets them anew, as the layout allocates
    // only the blocks a Demo does not hold yet.
    std::vector<BlockId> allocatedAnew[kindCount];
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();
    bool check = std::getenv("TUNNEL_FUZZ_CHECK") != nullptr;

    Harness();
    const Demo& startedFor(ParsedFile kind) const {
        for (int k = 0; k < kindCount; ++k)
            if (kinds[k] == kind) return *started[k];
        std::abort();
    }
};

// An input's allocator: new blocks from the input's arena; the whole start-up's blocks, which
// the exit routine hands back with the others, stay where they are.
void* allocateForInput(void* context, size_t bytes) { return static_cast<Harness*>(context)->arena.allocate(bytes); }
void releaseForInput(void* context, void* block) {
    auto& harness = *static_cast<Harness*>(context);
    if (!harness.kept.holds(block)) harness.arena.release(block);
}

Harness::Harness() {
    for (int k = 0; k < kindCount; ++k) {
        started[k] = std::make_unique<Demo>();
        Demo& demo = *started[k];
        demo.platform = data.platform(kept.allocator());
        // startUp, a stage at a time, seeing which blocks each one allocates.
        const int status = runToEnd([&] {
            for (const StartUpStage& stage : startUpStages) {
                const BlockRegistry before = demo.blocks;
                stage.run(demo);
                for (int id = 0; id < blockCount; ++id) {
                    if ((stage.dependsOn & kinds[k]) && demo.blocks.handle[id] != before.handle[id])
                        allocatedAnew[k].push_back(static_cast<BlockId>(id));
                }
            }
            clearChunkyBuffer(demo);
        });
        if (status >= 0) {
            std::fprintf(stderr, "fuzz: the data set does not start up (status %d)\n", status);
            std::exit(1);
        }
        demo.platform.memory = {allocateForInput, releaseForInput, this};
        for (BlockId id : allocatedAnew[k]) demo.blocks.handle[id] = nullptr;
    }
}

Harness* harness = nullptr;

// The check: the whole start-up from nothing over the same files must end with the same status
// and, when it runs through, make the same counts and blocks (but the unfilled ones).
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
            bool unfilled = false;
            for (BlockId left : unfilledBlocks) unfilled |= left == id;
            if (unfilled) continue;
            const void* mine = fast.blocks.handle[id];
            const void* theirs = whole->blocks.handle[id];
            const size_t bytes = harness->wholeArena.sizeOf(theirs);
            const size_t myBytes = harness->kept.holds(mine) ? harness->kept.sizeOf(mine) : harness->arena.sizeOf(mine);
            same = bytes == myBytes && std::memcmp(mine, theirs, bytes) == 0;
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

void runInput(const ReplacedFile& replaced) {
    const ParsedFile kind = kindOf(replaced.name());
    Demo& demo = *harness->demo;
    demo = harness->startedFor(kind);  // holds none of the blocks the kind's stages allocate
    const int status = runToEnd([&] {
        for (const StartUpStage& stage : startUpStages)
            if (stage.dependsOn & kind) stage.run(demo);
    });
    if (harness->check) checkAgainstWholeStartUp(demo, status);
    if (status < 0) releaseBlocks(demo);
    harness->arena.reset();
}
