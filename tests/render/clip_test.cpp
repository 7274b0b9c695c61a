// Near-plane clipping, projection and the wrap corner of the triangle set-up.
#include <gtest/gtest.h>

#include "render/scan.h"
#include "render/span.h"
#include "render/triangle.h"
#include "support/render_scene.h"

namespace {

struct CornerData {
    float x, y, z;
    int32_t u, v, shade;
};

TriangleRecord record(const CornerData (&c)[3]) {
    TriangleRecord tri{};
    for (int k = 0; k < 3; ++k) {
        tri.corner[k].x = c[k].x;
        tri.corner[k].y = c[k].y;
        tri.corner[k].z = c[k].z;
        tri.texCoord[k] = {c[k].u, c[k].v};
        tri.shade[k] = c[k].shade;
    }
    return tri;
}

void expectCorner(const TriangleRecord& tri, int slot, const CornerData& e) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    EXPECT_EQ(tri.corner[slot].x, e.x);
    EXPECT_EQ(tri.corner[slot].y, e.y);
    EXPECT_EQ(tri.corner[slot].z, e.z);
    EXPECT_EQ(tri.texCoord[slot].u, e.u);
    EXPECT_EQ(tri.texCoord[slot].v, e.v);
    EXPECT_EQ(tri.shade[slot], e.shade);
}

TEST(ClipNearPlane, TwoCornersOutsideMoveTowardsTheInsideCorner) {
    // Corners 1 and 2 outside: a = 2, b = 1, both move towards corner 0.
    const CornerData in[3] = {{10, 20, 200, 0, 0, 0},
                              {-30, 40, 40, 64 << 16, 128 << 16, 10 << 16},
                              {50, -60, 100, 100 << 16, 0, 20 << 16}};
    TriangleRecord tri = record(in);
    clipNearPlane(tri);
    EXPECT_FALSE(tri.secondTriangle);
    expectCorner(tri, 0, in[0]);
    // corner 1: t = 80 / 160 = 0.5, weight 32
    expectCorner(tri, 1, {-10, 30, 120, 32 << 16, 64 << 16, 5 << 16});
    // corner 2: t = 20 / 100 = 0.2, weight 12, attributes 52/64 of the way back from corner 0
    expectCorner(tri, 2, {42, -44, 120, 5324800, 0, 1064960});
}

TEST(ClipNearPlane, TwoOutsideLabellingsLeaveTheInsideCornerAlone) {
    for (int inside = 0; inside < 3; ++inside) {
        CornerData in[3];
        for (int k = 0; k < 3; ++k) in[k] = {float(k * 8), float(-k * 4), k == inside ? 320.0f : 20.0f, k << 20, 0, k << 17};
        TriangleRecord tri = record(in);
        clipNearPlane(tri);
        SCOPED_TRACE(inside);
        expectCorner(tri, inside, in[inside]);
        for (int k = 0; k < 3; ++k) {
            if (k == inside) continue;
            // t = 100 / 300 rounded to float; the weight is 21
            const float t = static_cast<float>(100.0 / 300.0);
            const int32_t u = static_cast<int32_t>(((int64_t{in[inside].u} - in[k].u) * 21 + int64_t{in[k].u} * 64) >> 6);
            const int32_t s = static_cast<int32_t>(((int64_t{in[inside].shade} - in[k].shade) * 21 + int64_t{in[k].shade} * 64) >> 6);
            expectCorner(tri, k, {in[k].x + (in[inside].x - in[k].x) * t, in[k].y + (in[inside].y - in[k].y) * t, 120, u, 0, s});
        }
    }
}

TEST(ClipNearPlane, OneCornerOutsideSplitsIntoTwoTrianglesWithTheGivenLabels) {
    struct Labels {
        int a, b, c;
    };
    const Labels labels[3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};   // by the corner that is outside
    for (int outside = 0; outside < 3; ++outside) {
        SCOPED_TRACE(outside);
        CornerData in[3];
        for (int k = 0; k < 3; ++k)
            in[k] = {float(10 + 20 * k), float(-6 * k * k), k == outside ? 20.0f : 220.0f, (k + 1) << 18, (3 - k) << 19, (k * 7) << 16};
        TriangleRecord tri = record(in);
        clipNearPlane(tri);
        const Labels l = labels[outside];
        ASSERT_TRUE(tri.secondTriangle);
        EXPECT_EQ(tri.a, l.a);
        EXPECT_EQ(tri.b, l.b);
        // t = 0.5 on both edges: midpoints, the attributes with weight 32
        auto mid = [&](int p, int q) {
            return CornerData{(in[p].x + in[q].x) / 2, (in[p].y + in[q].y) / 2, 120,
                              (in[p].u + in[q].u) / 2, (in[p].v + in[q].v) / 2, (in[p].shade + in[q].shade) / 2};
        };
        expectCorner(tri, l.a, mid(l.a, l.b));
        expectCorner(tri, splitCorner, mid(l.a, l.c));
        expectCorner(tri, l.b, in[l.b]);
        expectCorner(tri, l.c, in[l.c]);
    }
}

TEST(ClipNearPlane, ACornerAtExactlyOneHundredTwentyIsInside) {
    const CornerData in[3] = {{1, 2, 120, 0, 0, 0}, {3, 4, 300, 0, 0, 0}, {5, 6, 119.99f, 0, 0, 0}};
    TriangleRecord tri = record(in);
    clipNearPlane(tri);
    ASSERT_TRUE(tri.secondTriangle);   // only corner 2 is outside
    EXPECT_EQ(tri.a, 2);
    expectCorner(tri, 0, in[0]);
    expectCorner(tri, 1, in[1]);

    const CornerData all[3] = {{1, 2, 120, 0, 0, 0}, {3, 4, 120, 0, 0, 0}, {5, 6, 500, 0, 0, 0}};
    TriangleRecord untouched = record(all);
    clipNearPlane(untouched);
    EXPECT_FALSE(untouched.secondTriangle);
    for (int k = 0; k < 3; ++k) expectCorner(untouched, k, all[k]);
}

TEST(ClipNearPlane, PositionsUseTheFullFractionAttributesASixBitWeight) {
    // t = 999 / 1000: the position moves 99.9 % of the way, the attributes 63/64.
    const CornerData in[3] = {{0, 0, -879, 0, 0, 0}, {1000, -2000, 121, 64 << 16, -(64 << 16), 31 << 16}, {0, 0, 121, 0, 0, 0}};
    TriangleRecord tri = record(in);
    clipNearPlane(tri);
    EXPECT_EQ(tri.corner[0].x, 999.0f);
    EXPECT_EQ(tri.corner[0].y, -1998.0f);
    EXPECT_EQ(tri.texCoord[0].u, 63 << 16);
    EXPECT_EQ(tri.texCoord[0].v, -(63 << 16));
    EXPECT_EQ(tri.shade[0], (31 << 16) / 64 * 63);
}

TEST(ClipNearPlane, AttributesRoundTowardMinusInfinity) {
    // Corners 0 and 1 at depth 20 move halfway (t = 0.5, weight 32) towards corner 2 at 220;
    // the halfway values -0.5 and -1.5 of a 16.16 unit round down, 3.5 and 4.5 as well.
    const CornerData in[3] = {{0, 0, 20, 0, -1, 5}, {8, -8, 20, -3, 0, 7}, {0, 0, 220, -1, 0, 2}};
    TriangleRecord tri = record(in);
    clipNearPlane(tri);
    expectCorner(tri, 0, {0, 0, 120, -1, -1, 3});
    expectCorner(tri, 1, {4, -4, 120, -2, 0, 4});
}

TEST(ClipNearPlane, TheFractionsDenominatorIsRoundedToSinglePrecisionFirst) {
    // Corner 0 at depth 117.5 is outside; corners 1 and 2 lie at depth 16777218, so both new
    // points have t = 2.5 / 16777100.5, whose denominator rounds to 16777100 in single
    // precision. The distance 2^26 to corners 1 and 2 scales t exactly into the position.
    const CornerData in[3] = {{0, 0, 117.5f, 0, 0, 0}, {67108864.0f, 0, 16777218.0f, 0, 0, 0},
                              {0, 67108864.0f, 16777218.0f, 0, 0, 0}};
    const float t = static_cast<float>(2.5 / 16777100.0);
    ASSERT_NE(t, static_cast<float>(2.5 / 16777100.5));
    TriangleRecord tri = record(in);
    clipNearPlane(tri);
    ASSERT_TRUE(tri.secondTriangle);
    EXPECT_EQ(tri.corner[0].x, 67108864.0f * t);
    EXPECT_EQ(tri.corner[0].y, 0.0f);
    EXPECT_EQ(tri.corner[splitCorner].x, 0.0f);
    EXPECT_EQ(tri.corner[splitCorner].y, 67108864.0f * t);
}

TEST(ProjectCorner, ScalesByThreeHundredOverDepthAroundTheCentreAndTruncatesTowardZero) {
    struct Case {
        float x, y, z, cx, cy;
        int32_t screenX, screenY;
    };
    const Case cases[] = {
        {30, -20, 150, 160, 100, 220 << 16, 60 << 16},
        {-0.3f, 0.3f, 300, 0, 0, -19660, 19660},   // -0.3 pixel: toward zero, not toward minus infinity
        {0, 0, 120, 17.5f, -3.25f, 17 * 65536 + 32768, -(3 * 65536 + 16384)},
        // 160 + 300 / 121 = 162.4793..., times 65536 = 10648245.95 in double; single precision
        // would give 10648246
        {1, 1, 121, 160, 100, 10648245, 6716085},
    };
    for (const Case& c : cases) {
        TriangleCorner corner{c.x, c.y, c.z, 0, 0};
        projectCorner(corner, c.cx, c.cy);
        EXPECT_EQ(corner.screenX, c.screenX) << c.x;
        EXPECT_EQ(corner.screenY, c.screenY) << c.y;
    }
}

// drawFace on one triangle of a hand-built scene: the wrap corner and the split.
class DrawFace : public ::testing::Test {
protected:
    DrawFace() : scene({TestMesh{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {{0, 1, 2}}}}) {
        std::fill_n(scene.textureSlot(1), textureSlotTexels, uint16_t{0x7FFF});
        scene.setTexture(0, 0, {{{0, 0}, {0, 0}, {0, 0}}}, 1);
    }
    // Sets the corners in camera space and projects them, as the sort does each frame.
    void place(Point4 a, Point4 b, Point4 c) {
        Point4* v = scene.scene().viewPoints;
        v[0] = a;
        v[1] = b;
        v[2] = c;
        scene.object(0).active = 1.0f;
        sortFaces(scene.render(), scene.scene());
    }
    void draw() {
        const SortedFace face{&scene.triangle(0, 0)};
        Renderer& r = scene.render();
        drawFace(r, scene.scene(), scene.textureBank(), face, *r.triangleRecord, r.edgeRecords, wholeScreen, nullptr);
    }
    int covered() { return int(std::count(scene.target().begin(), scene.target().end(), uint16_t{0xFFDF})); }
    TriangleRecord& tri() { return *scene.render().triangleRecord; }
    RenderScene scene;
};

TEST_F(DrawFace, TheWrapCornerIsTheAnchorCornerOrCornerZero) {
    place({-30, -30, 300, 0}, {30, -30, 300, 0}, {-30, 30, 300, 0});
    scene.scene().vertexShades[0] = 16 << 16;
    scene.scene().vertexShades[1] = 17 << 16;
    scene.scene().vertexShades[2] = 18 << 16;
    MeshTriangle& face = scene.triangle(0, 0);
    face.uv[6] = 99 << 16;   // the anchor's own pair is never used
    draw();
    const int drawn = covered();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(tri().corner[wrapCorner].screenX, tri().corner[0].screenX);
    EXPECT_EQ(tri().corner[wrapCorner].screenY, tri().corner[0].screenY);
    EXPECT_EQ(tri().texCoord[wrapCorner].u, 0);
    EXPECT_EQ(tri().shade[wrapCorner], 16 << 16);

    face.anchor = face.vertex2;
    draw();
    EXPECT_EQ(tri().corner[wrapCorner].screenY, tri().corner[2].screenY);
    EXPECT_EQ(tri().shade[wrapCorner], 18 << 16);

    std::fill(scene.target().begin(), scene.target().end(), 0);
    face.anchor = 12345;   // matches no corner
    draw();
    EXPECT_EQ(tri().shade[wrapCorner], 16 << 16);
    EXPECT_EQ(covered(), drawn);
}

TEST_F(DrawFace, ASplitTriangleCoversTheClippedQuadrilateralOnce) {
    // Corner 2 at depth 60 is outside. The visible part is (85, 25), (235, 25), (210, 150),
    // (110, 150) on screen; the two halves share the edge from (85, 25) to (210, 150).
    place({-60, -60, 240, 0}, {60, -60, 240, 0}, {0, 60, 60, 0});
    scene.object(0).blendMode = blendAdditive;   //: a pixel drawn twice would show
    std::fill_n(scene.textureSlot(1), textureSlotTexels, uint16_t{0x0842});
    draw();
    EXPECT_FALSE(tri().secondTriangle);
    int rowsDrawn = 0;
    for (int y = 0; y < screenHeight; ++y) {
        int first = -1, count = 0;
        for (int x = 0; x < screenWidth; ++x) {
            const uint16_t p = scene.pixel(x, y);
            if (p == 0) continue;
            EXPECT_EQ(p, 0x0841) << x << ", " << y;
            if (first < 0) first = x;
            EXPECT_EQ(first + count, x) << "gap in row " << y;
            ++count;
        }
        if (count) ++rowsDrawn;
        if (y == 25) {
            EXPECT_EQ(first, 85);
            EXPECT_EQ(count, 150);
        }
        // row 100: the left edge stepped by 13107 (not 13107.2) per row from x 85 reaches 99.99998
        if (y == 100) {
            EXPECT_EQ(first, 99);
            EXPECT_EQ(first + count, 220);
        }
    }
    EXPECT_EQ(rowsDrawn, 125);   // rows 25..149
}

// A worker passes over a face that misses its band before preparing it, by the rows the sort
// noted in the drawing order. The test is exact: a face said to miss draws nothing in the band, and one not said to
// miss draws there (a clipped face is never said to miss: the clip moves its corners).
TEST_F(DrawFace, AFaceSaidToMissABandDrawsNothingThereAndNoOtherDoes) {
    struct Case {
        Point4 a, b, c;   // screen rows 70..129 unless clipped
        RowBand band;
        bool misses;
    };
    const Point4 a{-30, -30, 300, 0}, b{30, -30, 300, 0}, c{-30, 30, 300, 0};
    const Point4 near{-30, 30, 60, 0};
    const Case cases[] = {
        {a, b, c, {0, 60}, true},       {a, b, c, {0, 70}, true},     {a, b, c, {0, 71}, false},
        {a, b, c, {60, 71}, false},     {a, b, c, {129, 200}, false}, {a, b, c, {130, 200}, true},
        {a, b, c, {131, 200}, true},    {a, b, c, {0, 200}, false},   {a, b, c, {100, 101}, false},
        {a, b, near, {190, 200}, false},
    };
    for (int v = 0; v < 3; ++v) scene.scene().vertexShades[v] = 16 << 16;
    for (const Case& k : cases) {
        place(k.a, k.b, k.c);
        std::fill(scene.target().begin(), scene.target().end(), uint16_t{0});
        const Renderer& render = scene.render();
        ASSERT_EQ(render.drawCount, 1);
        const SortedFace& face = render.drawOrder[0];   // as the sort left it
        ASSERT_EQ(face.face, &scene.triangle(0, 0));
        const Scene& world = scene.scene();
        EXPECT_EQ(faceMissesRows(face, k.band), k.misses) << k.band.first << ".." << k.band.end;
        TriangleRecord triangle;
        EdgeRecord edges[3];
        uint32_t rowWork[renderRows] = {};
        prepareFace(render, world, face, triangle);
        const SpanSource source = spanSourceOf(render, scene.textureBank(), triangle);
        scanTriangle(triangle, edges, source, scene.target().data(), k.band, rowWork);
        const bool drew = std::count(scene.target().begin(), scene.target().end(), uint16_t{0}) < screenPixels;
        if (k.misses) {
            EXPECT_FALSE(drew) << k.band.first << ".." << k.band.end;
            EXPECT_EQ(std::count(rowWork, rowWork + renderRows, 0u), renderRows);
        } else if (k.c.z >= nearZ) {
            EXPECT_TRUE(drew) << k.band.first << ".." << k.band.end;
        }
    }
}

}  // namespace
