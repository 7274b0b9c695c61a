// Fuzz target: one object file's bytes through both passes of the object reader.
#include <cstdlib>
#include <memory>
#include <vector>

#include "assets/lightwave.h"
#include "fuzz_platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto demo = std::make_unique<Demo>();
    demo->platform.exit = exitToHarness();
    const ByteView image{data, size};
    std::vector<ObjectCounts> counts(objectCount);
    std::vector<Point4> points;
    std::vector<ObjectTriangle> triangles;
    try {
        const ObjectCounts counted = countObjectFile(*demo, "object", image);
        demo->assets.countedObjects[0] = counted;
        // Exactly the counted sizes: the address sanitizer sees any write past them.
        points.resize(static_cast<size_t>(demo->scene.totalPoints));
        triangles.resize(static_cast<size_t>(demo->scene.totalTriangles));
        demo->scene.objectPoints = points.data();
        demo->scene.objectTriangles = triangles.data();
        demo->scene.objectCounts = counts.data();
        readObjectFile(*demo, "object", image, 0);
        // A file that reads is read whole: both passes agree on what it holds.
        if (counts[0].pointCount != counted.pointCount || counts[0].triangleCount != counted.triangleCount ||
            demo->assets.pointsRead != counted.pointCount || demo->assets.trianglesRead != counted.triangleCount)
            std::abort();
    } catch (const RunEnded& ended) {
        // A bad file ends the run as a file error, and nothing else.
        if (ended.status != exitFile) std::abort();
    }
    return 0;
}
