// The shared flat point and triangle arrays of all objects and the per-object views into them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int objectCount = 29;

struct Point4 {
    float x, y, z, w;
};
static_assert(sizeof(Point4) == 16);

struct ObjectCounts {
    int32_t pointCount;
    int32_t triangleCount;
};
static_assert(sizeof(ObjectCounts) == 8);

// A triangle as read from an object file: three object-relative point indices and the index
// of its polygon's first point.
struct ObjectTriangle {
    int16_t index[4];
};
static_assert(sizeof(ObjectTriangle) == 8);

struct TriangleIndices {
    int32_t index[4];
};
static_assert(sizeof(TriangleIndices) == 16);

// The 64-byte in-memory triangle record. Indices are global (into viewPoints and vertexShades).
// The owning object is kept as its index, which serves on 64-bit builds where a pointer would
// not fit the record's 32-bit word.
struct MeshTriangle {
    int32_t vertex0;
    int32_t vertex1;
    int32_t vertex2;
    int32_t anchor;          // first point of the polygon the triangle was cut from
    int32_t uv[8];           // 16.16 texels: (u, v) of corners 0, 1, 2 and of the anchor corner
    int32_t textureOffset;   // byte offset of the triangle's texture in the TextureBank
    int32_t owner;           // index of the owning object's SceneObject
    int32_t unused[2];
};
static_assert(sizeof(MeshTriangle) == 64);
static_assert(offsetof(MeshTriangle, anchor) == 12);
static_assert(offsetof(MeshTriangle, uv) == 16);
static_assert(offsetof(MeshTriangle, textureOffset) == 48);
static_assert(offsetof(MeshTriangle, owner) == 52);

// Raw per-triangle texture data as stored in the 3ddata files: big-endian 16-bit u, v of four
// corners (1/128 texel), then a big-endian 32-bit texture byte offset; bytes 20..63 unused.
struct TriangleAttributeRecord {
    uint8_t bytes[64];
};
static_assert(sizeof(TriangleAttributeRecord) == 64);

// The fields of an attribute record.
struct TriangleAttributes {
    int16_t uv[8];            // u, v of corners 0, 1, 2 and the anchor, in 1/128 texel
    int32_t textureOffset;    // byte offset of the texture in the TextureBank
};
TriangleAttributes attributesOf(const TriangleAttributeRecord& record);

// One object's views into the global arrays, in the order the loader builds them.
struct MeshBuffers {
    Point4* vertexNormals;
    int32_t* vertexShades;
    Point4* points;
    MeshTriangle* triangles;
    TriangleIndices* triangleIndices;
    Point4* viewPoints;
    int32_t pointCount;
    int32_t triangleCount;
};
