// The object file reader: LightWave objects and the raw layout, in a counting and a reading pass.
#include "assets/lightwave.h"

#include <cinttypes>
#include <cstdio>

#include "shell/demo.h"

namespace {

// A LightWave object is an IFF FORM whose form type (bytes 8..11) is "LWOB".
constexpr size_t formTypeOffset = 8;
constexpr size_t firstChunkOffset = 12;
constexpr size_t smallestLightWave = 20;
constexpr size_t chunkHeaderBytes = 8;
constexpr size_t pointBytes = 12;        // three big-endian floats
constexpr size_t rawHeaderBytes = 8;     // point count, triangle count
constexpr size_t rawPointBytes = 16;     // four floats
constexpr size_t rawTriangleBytes = 8;   // four 16-bit indices

bool isLightWave(ByteView image) { return image.tagAt(formTypeOffset, "LWOB"); }

[[noreturn]] void fail(Demo& demo, const char* path, const char* format, auto... values) {
    char problem[200];
    std::snprintf(problem, sizeof problem, format, values...);
    failFile(demo, path, problem);
}

struct Chunk {
    size_t data;    // offset of the first byte after the length
    size_t length;
};

// The chunk search looks at the words at every multiple of four from byte 12, at most
// (length / 4) - 3 of them, and takes the first equal to the tag, wherever it lies.
Chunk findChunk(Demo& demo, const char* path, ByteView image, const char* tag) {
    size_t words = image.size / 4 - 3;
    for (size_t k = 0; k < words; ++k) {
        size_t offset = firstChunkOffset + 4 * k;
        if (!image.tagAt(offset, tag)) continue;
        uint32_t length;
        if (!image.big32(offset + 4, length)) fail(demo, path, "the %s chunk's length lies past the end of the file", tag);
        if (!image.contains(offset + chunkHeaderBytes, length)) {
            fail(demo, path, "the %s chunk (%" PRIu32 " bytes) runs past the end of the file", tag, length);
        }
        return {offset + chunkHeaderBytes, length};
    }
    fail(demo, path, "no %s chunk at a four-byte boundary from byte 12", tag);
}

// Walks the polygons of a POLS chunk: a 16-bit vertex count n, n indices and a surface word,
// 2n + 4 bytes each. visit(offset of the first index, n) is called for every polygon.
template <typename Visit>
void walkPolygons(Demo& demo, const char* path, ByteView image, Chunk polygons, Visit visit) {
    size_t end = polygons.data + polygons.length;
    size_t offset = polygons.data;
    while (offset < end) {
        uint16_t vertices;
        if (end - offset < 2 || !image.big16(offset, vertices)) {
            fail(demo, path, "a polygon at byte %zu runs past the end of the POLS chunk", offset);
        }
        size_t bytes = 2 * static_cast<size_t>(vertices) + 4;
        if (bytes > end - offset) fail(demo, path, "a polygon at byte %zu runs past the end of the POLS chunk", offset);
        visit(offset + 2, vertices);
        offset += bytes;
    }
}

// Polygons of fewer than three vertices give no triangle.
int64_t fanTriangles(uint16_t vertices) { return vertices >= 3 ? vertices - 2 : 0; }

void printCount(int64_t count) { std::printf("%" PRId64 "\n", count); }

// The raw layout's header, checked against the file: counts not negative and every point and
// triangle inside the file.
ObjectCounts rawHeader(Demo& demo, const char* path, ByteView image) {
    uint32_t points, triangles;
    if (!image.little32(0, points) || !image.little32(4, triangles)) {
        fail(demo, path, "the file is shorter than the 8-byte header of a raw object");
    }
    ObjectCounts counts{static_cast<int32_t>(points), static_cast<int32_t>(triangles)};
    if (counts.pointCount < 0 || counts.triangleCount < 0) {
        fail(demo, path, "negative counts in a raw object (%d points, %d triangles)", counts.pointCount,
             counts.triangleCount);
    }
    uint64_t needed = rawHeaderBytes + rawPointBytes * static_cast<uint64_t>(counts.pointCount) +
                      rawTriangleBytes * static_cast<uint64_t>(counts.triangleCount);
    if (needed > image.size) {
        fail(demo, path, "a raw object of %d points and %d triangles needs %" PRIu64 " bytes, the file has %zu",
             counts.pointCount, counts.triangleCount, needed, image.size);
    }
    return counts;
}

void addToTotal(Demo& demo, int32_t& total, int32_t count, const char* what) {
    int64_t sum = static_cast<int64_t>(total) + count;
    if (sum > INT32_MAX) {
        char problem[120];
        std::snprintf(problem, sizeof problem, "the object files hold too many %s in all", what);
        failMemory(demo, problem);
    }
    total = static_cast<int32_t>(sum);
}

[[noreturn]] void failChanged(Demo& demo, const char* path, ObjectCounts counted) {
    fail(demo, path, "the object changed between its two readings (first %d points and %d triangles)",
         counted.pointCount, counted.triangleCount);
}

}  // namespace

ObjectCounts countObjectFile(Demo& demo, const char* path, ByteView image) {
    ObjectCounts counts{};
    if (isLightWave(image)) {
        if (image.size < smallestLightWave) fail(demo, path, "a LightWave object of only %zu bytes", image.size);
        Chunk points = findChunk(demo, path, image, "PNTS");
        counts.pointCount = static_cast<int32_t>(points.length / pointBytes);
        printCount(counts.pointCount);
        addToTotal(demo, demo.scene.totalPoints, counts.pointCount, "points");

        int64_t triangles = 0;
        walkPolygons(demo, path, image, findChunk(demo, path, image, "POLS"),
                     [&](size_t, uint16_t vertices) { triangles += fanTriangles(vertices); });
        // A POLS chunk fits the 64 MiB file limit, so the sum is far below 2^31.
        counts.triangleCount = static_cast<int32_t>(triangles);
        printCount(counts.triangleCount);
        addToTotal(demo, demo.scene.totalTriangles, counts.triangleCount, "triangles");
    } else {
        counts = rawHeader(demo, path, image);
        addToTotal(demo, demo.scene.totalPoints, counts.pointCount, "points");
        addToTotal(demo, demo.scene.totalTriangles, counts.triangleCount, "triangles");
    }
    return counts;
}

void readObjectFile(Demo& demo, const char* path, ByteView image, int object) {
    Scene& scene = demo.scene;
    Assets& assets = demo.assets;
    const ObjectCounts counted = assets.countedObjects[object];
    Point4* points = scene.objectPoints + assets.pointsRead;
    ObjectTriangle* triangles = scene.objectTriangles + assets.trianglesRead;
    ObjectCounts counts{};

    if (isLightWave(image)) {
        if (image.size < smallestLightWave) fail(demo, path, "a LightWave object of only %zu bytes", image.size);
        Chunk pointChunk = findChunk(demo, path, image, "PNTS");
        counts.pointCount = static_cast<int32_t>(pointChunk.length / pointBytes);
        printCount(counts.pointCount);
        if (counts.pointCount != counted.pointCount) failChanged(demo, path, counted);
        scene.objectCounts[object].pointCount = counts.pointCount;
        for (int32_t j = 0; j < counts.pointCount; ++j) {
            size_t at = pointChunk.data + static_cast<size_t>(j) * pointBytes;
            Point4& p = points[j];
            image.bigFloat(at, p.x);
            image.bigFloat(at + 4, p.y);
            image.bigFloat(at + 8, p.z);
            p.w = 0.0f;
        }

        walkPolygons(demo, path, image, findChunk(demo, path, image, "POLS"), [&](size_t first, uint16_t vertices) {
            if (vertices < 3) return;
            for (uint16_t i = 0; i < vertices; ++i) {
                uint16_t index = 0;
                image.big16(first + 2 * i, index);
                if (index >= static_cast<uint32_t>(counts.pointCount)) {
                    fail(demo, path, "point index %u lies outside the object's %d points", index,
                         counts.pointCount);
                }
                if (index > largestPointIndex) {
                    fail(demo, path, "point index %u does not fit a 16-bit triangle index", index);
                }
            }
            if (vertices - 2 > counted.triangleCount - counts.triangleCount) failChanged(demo, path, counted);
            uint16_t p0 = 0, previous = 0;
            image.big16(first, p0);
            image.big16(first + 2, previous);
            for (uint16_t k = 2; k < vertices; ++k) {
                uint16_t next = 0;
                image.big16(first + 2 * k, next);
                auto& t = triangles[counts.triangleCount++];
                t.index[0] = static_cast<int16_t>(p0);
                t.index[1] = static_cast<int16_t>(previous);
                t.index[2] = static_cast<int16_t>(next);
                t.index[3] = static_cast<int16_t>(p0);
                previous = next;
            }
        });
        if (counts.triangleCount != counted.triangleCount) failChanged(demo, path, counted);
        scene.objectCounts[object].triangleCount = counts.triangleCount;
        printCount(counts.triangleCount);
    } else {
        counts = rawHeader(demo, path, image);
        if (counts.pointCount != counted.pointCount || counts.triangleCount != counted.triangleCount) {
            failChanged(demo, path, counted);
        }
        scene.objectCounts[object] = counts;
        size_t at = rawHeaderBytes;
        for (int32_t j = 0; j < counts.pointCount; ++j, at += rawPointBytes) {
            Point4& p = points[j];
            image.littleFloat(at, p.x);
            image.littleFloat(at + 4, p.y);
            image.littleFloat(at + 8, p.z);
            image.littleFloat(at + 12, p.w);
        }
        for (int32_t t = 0; t < counts.triangleCount; ++t, at += rawTriangleBytes) {
            ObjectTriangle& triangle = triangles[t];
            for (int c = 0; c < 4; ++c) {
                uint16_t index = 0;
                image.little16(at + 2 * static_cast<size_t>(c), index);
                triangle.index[c] = static_cast<int16_t>(index);
            }
            // The corners are used to read points; the fourth index is only compared with them.
            for (int c = 0; c < 3; ++c) {
                if (triangle.index[c] < 0 || triangle.index[c] >= counts.pointCount) {
                    fail(demo, path, "triangle %d uses point %d, outside the object's %d points", t,
                         triangle.index[c], counts.pointCount);
                }
            }
        }
    }
    assets.pointsRead += counts.pointCount;
    assets.trianglesRead += counts.triangleCount;
}
