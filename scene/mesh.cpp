// Start-up set-up of the mesh arrays: per-object views, triangle corners, texture data, defaults.
#include <cstring>

#include "ground/byte_reader.h"
#include "scene/scene.h"

namespace {

// Texture coordinates in the attribute files are 1/128 texel; the triangles keep 16.16 texels.
constexpr int32_t attributeToFixed = 512;

// Sets the slots first..last of a record to 0.0 (all bits zero).
void zeroSlots(SceneObject& record, int first, int last) {
    std::memset(reinterpret_cast<unsigned char*>(&record) + first * sizeof(float), 0,
                static_cast<size_t>(last - first + 1) * sizeof(float));
}

}  // namespace

void setUpMeshBuffers(Scene& scene) {
    int32_t pointBase = 0;
    int32_t triangleBase = 0;
    for (int i = 0; i < objectCount; ++i) {
        const ObjectCounts counts = scene.objectCounts[i];
        MeshBuffers& views = scene.meshBuffers[i];
        views.vertexNormals = scene.vertexNormals + pointBase;
        views.vertexShades = scene.vertexShades + pointBase;
        views.points = scene.objectPoints + pointBase;
        views.triangles = scene.triangles + triangleBase;
        views.triangleIndices = scene.triangleIndices + triangleBase;
        views.viewPoints = scene.viewPoints + pointBase;
        views.pointCount = counts.pointCount;
        views.triangleCount = counts.triangleCount;

        for (int32_t t = 0; t < counts.triangleCount; ++t) {
            const ObjectTriangle& s = scene.objectTriangles[triangleBase + t];
            MeshTriangle& triangle = scene.triangles[triangleBase + t];
            triangle.vertex0 = s.index[0] + pointBase;
            triangle.vertex1 = s.index[1] + pointBase;
            triangle.vertex2 = s.index[2] + pointBase;
            triangle.anchor = s.index[3] + pointBase;
            scene.triangleIndices[triangleBase + t] = {{s.index[0], s.index[1], s.index[2], s.index[3]}};
        }
        pointBase += counts.pointCount;
        triangleBase += counts.triangleCount;
    }
}

void resetObjects(Scene& scene) {
    for (int i = 0; i < objectCount; ++i) {
        SceneObject& record = scene.objectRecords[i];
        zeroSlots(record, slotAngleZRad, slotOffsetZ);            // radians, switches, angles, offsets
        zeroSlots(record, slotLightAngleZRad, slotLightAngleXRad);
        zeroSlots(record, slotLightAngleZ, slotLightSpinX);       // light angles, switches, every speed
        zeroSlots(record, slotBlendMode, 63);                     // blend mode, translate, wander
        record.centerX = 160.0f;
        record.centerY = 100.0f;
        record.morphGapBase = 30.0f;
        record.morphGapRange = 30.0f;
    }
}

TriangleAttributes attributesOf(const TriangleAttributeRecord& record) {
    // The record is 64 bytes and its fields lie in the first 20: no read can overrun.
    ByteReader reader(ByteView{record.bytes, sizeof record.bytes});
    TriangleAttributes fields{};
    for (int16_t& coordinate : fields.uv) coordinate = static_cast<int16_t>(reader.big16());
    fields.textureOffset = static_cast<int32_t>(reader.big32());
    return fields;
}

void applyTriangleAttributes(Scene& scene) {
    int32_t k = 0;
    for (int i = 0; i < objectCount; ++i) {
        for (int32_t t = 0; t < scene.objectCounts[i].triangleCount; ++t, ++k) {
            const TriangleAttributes fields = attributesOf(scene.triangleAttributes[k]);
            MeshTriangle& triangle = scene.triangles[k];
            for (int j = 0; j < 8; ++j) triangle.uv[j] = fields.uv[j] * attributeToFixed;
            triangle.textureOffset = fields.textureOffset;
            triangle.owner = i;
        }
    }
}
