// The object transform: angle wrapping and stepping, the matrix, the lit and unlit paths.
#include <gtest/gtest.h>

#include <cmath>

#include "support/render_scene.h"

namespace {

constexpr double degreeToRadian = 0.017444444444444446;

float radians(float degrees) { return static_cast<float>(degrees * degreeToRadian); }

TEST(WrapDegrees, RemovesOrAddsOneTurnAtMost) {
    const float cases[][2] = {
        {370, 10}, {-20, 340}, {359.5f, 359.5f}, {359, 359}, {360, 0}, {1000, 640}, {-400, -40}, {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapDegrees(c[0]), c[1]) << c[0];
}

// One object with the given points; tests set its slots and run a frame of the transform.
class Transform : public ::testing::Test {
protected:
    explicit Transform(std::vector<Point4> points = {{10, 20, 30, 0}})
        : scene({TestMesh{points, {}}}) {
        scene.object(0).active = 1.0f;
    }
    void frame(float ticks = 0.0f) {
        transformObjects(scene.scene(), ticks);
    }
    SceneObject& o() { return scene.object(0); }
    const Point4& view(int i = 0) { return scene.scene().viewPoints[i]; }
    RenderScene scene;
};

TEST_F(Transform, AnglesAdvanceBySpeedTimesTicksAndWrap) {
    o().angleZ = 350;
    o().spinZ = 5;
    o().angleY = 10;
    o().spinY = -5;
    o().angleX = 1000;
    o().orbitAngleZ = 7;   // the orbit and light angles stand still while their switches are off
    o().orbitSpinZ = 1;
    o().lightAngleZ = 7;
    o().lightSpinZ = 1;
    frame(4.0f);
    EXPECT_EQ(o().angleZ, 10.0f);
    EXPECT_EQ(o().angleY, 350.0f);
    EXPECT_EQ(o().angleX, 640.0f);
    EXPECT_EQ(o().angleZRad, radians(10.0f));
    EXPECT_EQ(o().angleYRad, radians(350.0f));
    EXPECT_EQ(o().orbitAngleZ, 7.0f);
    EXPECT_EQ(o().lightAngleZ, 7.0f);
    frame(4.0f);
    EXPECT_EQ(o().angleX, 280.0f);

    o().orbit = 1.0f;
    o().lit = 1.0f;
    frame(2.0f);
    EXPECT_EQ(o().orbitAngleZ, 9.0f);
    EXPECT_EQ(o().orbitAngleZRad, radians(9.0f));
    EXPECT_EQ(o().lightAngleZ, 9.0f);
    EXPECT_EQ(o().lightAngleZRad, radians(9.0f));
}

TEST_F(Transform, AnInactiveObjectIsNotTouched) {
    o().active = 0.0f;
    o().angleZ = 20;
    o().spinZ = 3;
    scene.scene().viewPoints[0] = {1, 2, 3, 4};
    frame(5.0f);
    EXPECT_EQ(o().angleZ, 20.0f);
    EXPECT_EQ(o().angleZRad, 0.0f);
    EXPECT_EQ(view().x, 1.0f);
    EXPECT_EQ(view().z, 3.0f);
}

TEST_F(Transform, MatrixRotatesAboutZThenYThenX) {
    const float angles[][3] = {{30, 0, 0}, {0, 40, 0}, {0, 0, 50}, {25, 290, 133}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        o().angleZ = a[0];
        o().angleY = a[1];
        o().angleX = a[2];
        frame();
        // Rz(A) takes x towards +y, Ry(B) x towards +z, Rx(C) y towards +z; M = Rx Ry Rz.
        const double A = radians(a[0]), B = radians(a[1]), C = radians(a[2]);
        const double rz[3][3] = {{cos(A), -sin(A), 0}, {sin(A), cos(A), 0}, {0, 0, 1}};
        const double ry[3][3] = {{cos(B), 0, -sin(B)}, {0, 1, 0}, {sin(B), 0, cos(B)}};
        const double rx[3][3] = {{1, 0, 0}, {0, cos(C), -sin(C)}, {0, sin(C), cos(C)}};
        double ryz[3][3] = {}, m[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) ryz[i][j] += ry[i][k] * rz[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) m[i][j] += rx[i][k] * ryz[k][j];
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(o().rotation[i], m[i / 3][i % 3], 1e-6) << i;
    }
}

TEST_F(Transform, NinetyDegreesIsOnePointFiveSevenRadians) {
    o().angleZ = 90;
    frame();
    EXPECT_EQ(o().rotation[0], std::cos(radians(90.0f)));
    EXPECT_GT(o().rotation[0], 0.0f);
    EXPECT_LT(o().rotation[0], 0.001f);
    EXPECT_EQ(o().rotation[1], -std::sin(radians(90.0f)));
    EXPECT_EQ(o().rotation[2], -0.0f);
}

TEST_F(Transform, ZeroAnglesGiveTheIdentityAndDepthThreeThirtyMinusZ) {
    frame();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(o().rotation[i], identity[i]) << i;
    EXPECT_EQ(view().x, 10.0f);
    EXPECT_EQ(view().y, 20.0f);
    EXPECT_EQ(view().z, 300.0f);
}

class TransformPaths : public Transform {
protected:
    TransformPaths() : Transform({{0, 0, 0, 0}, {10, -20, 30, 0}}) {}
};

TEST_F(TransformPaths, TheDepthOffsetActsOppositeWaysOnTheTwoPaths) {
    struct Case {
        bool lit;
        Point4 origin, point;   // view points of (0, 0, 0) and (10, -20, 30)
    };
    const Case cases[] = {
        {false, {7, -3, 430, 0}, {17, -23, 400, 0}},   // 330 - z + offsetZ
        {true, {7, -3, 230, 0}, {17, -23, 200, 0}},    // 330 - (z + offsetZ)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lit ? "lit" : "unlit");
        o().lit = c.lit ? 1.0f : 0.0f;
        o().translate = 1.0f;
        o().offsetX = 7;
        o().offsetY = -3;
        o().offsetZ = 100;
        frame();
        EXPECT_EQ(view(0).x, c.origin.x);
        EXPECT_EQ(view(0).y, c.origin.y);
        EXPECT_EQ(view(0).z, c.origin.z);
        EXPECT_EQ(view(1).x, c.point.x);
        EXPECT_EQ(view(1).y, c.point.y);
        EXPECT_EQ(view(1).z, c.point.z);
    }
}

TEST_F(TransformPaths, OrbitAddsTheOffsetBeforeItsRotationAndOnlyOnTheLitPath) {
    o().orbit = 1.0f;
    o().translate = 1.0f;
    o().offsetX = 50;
    o().lit = 1.0f;
    frame();
    EXPECT_EQ(view(0).x, 100.0f);   // the offset is added twice before the (identity) orbit
    EXPECT_EQ(view(0).z, 330.0f);

    // A quarter orbit turn about z takes +x towards +y; the unlit path ignores it.
    o().orbitAngleZ = 90;
    o().translate = 0.0f;
    frame();
    EXPECT_NEAR(view(0).x, 0.0f, 0.1f);
    EXPECT_NEAR(view(0).y, 50.0f, 0.01f);
    o().lit = 0.0f;
    frame();
    EXPECT_NEAR(o().orbitRotation[3], 1.0f, 1e-5);   // the orbit matrix is still built
    EXPECT_EQ(view(0).x, 0.0f);
    EXPECT_EQ(view(0).y, 0.0f);
    EXPECT_EQ(view(1).x, 10.0f);
}

TEST_F(TransformPaths, LightDirectionIsRowTwoOfTheLightAnglesMatrix) {
    o().lit = 1.0f;
    frame();
    EXPECT_EQ(o().lightDirX, 0.0f);
    EXPECT_EQ(o().lightDirY, 0.0f);
    EXPECT_EQ(o().lightDirZ, 1.0f);

    o().lightAngleY = 30;   // B: row 2 = (cA sB cC + sA sC, cA sC - sA sB cC, cB cC) = (sB, 0, cB)
    frame();
    EXPECT_FLOAT_EQ(o().lightDirX, std::sin(radians(30.0f)));
    EXPECT_EQ(o().lightDirY, 0.0f);
    EXPECT_FLOAT_EQ(o().lightDirZ, std::cos(radians(30.0f)));
    o().lightAngleY = 0;
    o().lightAngleX = 30;   // C: (0, sC, cC)
    frame();
    EXPECT_EQ(o().lightDirX, 0.0f);
    EXPECT_FLOAT_EQ(o().lightDirY, std::sin(radians(30.0f)));
}

// A lit object's normals come from its rotated points before the depth is flipped.
TEST(TransformNormals, LitNormalsAreTakenBeforeTheDepthFlip) {
    RenderScene scene({TestMesh{{{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}}, {{0, 1, 2}}}});
    SceneObject& o = scene.object(0);
    o.active = o.lit = 1.0f;
    transformObjects(scene.scene(), 0.0f);
    for (int p = 0; p < 3; ++p) {
        const Point4& n = scene.scene().vertexNormals[p];
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, -31.0f);   // (10, 0, 0) x (-10, 0, 10); after the flip it would be +31
        EXPECT_EQ(n.z, 0.0f);
    }

    // Unlit for a frame: the view points move (the depth flipped) and the normals stay.
    o.lit = 0.0f;
    transformObjects(scene.scene(), 0.0f);
    const Point4* v = scene.scene().viewPoints;
    EXPECT_EQ(v[2].z, 320.0f);
    EXPECT_EQ(scene.scene().vertexNormals[0].y, -31.0f);

    // Lit but inactive: normals follow its last view points, those of the unlit frame, in which
    // the face turns the other way; nothing else moves. A second frame leaves them as they are.
    o.active = 0.0f;
    o.lit = 1.0f;
    o.spinZ = 10;
    const float ticks = 1.0f;
    for (int frame = 0; frame < 2; ++frame) {
        transformObjects(scene.scene(), ticks);
        EXPECT_EQ(scene.scene().vertexNormals[0].y, 31.0f);
        EXPECT_EQ(o.angleZ, 0.0f);
        EXPECT_EQ(v[1].x, 10.0f);
        EXPECT_EQ(v[1].z, 330.0f);   // no depth flip either
    }

    // Active again, turned a little: new view points and new normals from them.
    o.active = 1.0f;
    transformObjects(scene.scene(), ticks);
    EXPECT_LT(scene.scene().vertexNormals[0].y, -30.0f);
    EXPECT_GT(std::abs(scene.scene().vertexNormals[0].x), 1.0f);
}

}  // namespace
