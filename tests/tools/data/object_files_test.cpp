// The object writers: LightWave chunk layout, the raw layout and the triangle attribute records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/data/object_files.h"

namespace {

using namespace datamaker;

// Highest byte first, as in the FORM file and the attribute records; at() turns a read past the
// end into an exception.
uint32_t big32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// The shift is done in int and cut back to 16 bits: bytes 01 80 give 384.
uint16_t big16(const Bytes& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }
uint32_t little32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
// Lowest byte first, as the raw layout has it: bytes 80 01 give 384.
uint16_t little16(const Bytes& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
float bitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The eight bytes of tag and length lie just before data, so the tag is at data - 8. The length is
// the stored one, without the padding byte.
struct Chunk {
    std::string tag;
    size_t data;  // offset of the chunk's data
    uint32_t length;
};

// Walks the FORM's chunks the way an IFF reader does (lengths, even padding).
std::vector<Chunk> chunksOf(const Bytes& file) {
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The FORM length leaves out its own tag and length field, hence the 8.
    EXPECT_EQ(big32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "LWOB");
    std::vector<Chunk> chunks;
    // The first chunk follows "FORM", the 4-byte length and "LWOB".
    size_t at = 12;
    while (at + 8 <= file.size()) {
        Chunk c{std::string(file.begin() + long(at), file.begin() + long(at) + 4), at + 8, big32(file, at + 4)};
        chunks.push_back(c);
        // An odd length is followed by one padding byte that it does not count: a length of 7
        // moves on by 8.
        at = c.data + c.length + (c.length & 1);
    }
    // Fails on a length that reaches past the end and on stray bytes too few for another header.
    EXPECT_EQ(at, file.size());
    return chunks;
}

// A small asymmetric mesh: a quad and a triangle on five distinct points, on two texture slots.
Mesh sampleMesh(const std::string& surface = "Sample") {
    Mesh mesh;
    mesh.surface = surface;
    mesh.points = {{0.5f, -1.25f, 2.0f}, {3.0f, 0.0f, -0.75f}, {1.0f, 4.0f, 0.0f}, {-2.0f, 1.5f, 1.0f}, {0.0f, 0.0f, 7.5f}};
    Polygon quad;
    quad.corners = {{0, 10.0f, 20.0f}, {1, 30.5f, 40.0f}, {2, 50.0f, 60.25f}, {3, 70.0f, 255.0f}};
    quad.slot = 3;
    Polygon triangle;
    // Shares points 0 and 2 with the quad and lists its corners out of order, so a writer that
    // sorts or renumbers them is caught.
    triangle.corners = {{4, 1.0f, 2.0f}, {2, 3.0f, 4.0f}, {0, 5.0f, 6.0f}};
    triangle.slot = 17;
    mesh.polygons = {quad, triangle};
    return mesh;
}

TEST(LightWaveWriter, WritesTheChunksInLightWaveOrderWithTheMeshContents) {
    Mesh mesh = sampleMesh();
    Bytes file = writeLwob(mesh);
    std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "PNTS");
    EXPECT_EQ(chunks[1].tag, "SRFS");
    EXPECT_EQ(chunks[2].tag, "POLS");
    EXPECT_EQ(chunks[3].tag, "SURF");

    // Three floats per point, without the fourth that the raw layout stores.
    ASSERT_EQ(chunks[0].length, 12 * mesh.points.size());
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        EXPECT_EQ(bitsToFloat(big32(file, chunks[0].data + 12 * i)), mesh.points[i].x);
        EXPECT_EQ(bitsToFloat(big32(file, chunks[0].data + 12 * i + 4)), mesh.points[i].y);
        EXPECT_EQ(bitsToFloat(big32(file, chunks[0].data + 12 * i + 8)), mesh.points[i].z);
    }

    // Surface names: zero-terminated, padded to an even length, the same in SRFS and SURF.
    std::string name(reinterpret_cast<const char*>(&file[chunks[1].data]));
    EXPECT_EQ(name, "Sample");
    // "Sample" and its zero make 7 bytes, so the chunk is 8 long. The padding is part of the
    // length here, unlike the padding between chunks.
    EXPECT_EQ(chunks[1].length % 2, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[chunks[3].data])), "Sample");

    // Polygons: count, indices, surface number 1.
    size_t at = chunks[2].data;
    for (const Polygon& polygon : mesh.polygons) {
        // A record is the corner count, the indices and the surface number, 2 bytes each: 12 bytes
        // for the quad and 10 for the triangle.
        ASSERT_EQ(big16(file, at), polygon.corners.size());
        for (size_t k = 0; k < polygon.corners.size(); ++k) EXPECT_EQ(big16(file, at + 2 + 2 * k), polygon.corners[k].point);
        EXPECT_EQ(big16(file, at + 2 + 2 * polygon.corners.size()), 1u);
        at += 4 + 2 * polygon.corners.size();
    }
    // The records must fill the chunk exactly, 22 bytes for this mesh.
    EXPECT_EQ(at, chunks[2].data + chunks[2].length);
}

TEST(LightWaveWriter, KeepsPolsOnAFourByteBoundaryOrRefuses) {
    // The demo finds chunk tags only at multiples of four; the name decides where POLS lands.
    for (const char* name : {"Abc", "Sample", "Seventy", "TenLetters", "ElevenChars"}) {
        Bytes file = writeLwob(sampleMesh(name));
        for (const Chunk& c : chunksOf(file)) {
            if (c.tag == "POLS") {
                // With five points the POLS tag lies at 88 plus the padded name. "Sample" takes 8
                // bytes and gives 96, a multiple of four.
                EXPECT_EQ((c.data - 8) % 4, 0u) << name;
            }
        }
    }
    // These names take 6 or 10 bytes with zero and padding: "Cube" would put POLS at 94, between
    // two boundaries, so the writer must throw.
    for (const char* name : {"Cube", "Flare", "TorusKnot", "Satellite"})
        EXPECT_THROW(writeLwob(sampleMesh(name)), std::runtime_error) << name;
}

TEST(LightWaveWriter, RefusesCornersOutsideThePointList) {
    Mesh mesh = sampleMesh();
    // The mesh has points 0 to 4, so 5 is the first index out of range; both writers have to check
    // for it.
    mesh.polygons[1].corners[2].point = 5;
    EXPECT_THROW(writeLwob(mesh), std::runtime_error);
    EXPECT_THROW(writeRawObject(mesh), std::runtime_error);
}

TEST(RawObjectWriter, WritesLittleEndianCountsPointsAndFanTriangles) {
    Mesh mesh = sampleMesh();
    Bytes file = writeRawObject(mesh);
    // Two 4-byte counts, 16 bytes per point and four 16-bit indices per triangle: 8 + 80 + 24 =
    // 112 bytes.
    ASSERT_EQ(file.size(), 8 + 16 * mesh.points.size() + 8 * 3u);
    EXPECT_EQ(little32(file, 0), mesh.points.size());
    // Counts triangles, not polygons: a polygon of n corners gives n - 2, so the quad gives two
    // and the triangle one.
    EXPECT_EQ(little32(file, 4), 3u);
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        EXPECT_EQ(bitsToFloat(little32(file, 8 + 16 * i)), mesh.points[i].x);
        EXPECT_EQ(bitsToFloat(little32(file, 8 + 16 * i + 8)), mesh.points[i].z);
        // The fourth float of a point is stored as 0, so that each point takes 16 bytes.
        EXPECT_EQ(bitsToFloat(little32(file, 8 + 16 * i + 12)), 0.0f);
    }
    // Fans (p0, pk, pk+1, p0): the quad gives two, the triangle one.
    const int expected[3][4] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 2, 0, 4}};
    size_t base = 8 + 16 * mesh.points.size();
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(little16(file, base + 8 * t + 2 * k), expected[t][k]) << t << "," << k;
}

TEST(TriangleDataWriter, WritesFanCornersInHundredTwentyEighthsAndTheSlotOffset) {
    Mesh mesh = sampleMesh();
    Bytes file = writeTriangleData(mesh);
    ASSERT_EQ(file.size(), 3u * triangleRecordBytes);
    // Record t: corners (c0, ck, ck+1, c0) of its polygon.
    struct Expect {
        int polygon, k;
    };
    // Records follow the polygons in order and the fan within each, the same order as the raw
    // triangles, so record t belongs to triangle t.
    const Expect records[3] = {{0, 1}, {0, 2}, {1, 1}};
    for (int t = 0; t < 3; ++t) {
        const Polygon& polygon = mesh.polygons[records[t].polygon];
        const Corner* corners[4] = {&polygon.corners[0], &polygon.corners[records[t].k], &polygon.corners[records[t].k + 1],
                                    &polygon.corners[0]};
        size_t at = size_t(t) * triangleRecordBytes;
        for (int c = 0; c < 4; ++c) {
            // The cast drops whatever is left below one step of texelScale; it does not round.
            EXPECT_EQ(big16(file, at + 4 * c), uint16_t(corners[c]->u * texelScale)) << t << "," << c;
            EXPECT_EQ(big16(file, at + 4 * c + 2), uint16_t(corners[c]->v * texelScale)) << t << "," << c;
        }
        // The slot is stored as a byte offset, highest byte first, right behind the four corners
        // of 4 bytes each.
        EXPECT_EQ(big32(file, at + 16), uint32_t(polygon.slot * textureSlotBytes));
        // The record is used up to byte 20, and the rest must be zero rather than left undefined.
        for (int i = 20; i < triangleRecordBytes; ++i) EXPECT_EQ(file[at + size_t(i)], 0);
    }
}

TEST(TriangleDataWriter, KeepsTexelsInsideTheTexture) {
    Mesh mesh = sampleMesh();
    mesh.polygons[1].corners[0].u = -3.0f;
    mesh.polygons[1].corners[0].v = 300.0f;
    Bytes file = writeTriangleData(mesh);
    // The changed corner is the first of the triangle, which comes after the quad's two records,
    // so it opens record 2. Its u of -3 is held at 0 and its v of 300 at 255.
    EXPECT_EQ(big16(file, 2 * triangleRecordBytes), 0u);
    EXPECT_EQ(big16(file, 2 * triangleRecordBytes + 2), 255u * texelScale);
    // A slot out of range is refused, not moved to the nearest one as a texel is.
    mesh.polygons[0].slot = 25;
    EXPECT_THROW(writeTriangleData(mesh), std::runtime_error);
}

}  // namespace
