// A whole small scene through the pipeline: a textured cube and a triangle cut by the near plane.
#include <gtest/gtest.h>

#include "support/render_scene.h"

namespace {

constexpr uint16_t background = 0x1234;

// A cube of side 80 around the origin, each face cut into two triangles that run clockwise on
// screen when the face looks at the eye. Point index bits: 1 = +x, 2 = +y (down), 4 = +z (near).
TestMesh cube() {
    TestMesh m;
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? 40.f : -40.f, i & 2 ? 40.f : -40.f, i & 4 ? 40.f : -40.f, 0});
    const int quads[6][4] = {{4, 5, 7, 6}, {0, 1, 3, 2}, {1, 3, 7, 5}, {0, 2, 6, 4}, {2, 3, 7, 6}, {0, 1, 5, 4}};
    for (const auto& q : quads) {
        for (const std::array<int, 3> t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            const Point4 &a = m.points[t[0]], &b = m.points[t[1]], &c = m.points[t[2]];
            const float ax = b.x - a.x, ay = b.y - a.y, az = b.z - a.z;
            const float bx = c.x - b.x, by = c.y - b.y, bz = c.z - b.z;
            const float out = (ay * bz - az * by) * (a.x + b.x + c.x) + (az * bx - ax * bz) * (a.y + b.y + c.y) +
                              (ax * by - ay * bx) * (a.z + b.z + c.z);
            m.triangles.push_back(out > 0 ? t : std::array<int, 3>{t[0], t[2], t[1]});
        }
    }
    return m;
}

// A triangle whose camera-space corners are (-60, -60, 240), (60, -60, 240), (0, 60, 60).
TestMesh nearTriangle() { return {{{-60, -60, 90, 0}, {60, -60, 90, 0}, {0, 60, 270, 0}}, {{0, 1, 2}}}; }

TEST(SceneRender, CubeAndClippedTriangleDrawAsWorkedOutByHand) {
    RenderScene scene({cube(), nearTriangle()});
    Scene& records = scene.scene();
    std::fill(scene.target().begin(), scene.target().end(), background);

    // Front texture in four quadrants (rows = u, columns = v); side and triangle plain.
    const uint16_t quadrant[4] = {rgb555(31, 24, 24), rgb555(24, 31, 24), rgb555(24, 24, 31), rgb555(31, 31, 24)};
    uint16_t* front = scene.textureSlot(2);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) front[r * 256 + c] = quadrant[(r >= 128) * 2 + (c >= 128)];
    const uint16_t side = rgb555(5, 10, 20), tri = rgb555(20, 5, 10);
    std::fill_n(scene.textureSlot(3), textureSlotTexels, side);
    std::fill_n(scene.textureSlot(5), textureSlotTexels, tri);

    const MeshBuffers& cubeMesh = records.meshBuffers[0];
    for (int t = 0; t < cubeMesh.triangleCount; ++t) {
        const int32_t* idx = cubeMesh.triangleIndices[t].index;
        std::array<std::array<int, 2>, 3> uv{};
        for (int k = 0; k < 3; ++k) {
            const Point4& p = cubeMesh.points[idx[k]];
            uv[k] = {p.y > 0 ? 255 : 0, p.x > 0 ? 255 : 0};
        }
        const bool frontFace = t < 2, leftFace = t == 6 || t == 7;
        scene.setTexture(0, t, uv, frontFace ? 2 : leftFace ? 3 : 4);
    }
    scene.setTexture(1, 0, {{{0, 0}, {0, 0}, {0, 0}}}, 5);

    // Both objects unlit, lit from the eye with every normal facing it: level 31 everywhere.
    for (int p = 0; p < records.totalPoints; ++p) records.vertexNormals[p] = {0, 0, 31, 0};
    scene.object(0).active = scene.object(1).active = 1.0f;
    scene.object(0).translate = 1.0f;
    scene.object(0).offsetX = 100.0f;

    transformObjects(records, 0.0f);
    shadeVertices(records);
    sortFaces(scene.render(), records);
    drawSortedFaces(scene.render(), records, scene.textureBank());

    const uint16_t A = scene.gouraud(quadrant[0], 31), B = scene.gouraud(quadrant[1], 31);
    const uint16_t C = scene.gouraud(quadrant[2], 31), D = scene.gouraud(quadrant[3], 31);
    const uint16_t E = scene.gouraud(side, 31), F = scene.gouraud(tri, 31);
    struct Expect {
        int x, y;
        uint16_t pixel;
    };
    // The front face lies at depth 290, columns 222.07..304.83 and rows 58.62..141.38; the left
    // face between depths 290 and 370 reaches from column 208.65 to the front face. The clipped
    // triangle covers (85, 25), (235, 25), (210, 150), (110, 150); its right edge steps -13107
    // a row from 235.0 and its left edge 13107 a row from 85.0 (both truncated from 13107.2).
    const Expect expected[] = {
        {250, 90, A}, {290, 90, B}, {250, 130, C}, {290, 130, D},
        {303, 90, B}, {304, 90, background},       // the column under the right edge stays open
        {221, 95, E}, {222, 95, A},                 // left face meets the front face
        {218, 120, E}, {215, 120, F}, {216, 120, E},
        {223, 80, F}, {224, 80, A},                 // the near triangle is painted over the cube
        {85, 25, F}, {234, 25, F}, {84, 25, background}, {235, 25, background}, {160, 24, background},
        {99, 100, F}, {98, 100, background}, {219, 100, F}, {220, 100, E},
        {160, 149, F}, {160, 150, background},
        {5, 5, background}, {310, 190, background},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(scene.pixel(e.x, e.y), e.pixel) << "at " << e.x << ", " << e.y;
}

}  // namespace
