// The object file reader: LightWave objects and the raw layout, in a counting and a reading pass.
#include "assets/lightwave.h"

#include <cinttypes>
#include <cstdio>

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

struct Chunk {
    size_t data = 0;    // offset of the first byte after the length
    size_t length = 0;
};

// The chunk at `offset` (its tag already matched), whole inside the file.
Problem chunkAt(ByteView image, size_t offset, const char* tag, Chunk& chunk) {
    ByteReader reader(image, offset + 4);
    const uint32_t length = reader.big32();
    if (reader.overrun) return fileProblem("the %s chunk's length lies past the end of the file", tag);
    if (!image.contains(offset + chunkHeaderBytes, length)) {
        return fileProblem("the %s chunk (%" PRIu32 " bytes) runs past the end of the file", tag, length);
    }
    chunk = {offset + chunkHeaderBytes, length};
    return {};
}

// The chunk search looks at the words at every multiple of four from byte 12, at most
// (length / 4) - 3 of them, and takes the first equal to the tag, wherever it lies.
// Modellers pad surface names only to even lengths, so a surface list can leave PNTS and POLS
// two bytes off that grid; only when the search finds nothing are the chunks followed one by
// one from byte 12 (each padded to an even length, as IFF lays them out).
Problem findChunk(ByteView image, const char* tag, Chunk& chunk) {
    const size_t words = image.size / 4 - 3;
    for (size_t k = 0; k < words; ++k) {
        const size_t offset = firstChunkOffset + 4 * k;
        if (image.tagAt(offset, tag)) return chunkAt(image, offset, tag, chunk);
    }
    ByteReader reader(image);
    size_t offset = firstChunkOffset;
    for (;;) {
        reader.seek(offset + 4);
        const uint32_t length = reader.big32();
        if (reader.overrun) break;
        if (image.tagAt(offset, tag)) return chunkAt(image, offset, tag, chunk);
        const size_t padded = size_t{length} + (length & 1u);
        if (!image.contains(offset + chunkHeaderBytes, padded)) break;
        offset += chunkHeaderBytes + padded;
    }
    return fileProblem("no %s chunk at a four-byte boundary from byte 12 or in the chunk sequence", tag);
}

// Walks the polygons of a POLS chunk: a 16-bit vertex count n, n indices and a surface word,
// 2n + 4 bytes each. visit(reader at the first index, n) is called for every polygon and may
// return a problem, which ends the walk.
template <typename Visit>
Problem walkPolygons(ByteView image, Chunk polygons, Visit visit) {
    const size_t end = polygons.data + polygons.length;
    size_t offset = polygons.data;
    while (offset < end) {
        ByteReader reader(image, offset);
        const uint16_t vertices = reader.big16();
        const size_t bytes = 2 * static_cast<size_t>(vertices) + 4;
        if (end - offset < 2 || reader.overrun || bytes > end - offset) {
            return fileProblem("a polygon at byte %zu runs past the end of the POLS chunk", offset);
        }
        if (Problem problem = visit(reader, vertices)) return problem;
        offset += bytes;
    }
    return {};
}

// Polygons of fewer than three vertices give no triangle.
int64_t fanTriangles(uint16_t vertices) { return vertices >= 3 ? vertices - 2 : 0; }

void printCount(int64_t count) { std::printf("%" PRId64 "\n", count); }

// The raw layout's header, checked against the file: counts not negative and every point and
// triangle inside the file.
Problem rawHeader(ByteView image, ObjectCounts& counts) {
    ByteReader reader(image);
    counts.pointCount = static_cast<int32_t>(reader.little32());
    counts.triangleCount = static_cast<int32_t>(reader.little32());
    if (reader.overrun) return fileProblem("the file is shorter than the 8-byte header of a raw object");
    if (counts.pointCount < 0 || counts.triangleCount < 0) {
        return fileProblem("negative counts in a raw object (%d points, %d triangles)", counts.pointCount,
                           counts.triangleCount);
    }
    const uint64_t needed = rawHeaderBytes + rawPointBytes * static_cast<uint64_t>(counts.pointCount) +
                            rawTriangleBytes * static_cast<uint64_t>(counts.triangleCount);
    if (needed > image.size) {
        return fileProblem("a raw object of %d points and %d triangles needs %" PRIu64 " bytes, the file has %zu",
                           counts.pointCount, counts.triangleCount, needed, image.size);
    }
    return {};
}

Problem changed(ObjectCounts counted) {
    return fileProblem("the object changed between its two readings (first %d points and %d triangles)",
                       counted.pointCount, counted.triangleCount);
}

// A LightWave object's points and the triangles fanned from its polygons.
Problem readLightWave(ByteView image, ObjectCounts counted, Point4* points, ObjectTriangle* triangles) {
    if (image.size < smallestLightWave) return fileProblem("a LightWave object of only %zu bytes", image.size);
    Chunk pointChunk;
    if (Problem problem = findChunk(image, "PNTS", pointChunk)) return problem;
    ObjectCounts counts{static_cast<int32_t>(pointChunk.length / pointBytes), 0};
    printCount(counts.pointCount);
    if (counts.pointCount != counted.pointCount) return changed(counted);
    // The chunk lies inside the file, so no point read overruns.
    ByteReader pointReader(image, pointChunk.data);
    for (int32_t j = 0; j < counts.pointCount; ++j) {
        Point4& p = points[j];
        p.x = pointReader.bigFloat();
        p.y = pointReader.bigFloat();
        p.z = pointReader.bigFloat();
        p.w = 0.0f;
    }

    Chunk polygonChunk;
    if (Problem problem = findChunk(image, "POLS", polygonChunk)) return problem;
    Problem problem = walkPolygons(image, polygonChunk, [&](ByteReader reader, uint16_t vertices) -> Problem {
        if (vertices < 3) return {};
        const ByteReader first = reader;
        for (uint16_t i = 0; i < vertices; ++i) {
            const uint16_t index = reader.big16();
            if (index >= static_cast<uint32_t>(counts.pointCount)) {
                return fileProblem("point index %u lies outside the object's %d points", index, counts.pointCount);
            }
            if (index > largestPointIndex) {
                return fileProblem("point index %u does not fit a 16-bit triangle index", index);
            }
        }
        if (vertices - 2 > counted.triangleCount - counts.triangleCount) return changed(counted);
        // The fan around the first point, reading the indices again.
        reader = first;
        const auto p0 = static_cast<int16_t>(reader.big16());
        auto previous = static_cast<int16_t>(reader.big16());
        for (uint16_t k = 2; k < vertices; ++k) {
            const auto next = static_cast<int16_t>(reader.big16());
            ObjectTriangle& t = triangles[counts.triangleCount++];
            t.index[0] = p0;
            t.index[1] = previous;
            t.index[2] = next;
            t.index[3] = p0;
            previous = next;
        }
        return {};
    });
    if (problem) return problem;
    if (counts.triangleCount != counted.triangleCount) return changed(counted);
    printCount(counts.triangleCount);
    return {};
}

// A raw object's points and triangles, copied as they are.
Problem readRaw(ByteView image, ObjectCounts counted, Point4* points, ObjectTriangle* triangles) {
    ObjectCounts counts;
    if (Problem problem = rawHeader(image, counts)) return problem;
    if (counts.pointCount != counted.pointCount || counts.triangleCount != counted.triangleCount) {
        return changed(counted);
    }
    // The header check saw every point and triangle inside the file.
    ByteReader reader(image, rawHeaderBytes);
    for (int32_t j = 0; j < counts.pointCount; ++j) {
        Point4& p = points[j];
        p.x = reader.littleFloat();
        p.y = reader.littleFloat();
        p.z = reader.littleFloat();
        p.w = reader.littleFloat();
    }
    for (int32_t t = 0; t < counts.triangleCount; ++t) {
        ObjectTriangle& triangle = triangles[t];
        for (int16_t& index : triangle.index) index = static_cast<int16_t>(reader.little16());
        // The corners are used to read points; the fourth index is only compared with them.
        for (int c = 0; c < 3; ++c) {
            if (triangle.index[c] < 0 || triangle.index[c] >= counts.pointCount) {
                return fileProblem("triangle %d uses point %d, outside the object's %d points", t, triangle.index[c],
                                   counts.pointCount);
            }
        }
    }
    return {};
}

}  // namespace

Problem countObjectFile(ByteView image, ObjectCounts& counts) {
    counts = {};
    if (!isLightWave(image)) return rawHeader(image, counts);
    if (image.size < smallestLightWave) return fileProblem("a LightWave object of only %zu bytes", image.size);
    Chunk points;
    if (Problem problem = findChunk(image, "PNTS", points)) return problem;
    counts.pointCount = static_cast<int32_t>(points.length / pointBytes);
    printCount(counts.pointCount);

    Chunk polygons;
    if (Problem problem = findChunk(image, "POLS", polygons)) return problem;
    int64_t triangles = 0;
    Problem problem = walkPolygons(image, polygons, [&](ByteReader, uint16_t vertices) -> Problem {
        triangles += fanTriangles(vertices);
        return {};
    });
    if (problem) return problem;
    // A POLS chunk fits the 64 MiB file limit, so the sum is far below 2^31.
    counts.triangleCount = static_cast<int32_t>(triangles);
    printCount(counts.triangleCount);
    return {};
}

Problem readObjectFile(ByteView image, ObjectCounts counted, Point4* points, ObjectTriangle* triangles) {
    return isLightWave(image) ? readLightWave(image, counted, points, triangles)
                              : readRaw(image, counted, points, triangles);
}
