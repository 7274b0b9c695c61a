// Mesh set-up: per-object views, global triangle corners, texture data and object defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/scene_records.h"

namespace {

// A scene with its blocks laid out for the given objects, their triangles in objectTriangles.
struct Mesh {
    // Owns the scene and its blocks. The three raw pointers below only point into those blocks, so
    // they are valid as long as this member lives.
    std::unique_ptr<SceneRecords> r;
    TriangleAttributeRecord* attributes;
    MeshTriangle* triangles;
    SceneObject* records;

    // objects: (object, pointCount, triangles of four object-relative indices)
    Mesh(const std::vector<std::pair<int, std::pair<int, std::vector<ObjectTriangle>>>>& objects) {
        // Starts with zero points and triangles for every object, so objects a test does not list
        // take no room in the arrays.
        std::vector<ObjectCounts> counts(objectCount, ObjectCounts{0, 0});
        std::vector<ObjectTriangle> objectTriangles;
        // Triangles are appended in listing order, while the scene divides its triangle array by
        // object index. Tests must therefore list objects in ascending order, or triangles would
        // land under the wrong object.
        for (const auto& [i, object] : objects) {
            counts[i] = {object.first, static_cast<int32_t>(object.second.size())};
            objectTriangles.insert(objectTriangles.end(), object.second.begin(), object.second.end());
        }
        // The counts size the blocks, so they must be complete before this call, and the triangles
        // can be copied in only after it.
        r = std::make_unique<SceneRecords>(counts);
        Scene& s = r->scene;
        std::copy(objectTriangles.begin(), objectTriangles.end(), s.objectTriangles);
        attributes = s.triangleAttributes;
        triangles = s.triangles;
        records = s.objectRecords;
    }
};

// Each object's base is the sum of the counts before it. The listed objects 0, 1, 2, 3 and 28
// start at points 0, 5, 8, 10 and 14, and at triangles 0, 2, 3, 3 and 4.
TEST(SetUpMeshBuffers, CornersBecomeGlobalWhileTriangleIndicesStayLocal) {
    Mesh mesh({{0, {5, {{{0, 1, 2, 0}}, {{4, 3, 2, 4}}}}},
               {1, {3, {{{0, 2, 1, -7}}}}},
               {2, {2, {}}},
               {3, {4, {{{3, 1, 0, 3}}}}},
               {28, {6, {{{5, 4, 1, 5}}}}}});
    setUpMeshBuffers(mesh.r->scene);
    const Scene& s = mesh.r->scene;

    // Its stored indices 0, 2, 1 and -7 each gain the point base 5, giving 5, 7, 6 and -2.
    const MeshTriangle& t = s.triangles[2];  // object 1's first triangle
    EXPECT_EQ(t.vertex0, 5);
    EXPECT_EQ(t.vertex1, 7);
    EXPECT_EQ(t.vertex2, 6);
    EXPECT_EQ(t.anchor, -2);  // the fourth index is sign-extended before the base is added
    // The object-relative copy must survive the conversion, including the negative fourth index.
    EXPECT_EQ(s.triangleIndices[2].index[0], 0);
    EXPECT_EQ(s.triangleIndices[2].index[1], 2);
    EXPECT_EQ(s.triangleIndices[2].index[3], -7);
    EXPECT_EQ(s.triangles[1].vertex0, 4);     // object 0 keeps its indices
    EXPECT_EQ(s.triangles[3].vertex0, 13);    // object 3: base 5 + 3 + 2 = 10
    // Objects 4 to 27 have no points, so the base stays at 14 and the stored index 4 becomes 18.
    EXPECT_EQ(s.triangles[4].vertex1, 18);    // object 28: base 14

    // The point arrays run in parallel and share the offset 5; both triangle arrays share the
    // offset 2.
    const MeshBuffers& object1 = s.meshBuffers[1];
    EXPECT_EQ(object1.points, s.objectPoints + 5);
    EXPECT_EQ(object1.viewPoints, s.viewPoints + 5);
    EXPECT_EQ(object1.vertexNormals, s.vertexNormals + 5);
    EXPECT_EQ(object1.vertexShades, s.vertexShades + 5);
    EXPECT_EQ(object1.triangles, s.triangles + 2);
    EXPECT_EQ(object1.triangleIndices, s.triangleIndices + 2);
    EXPECT_EQ(object1.pointCount, 3);
    EXPECT_EQ(object1.triangleCount, 1);

    // Object 0's views are the arrays' starts.
    EXPECT_EQ(s.meshBuffers[0].triangles, s.triangles);
    // An object without triangles shares the next object's triangle view.
    EXPECT_EQ(s.meshBuffers[2].triangles, s.meshBuffers[3].triangles);
    EXPECT_EQ(s.meshBuffers[2].points, s.objectPoints + 8);
    // The last object's triangles end the array.
    EXPECT_EQ(s.meshBuffers[28].triangles + s.meshBuffers[28].triangleCount, s.triangles + s.totalTriangles);
}

TEST(ApplyTriangleAttributes, DecodesBigEndianCoordinatesAndOffsets) {
    Mesh mesh({{0, {3, {{{0, 1, 2, 0}}, {{2, 1, 0, 2}}}}}, {6, {3, {{{0, 1, 2, 0}}}}}});
    struct Case {
        // Eight signed 16-bit fields, each scaled by 512 into 16.16 fixed point, then a 32-bit
        // offset in the last four bytes. For example 0x6400 is 25600, and 25600 * 512 equals 200
        // << 16.
        uint8_t bytes[20];
        int32_t uv[8];
        int32_t textureOffset;
    };
    const Case cases[] = {
        // The default record: (2, 2), (200, 200), (0, 200), (2, 2) texels, the third texture slot.
        {{0x01, 0x00, 0x01, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00, 0x64, 0x00, 0x01, 0x00, 0x01, 0x00,
          0x00, 0x04, 0x00, 0x00},
         {2 << 16, 2 << 16, 200 << 16, 200 << 16, 0, 200 << 16, 2 << 16, 2 << 16},
         262144},
        // -128 is minus one texel; the extremes of the 16-bit fields.
        {{0xFF, 0x80, 0x00, 0x80, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x12, 0x34, 0x00, 0x00,
          0x00, 0x2E, 0x00, 0x02},
         {-65536, 65536, 32767 * 512, -32768 * 512, 512, -512, 0x1234 * 512, 0},
         0x002E0002},
        {{0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x09,
          0x00, 0x30, 0x00, 0x00},
         {1024, 1536, 2048, 2560, 3072, 3584, 4096, 4608},
         0x300000},
    };
    for (int k = 0; k < 3; ++k) std::memcpy(mesh.attributes[k].bytes, cases[k].bytes, 20);
    applyTriangleAttributes(mesh.r->scene);
    // Attribute records follow the global triangle order: object 0 has two triangles, objects 1 to
    // 5 have none, so the third belongs to object 6.
    const int owners[] = {0, 0, 6};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const MeshTriangle& t = mesh.triangles[k];
        for (int j = 0; j < 8; ++j) EXPECT_EQ(t.uv[j], cases[k].uv[j]) << j;
        EXPECT_EQ(t.textureOffset, cases[k].textureOffset);
        EXPECT_EQ(t.owner, owners[k]);
    }
}

TEST(ResetObjects, WritesTheDefaultsAndLeavesOtherSlotsAlone) {
    Mesh mesh({});
    for (int i = 0; i < objectCount; ++i) {
        float slots[128];
        // Every slot gets its own value, such as 3007.5 for slot 7 of object 3. The half keeps it
        // from equalling a whole-number default, so an untouched slot cannot pass as a reset one.
        for (int n = 0; n < 128; ++n) slots[n] = 1000.0f * static_cast<float>(i) + static_cast<float>(n) + 0.5f;
        std::memcpy(&mesh.records[i], slots, sizeof slots);
    }
    resetObjects(mesh.r->scene);
    for (int i = 0; i < objectCount; ++i) {
        float slots[128];
        std::memcpy(slots, &mesh.records[i], sizeof slots);
        for (int n = 0; n < 128; ++n) {
            float before = 1000.0f * static_cast<float>(i) + static_cast<float>(n) + 0.5f;
            // Slots outside these ranges and the four set below must keep their old value.
            bool zeroed = (n >= 9 && n <= 23) || (n >= 36 && n <= 38) || (n >= 42 && n <= 55) || (n >= 58 && n <= 63);
            float expected = zeroed ? 0.0f : before;
            if (n == 56) expected = 160.0f;
            if (n == 57) expected = 100.0f;
            if (n == 74 || n == 75) expected = 30.0f;
            ASSERT_EQ(slots[n], expected) << "object " << i << " slot " << n;
        }
        // Ties the slot numbers to named fields: only slot 56 can hold 160 after the reset.
        EXPECT_EQ(mesh.records[i].centerX, 160.0f);
        // The fill left both flags nonzero, which counts as on, so these checks show that the
        // reset cleared them.
        EXPECT_FALSE(isOn(mesh.records[i].active));
        EXPECT_FALSE(isOn(mesh.records[i].wander));
    }
}

}  // namespace
