// Fuzz target: the animation bank loaded from "data/3danim" and its ten numbered files, one of
// them replaced by the input (the first byte chooses which), then start-up's morph set-up and a few
// morph frames over it, every morphing object switched on as the script switches them on.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/lightwave.h"
#include "fuzz_platform.h"

namespace {

constexpr int morphFrames = 12;
constexpr float ticksPerFrame = 25.0f;  // half a key window: a new shape enters every other frame

bool isAnimation(const std::string& name) { return name.rfind("data/3danim", 0) == 0; }

struct Harness {
    DataSet data{isAnimation};
    std::vector<ObjectCounts> counts = std::vector<ObjectCounts>(objectCount);
    int32_t totalPoints = 0;

    Harness() {
        // The morphing objects keep their sizes in the data set: the bank's zero tail and the
        // morph keys follow them.
        char path[] = "data/3dobjekt01.lwob";
        for (int i = 0; i < morphObjectCount; ++i, nextFileName(path)) {
            const MemoryFile* file = findMemoryFile(data.files, path);
            if (file == nullptr ||
                countObjectFile(ByteView{file->bytes.get(), static_cast<size_t>(file->size)}, counts[i]))
                std::abort();
            totalPoints += counts[i].pointCount;
        }
    }
};

Harness* harness = nullptr;

}  // namespace

DataSet& setUpTarget() {
    harness = new Harness;
    return harness->data;
}

void runInput(const ReplacedFile&) {
    auto demo = std::make_unique<Demo>();
    demo->platform = harness->data.platform();
    Scene& scene = demo->scene;
    std::vector<SceneObject> records(objectCount);
    std::vector<Point4> points(static_cast<size_t>(harness->totalPoints));
    std::vector<KeyPath> keys(points.size() * 3, keyPathA);
    scene.objectRecords = records.data();
    scene.objectCounts = harness->counts.data();
    scene.objectPoints = points.data();
    scene.morphKeys = keys.data();
    scene.totalPoints = harness->totalPoints;
    // A file or memory error, or a run through: either is fine.
    runToEnd([&] {
        loadAnimations(*demo);
        setUpMorphs(scene);
        for (int i = 0; i < morphObjectCount; ++i) scene.objectRecords[i].morphing = 1.0f;
        for (int frame = 0; frame < morphFrames; ++frame) updateMorph(scene, ticksPerFrame, demo->random);
    });
    releaseBlocks(*demo);
}
