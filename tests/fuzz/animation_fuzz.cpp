// Fuzz target: the animation bank loaded from "data/3danim" and its ten numbered files, one of
// them replaced by the input (the first byte chooses which), then the four morphing objects'
// cycles filled and a few morph frames run over it.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/lightwave.h"
#include "fuzz_platform.h"

namespace {

constexpr int morphObjects = 4;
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
        for (int i = 0; i < morphObjects; ++i, nextFileName(path)) {
            const MemoryFile* file = findMemoryFile(data.files, path);
            if (file == nullptr ||
                countObjectFile(ByteView{file->bytes.get(), static_cast<size_t>(file->size)}, counts[i]))
                std::abort();
            totalPoints += counts[i].pointCount;
        }
    }
};

Harness* harness = nullptr;

// One object's morph cycle as start-up sets it: selected alone, keys from shapes k and k + 1.
void fillCycle(Scene& scene, int object, int shape, int lastShape, const float keyTimes[4]) {
    for (int i = 0; i < morphObjects; ++i) scene.objectRecords[i].morphSelect = i == object ? 1.0f : 0.0f;
    SceneObject& o = scene.objectRecords[object];
    o.morphKeyTime0 = keyTimes[0];
    o.morphKeyTime1 = keyTimes[1];
    o.morphKeyTime2 = keyTimes[2];
    o.morphKeyTime3 = keyTimes[3];
    o.morphShape = static_cast<float>(shape);
    o.morphShapeFirst = static_cast<float>(shape);
    o.morphShapeLast = static_cast<float>(lastShape);
    o.morphing = 1.0f;
    loadMorphKeys(scene, shape);
}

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
        const float keyTimes[4] = {0.0f, 50.0f, 100.0f, 150.0f};
        const float quickKeyTimes[4] = {0.0f, 20.0f, 40.0f, 60.0f};
        fillCycle(scene, 0, 0, 2, keyTimes);
        fillCycle(scene, 1, 3, 5, keyTimes);
        fillCycle(scene, 2, 10, 11, quickKeyTimes);
        fillCycle(scene, 3, 6, 9, keyTimes);
        for (int frame = 0; frame < morphFrames; ++frame) updateMorph(scene, ticksPerFrame, demo->random);
    });
    releaseBlocks(*demo);
}
