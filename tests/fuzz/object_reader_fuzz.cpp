// Fuzz target: one object file's bytes through both passes of the object reader.
#include <cstdlib>
#include <vector>

#include "assets/lightwave.h"
#include "fuzz_platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView image{data, size};
    ObjectCounts counted;
    if (countObjectFile(image, counted)) return 0;
    if (counted.pointCount < 0 || counted.triangleCount < 0) std::abort();
    // Exactly the counted sizes: the address sanitizer sees any write past them.
    std::vector<Point4> points(static_cast<size_t>(counted.pointCount));
    std::vector<ObjectTriangle> triangles(static_cast<size_t>(counted.triangleCount));
    if (readObjectFile(image, counted, points.data(), triangles.data())) return 0;
    // Every triangle the reader keeps indexes a point of its own object.
    for (const ObjectTriangle& triangle : triangles)
        for (int corner = 0; corner < 3; ++corner)
            if (triangle.index[corner] < 0 || triangle.index[corner] >= counted.pointCount) std::abort();
    return 0;
}
