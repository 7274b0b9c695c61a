// Vertex normals from the faces around each point, and the clamped 16.16 shades.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/render_scene.h"

namespace {

void runNormalPass(Scene& scene) {
    clearNormals(scene);
    accumulateFaceNormals(scene);
    normalizeNormals(scene);
}

void expectNormal(const Point4& n, float x, float y, float z) {
    EXPECT_NEAR(n.x, x, 1e-4);
    EXPECT_NEAR(n.y, y, 1e-4);
    EXPECT_NEAR(n.z, z, 1e-4);
}

// Two faces at right angles sharing the edge from point 0 to point 2: one in the plane z = 0
// (normal +z), one in the plane x = 0 (normal +x), each of a different size.
TestMesh corner() {
    return {{{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 3, 0}}, {{0, 1, 2}, {0, 2, 3}}};
}

TEST(Normals, PerpendicularFacesGiveTheDiagonalAtLengthThirtyOne) {
    RenderScene scene({corner()});
    scene.scene().startUpNormals = true;
    runNormalPass(scene.scene());
    const Point4* n = scene.scene().vertexNormals;
    const float d = 31.0f / std::sqrt(2.0f);
    expectNormal(n[0], d, 0, d);   // every face adds length 127 whatever its area
    expectNormal(n[2], d, 0, d);
    expectNormal(n[1], 0, 0, 31);
    expectNormal(n[3], 31, 0, 0);
}

TEST(Normals, OutsideStartUpOnlyLitObjectsAreRedoneFromTheirViewPoints) {
    RenderScene scene({corner(), corner()});
    Scene& records = scene.scene();
    scene.object(1).lit = 1.0f;   // active does not matter
    for (int p = 0; p < records.totalPoints; ++p) records.vertexNormals[p] = {1, 2, 3, 4};
    // Object 1's view points: its shape turned so the first face looks along -y.
    Point4* v = records.meshBuffers[1].viewPoints;
    v[0] = {0, 0, 0, 0};
    v[1] = {10, 0, 0, 0};
    v[2] = {0, 0, 10, 0};
    v[3] = {0, -3, 0, 0};
    runNormalPass(records);
    expectNormal(records.meshBuffers[0].vertexNormals[1], 1, 2, 3);   // unlit: untouched
    EXPECT_EQ(records.meshBuffers[0].vertexNormals[1].w, 4.0f);
    expectNormal(records.meshBuffers[1].vertexNormals[1], 0, -31, 0);
    EXPECT_EQ(records.meshBuffers[1].vertexNormals[1].w, 0.0f);        // cleared with the rest
}

TEST(Normals, DegenerateFacesAddNothingAndLonelyPointsStayZero) {
    // Face 0 is collinear, face 1 is proper; point 3 lies only on the collinear face, point 4 on none.
    RenderScene scene({TestMesh{{{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {20, 0, 0, 0}, {5, 5, 5, 0}},
                                {{0, 1, 3}, {0, 1, 2}}}});
    Scene& records = scene.scene();
    records.startUpNormals = true;
    runNormalPass(records);
    const Point4* n = records.vertexNormals;
    expectNormal(n[0], 0, 0, 31);
    expectNormal(n[1], 0, 0, 31);
    expectNormal(n[3], 0, 0, 0);
    expectNormal(n[4], 0, 0, 0);
    scene.object(0).active = 1.0f;
    scene.object(0).rotation[8] = 1.0f;
    shadeVertices(records);
    EXPECT_EQ(records.vertexShades[0], 31 << 16);
    EXPECT_EQ(records.vertexShades[3], 0);
    EXPECT_EQ(records.vertexShades[4], 0);
}

TEST(ShadeVertices, DotWithTheLightClampedToLevelsZeroToThirtyOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Point4 normal;
        int32_t shade;
    };
    const Case cases[] = {
        {{0, 0, 31, 0}, 2031616},      // straight at the light: level 31
        {{31, 0, 0, 0}, 0},            // perpendicular
        {{0, 0, -31, 0}, 0},           // facing away: clamped, not negative
        {{0, 0, 15.5f, 0}, 1015808},   // 15.5 levels
        {{0, 0, 40, 0}, 32 * 65536 - 1},
        {{nan, 0, 0, 0}, 0},
    };
    std::vector<Point4> points(std::size(cases), Point4{0, 0, 0, 0});
    RenderScene scene({TestMesh{points, {}}, TestMesh{points, {}}});
    Scene& records = scene.scene();
    // Object 0 unlit: its light is row 2 of its rotation. Object 1 lit: its light direction.
    scene.object(0).active = 1.0f;
    scene.object(0).rotation[8] = 1.0f;
    scene.object(0).lightDirX = 1.0f;   // not used while unlit
    scene.object(1).active = scene.object(1).lit = 1.0f;
    scene.object(1).lightDirZ = 1.0f;
    scene.object(1).rotation[6] = 1.0f;   // not used while lit
    for (int o = 0; o < 2; ++o)
        for (size_t i = 0; i < std::size(cases); ++i) records.meshBuffers[o].vertexNormals[i] = cases[i].normal;
    shadeVertices(records);
    for (int o = 0; o < 2; ++o)
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(records.meshBuffers[o].vertexShades[i], cases[i].shade) << "object " << o << " case " << i;
}

TEST(ShadeVertices, LightAtAnAngleAndInactiveObjectsUntouched) {
    RenderScene scene({TestMesh{{{0, 0, 0, 0}}, {}}, TestMesh{{{0, 0, 0, 0}}, {}}});
    Scene& records = scene.scene();
    scene.object(0).active = scene.object(0).lit = 1.0f;
    scene.object(0).lightDirX = 0.6f;
    scene.object(0).lightDirZ = 0.8f;
    records.vertexNormals[0] = {31, 0, 0, 0};
    records.vertexNormals[1] = {0, 0, 31, 0};
    records.vertexShades[1] = 77;   // object 1 is not active
    scene.object(1).rotation[8] = 1.0f;
    shadeVertices(records);
    EXPECT_EQ(records.vertexShades[0], 1218969);   // 18.6000004 levels
    EXPECT_EQ(records.vertexShades[1], 77);
}

}  // namespace
