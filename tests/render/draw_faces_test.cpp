// Face culling and depth buckets: which faces are kept, where they are filed, the drawing order,
// and how the rows are shared out between the drawing workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/render_scene.h"

namespace {

// One triangle per object; its camera-space corners are written straight into viewPoints.
TestMesh oneTriangle() { return {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {{0, 1, 2}}}; }

class DepthBuckets : public ::testing::Test {
protected:
    DepthBuckets() : scene(std::vector<TestMesh>(objectCount, oneTriangle())) {}
    // Corners (0, 0, z0), (s, 0, z1), (0, s, z2): D = -z0 * s * s, so the face is kept for z0 > 0;
    // swapping the last two corners turns it round.
    void place(int object, float z0, float z1, float z2, bool facingAway = false) {
        const float s = 10.0f;
        Point4* v = scene.scene().meshBuffers[object].viewPoints;
        v[0] = {0, 0, z0, 0};
        v[facingAway ? 2 : 1] = {s, 0, z1, 0};
        v[facingAway ? 1 : 2] = {0, s, z2, 0};
        scene.object(object).active = 1.0f;
    }
    // The bucket holding the object's face, or -1.
    int bucketOf(int object) {
        const FaceNode* node = objectFaceNodes(scene.render(), scene.scene(), object);
        for (int b = 0; b < depthBucketCount; ++b)
            for (const FaceNode* n = scene.render().depthBuckets[b]; n; n = n->next)
                if (n == node) return b;
        return -1;
    }
    void sort() {
        sortFaces(scene.render(), scene.scene());
    }
    RenderScene scene;
};

TEST_F(DepthBuckets, FacesAreFiledByTheirTruncatedAverageDepth) {
    struct Case {
        float z0, z1, z2;
        int bucket;   // -1: dropped
    };
    const Case cases[] = {
        {500, 119.9f, 119.9f, 346},   // 119 + 119 + 500 = 738, / 3 = 246
        {119.99f, 119, 119.5f, -1},   // every truncated depth below 120
        {120.5f, 0, 0, 140},          // 120 passes the near test
        {130, -200, -200, 10},        // -270 / 3 = -90
        {130, -250, -250, -1},        // -123 is nearer than -100
        {130, -215, -215, 0},         // exactly -100
        {130, -215.9f, -216, 0},      // -301 / 3 truncates toward zero to -100
        {999.9f, 999, 999.5f, 1099},  // exactly 999
        {1000, 1000, 1000, -1},
        {2e9f, 2e9f, 2e9f, -1},       // far beyond 32 bits of sum
    };
    for (int i = 0; i < int(std::size(cases)); ++i) place(i, cases[i].z0, cases[i].z1, cases[i].z2);
    sort();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(bucketOf(i), cases[i].bucket) << cases[i].z0 << " " << cases[i].z1 << " " << cases[i].z2;
}

TEST_F(DepthBuckets, BackFacingEdgeOnAndInactiveFacesAreNotLinked) {
    place(0, 300, 300, 300, true);   // runs anticlockwise on screen
    place(1, 300, 300, 300);
    Point4* v = scene.scene().meshBuffers[1].viewPoints;
    v[2] = {20, 0, 300, 0};          // collinear corners: D is exactly 0
    place(2, 300, 300, 300);
    scene.object(2).active = 0.0f;
    FaceNode& inactive = *objectFaceNodes(scene.render(), scene.scene(), 2);
    inactive = {reinterpret_cast<FaceNode*>(&inactive), nullptr};
    place(3, 300, 300, 300);         // the control
    // A sliver whose D is exactly -234: every product and sum is an integer below 2^53, so the
    // double evaluation is exact. Single precision in the same grouping gives +2160.
    place(4, 300, 301, 300);
    Point4* sliver = scene.scene().meshBuffers[4].viewPoints;
    sliver[0] = {8611, 8667, 300, 0};
    sliver[1] = {8612, 8668, 301, 0};
    sliver[2] = {17223, 17337, 300, 0};
    // Its first corner put near the screen's top left corner, so that the face reaches the target.
    const ScreenPoint first = projectPoint(sliver[0], 0.0f, 0.0f);
    scene.object(4).centerX = 10.0f - static_cast<float>(first.x >> fixedShift);
    scene.object(4).centerY = 10.0f - static_cast<float>(first.y >> fixedShift);
    sort();
    EXPECT_EQ(bucketOf(0), -1);
    EXPECT_EQ(bucketOf(1), -1);
    EXPECT_EQ(bucketOf(2), -1);
    EXPECT_EQ(inactive.next, &inactive);   // untouched
    EXPECT_EQ(inactive.face, nullptr);
    EXPECT_EQ(bucketOf(3), 400);
    EXPECT_EQ(bucketOf(4), 400);
}

// A face wholly beside the target draws nothing and is not filed; one with a corner on the
// target's side of each edge is. Corner (0, 0) projects exactly onto the object's centre, and
// the other corners lie 10 units towards one side of it (or the other).
TEST_F(DepthBuckets, FacesWhollyBesideTheTargetAreNotLinked) {
    struct Case {
        float centerX, centerY;
        float towards;   // +1: the other corners right of and below the centre; -1: left and above
        bool linked;
    };
    const float pixel = 1.0f / 65536.0f;
    const Case cases[] = {
        {-pixel, 100.0f, -1.0f, false},   // every x below column 0
        {0.0f, 100.0f, -1.0f, true},      // one corner on column 0's left edge
        {319.5f, 100.0f, 1.0f, true},     // reaching into column 319
        {320.0f, 100.0f, 1.0f, false},    // every x from column 320 on
        {160.0f, 0.0f, -1.0f, false},     // lowest corner on row 0: the rows walked end above it
        {160.0f, 1.0f, -1.0f, true},
        {160.0f, 199.5f, 1.0f, true},
        {160.0f, 200.0f, 1.0f, false},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        Point4* v = scene.scene().meshBuffers[i].viewPoints;
        const float s = 10.0f * c.towards;
        v[0] = {0, 0, 300, 0};
        v[1] = {s, 0, 300, 0};
        v[2] = {0, s, 300, 0};
        scene.object(i).active = 1.0f;
        scene.object(i).centerX = c.centerX;
        scene.object(i).centerY = c.centerY;
    }
    // The near plane clips this one: it is linked wherever its corners lie.
    place(8, 100, 300, 300);
    scene.object(8).centerX = -500.0f;
    sort();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(bucketOf(i) == 400, cases[i].linked) << "centre " << cases[i].centerX << ", " << cases[i].centerY;
    }
    EXPECT_NE(bucketOf(8), -1);
}

TEST_F(DepthBuckets, AtEqualDepthTheLaterObjectIsLinkedFirst) {
    place(3, 300, 300, 300);
    place(7, 300, 301, 299);
    sort();
    const FaceNode* head = scene.render().depthBuckets[400];
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->face, &scene.triangle(7, 0));
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->face, &scene.triangle(3, 0));
    EXPECT_EQ(head->next->next, nullptr);

    // Clearing empties every bucket, so last frame's links do not chain into the next.
    scene.object(7).active = 0.0f;
    sort();
    EXPECT_EQ(scene.render().depthBuckets[400]->next, nullptr);
}

// Four squares of one colour each: object 0 far and large, object 1 near and small in the
// middle, objects 2 and 3 side by side at one depth, overlapping in columns 150..169.
constexpr uint16_t squareColours[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};

std::unique_ptr<RenderScene> overlappingSquares() {
    TestMesh square{{{-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}, {-1, 1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}}};
    auto scene = std::make_unique<RenderScene>(std::vector<TestMesh>{square, square, square, square});
    for (int i = 0; i < 4; ++i) {
        std::fill_n(scene->textureSlot(i), textureSlotTexels, squareColours[i]);
        for (int t = 0; t < 2; ++t) scene->setTexture(i, t, {{{0, 0}, {0, 0}, {0, 0}}}, i);
        scene->object(i).active = 1.0f;
    }
    auto put = [&](int object, float cx, float half, float z) {
        Point4* v = scene->scene().meshBuffers[object].viewPoints;
        const Point4* p = scene->scene().meshBuffers[object].points;
        for (int k = 0; k < 4; ++k) v[k] = {p[k].x * half, p[k].y * half, z, 0};
        scene->object(object).centerX = cx;
    };
    put(0, 160, 120, 600);   // 60 pixels each side
    put(1, 160, 10, 200);    // 15 pixels each side
    put(2, 140, 30, 300);    // 30 pixels each side: columns 110..169
    put(3, 180, 30, 300);    // columns 150..209
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) scene->scene().vertexShades[scene->triangle(i, 0).vertex0 + k] = 16 << 16;
    return scene;
}

// Overlapping squares drawn through the buckets: farther first, and at equal depth the
// lower-numbered object last, so it ends on top. Sorted and drawn by several workers, each
// sorting its share of the 8 faces into lists of its own and drawing its band of rows, the
// squares come out the same: with 3 workers object 2's face under (155, 80) and object 3's
// faces fall in different lists.
TEST(DrawDepthBuckets, PaintsFarToNearAndLowerObjectsLastAtEqualDepth) {
    for (int32_t workers : {1, 2, 3, 4}) {
        SCOPED_TRACE(workers);
        std::unique_ptr<RenderScene> scene = overlappingSquares();
        const WorkerPool pool{workers, runOneAfterAnother};
        sortFaces(scene->render(), scene->scene(), pool);
        drawSortedFaces(scene->render(), scene->scene(), scene->textureBank(), pool);

        auto at = [&](int colour) { return scene->gouraud(squareColours[colour], 16); };
        EXPECT_EQ(scene->pixel(101, 45), at(0));    // only the far square
        EXPECT_EQ(scene->pixel(160, 100), at(1));   // the near square over everything
        EXPECT_EQ(scene->pixel(155, 80), at(2));    // 2 and 3 overlap: object 2 drawn last
        EXPECT_EQ(scene->pixel(120, 80), at(2));
        EXPECT_EQ(scene->pixel(200, 80), at(3));
        EXPECT_EQ(scene->pixel(10, 10), 0);
    }
}

// A pool that does each job's parts on this thread in runs of neighbouring parts, the runs of
// each job as long as the script says (the last one shorter), as a busy pool might hand them out.
struct ScriptedRuns {
    std::vector<int32_t> runLengths;   // one a job, in turn
    size_t job = 0;
};
void runScripted(void* pool, WorkerJob job, void* context, int32_t parts) {
    auto& script = *static_cast<ScriptedRuns*>(pool);
    const int32_t length = script.runLengths[script.job++ % script.runLengths.size()];
    for (int32_t first = 0; first < parts; first += length) job(context, first, std::min(first + length, parts));
}

// However the three jobs of a sort (projecting, filing, laying out) are cut, one part a call or
// several, and however the cuts differ from job to job, the drawing order is one worker's.
TEST(DrawDepthBuckets, EveryCutOfTheSortsJobsGivesOneWorkersOrder) {
    std::unique_ptr<RenderScene> alone = overlappingSquares();
    sortFaces(alone->render(), alone->scene());
    // The faces by their place in the scene's triangles.
    auto drawOrder = [](RenderScene& scene) {
        std::vector<ptrdiff_t> order;
        for (int32_t i = 0; i < scene.render().drawCount; ++i)
            order.push_back(scene.render().drawOrder[i].face - scene.scene().triangles);
        return order;
    };
    const std::vector<ptrdiff_t> expected = drawOrder(*alone);
    ASSERT_EQ(expected.size(), 8u);
    for (int32_t workers : {3, 4}) {
        for (int32_t project : {1, 2, 4})
            for (int32_t file : {1, 2, 4})
                for (int32_t layOut : {1, 2, 4}) {
                    SCOPED_TRACE(testing::Message() << workers << " workers, runs of " << project << ", " << file
                                                    << " and " << layOut << " parts");
                    std::unique_ptr<RenderScene> scene = overlappingSquares();
                    ScriptedRuns script{{project, file, layOut}};
                    sortFaces(scene->render(), scene->scene(), WorkerPool{workers, runScripted, &script});
                    EXPECT_EQ(drawOrder(*scene), expected);
                }
    }
}

// Drawing only some rows gives those rows exactly as the whole drawing does and leaves every
// other row as it was, by one worker or by several whose bands cut across the ranges.
TEST(DrawDepthBuckets, ShownRowsComeOutAsInTheWholeDrawingAndNoOtherRowChanges) {
    constexpr uint16_t untouched = 0x1234;
    std::unique_ptr<RenderScene> whole = overlappingSquares();
    std::fill(whole->target().begin(), whole->target().end(), untouched);
    sortFaces(whole->render(), whole->scene());
    drawSortedFaces(whole->render(), whole->scene(), whole->textureBank());
    const std::vector<uint16_t> expected(whole->target().begin(), whole->target().end());

    const ShownRows cases[] = {
        {{{38, 41}, {95, 130}}, 2},   // the squares' top edges and the near square's rows
        {{{0, 200}, {}}, 1},
        {{{100, 100}, {160, 161}}, 2},   // an empty range and the far square's last row
        {{}, 0},
    };
    for (int32_t workers : {1, 2, 3}) {
        for (const ShownRows& shown : cases) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << shown.count << " ranges from row "
                                            << shown.range[0].first);
            std::unique_ptr<RenderScene> scene = overlappingSquares();
            std::fill(scene->target().begin(), scene->target().end(), untouched);
                const WorkerPool pool{workers, runOneAfterAnother};
            sortFaces(scene->render(), scene->scene(), pool);
            drawSortedFaces(scene->render(), scene->scene(), scene->textureBank(), pool, shown);
            for (int y = 0; y < renderRows; ++y) {
                bool isShown = false;
                for (int32_t r = 0; r < shown.count; ++r)
                    isShown = isShown || (y >= shown.range[r].first && y < shown.range[r].end);
                for (int x = 0; x < screenWidth; ++x) {
                    const uint16_t want = isShown ? expected[y * screenWidth + x] : untouched;
                    ASSERT_EQ(scene->pixel(x, y), want) << "at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// Rows are shared out into bands of even work by last frame's work (one more per row), and the
// count starts afresh.
TEST(ShareRows, GivesEachBandAnEvenShareOfLastFramesWork) {
    struct Case {
        int32_t busyFirst, busyEnd;   // rows with work 99; the others have 9
        int32_t bands;
        std::vector<int32_t> bandStarts;   // bandStart[1..bands - 1]
    };
    const Case cases[] = {
        {0, 0, 2, {100}},
        {0, 0, 3, {66, 133}},
        {100, 110, 2, {104}},         // 1000 of 2900 before row 100, then 100 a row
        {0, 200, 4, {50, 100, 150}},
        {190, 200, 2, {145}},         // the busy rows at the foot draw the first band down
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bands << " bands, busy rows " << k.busyFirst << ".." << k.busyEnd);
        auto render = std::make_unique<Renderer>();
        for (int y = 0; y < renderRows; ++y) render->rowWork[y] = y >= k.busyFirst && y < k.busyEnd ? 99 : 9;
        shareRows(*render, k.bands);
        EXPECT_EQ(render->bandStart[0], 0);
        for (int32_t b = 1; b < k.bands; ++b) EXPECT_EQ(render->bandStart[b], k.bandStarts[b - 1]) << "band " << b;
        EXPECT_EQ(render->bandStart[k.bands], renderRows);
        EXPECT_EQ(std::count(render->rowWork, render->rowWork + renderRows, 0u), renderRows);
    }
}

// Once every band has a speed, each band's share of the work follows it, never under an eighth
// of the fastest band's; one band without a speed leaves the shares even.
TEST(ShareRows, GivesEachBandAShareOfTheWorkByItsSpeed) {
    struct Case {
        std::vector<double> speeds;
        std::vector<int32_t> bandStarts;   // bandStart[1..bands - 1], every row's work 9
    };
    const Case cases[] = {
        {{1.0, 3.0}, {50}},
        {{3.0, 1.0}, {150}},
        {{2.0, 1.0, 1.0}, {100, 150}},
        {{1.0, 0.01}, {177}},        // the slow band counted at 1/8: 8/9 of the work before it
        {{1.0, 0.0}, {100}},         // not timed yet
        {{0.0, 1.0, 1.0}, {66, 133}},
    };
    for (const Case& k : cases) {
        const auto bands = static_cast<int32_t>(k.speeds.size());
        SCOPED_TRACE(testing::Message() << bands << " bands, first speed " << k.speeds[0]);
        auto render = std::make_unique<Renderer>();
        std::fill_n(render->rowWork, renderRows, 9u);
        std::copy(k.speeds.begin(), k.speeds.end(), render->bandSpeed);
        shareRows(*render, bands);
        for (int32_t b = 1; b < bands; ++b) EXPECT_EQ(render->bandStart[b], k.bandStarts[b - 1]) << "band " << b;
        EXPECT_EQ(render->bandStart[bands], renderRows);
    }
}

// A clock that gives these readings in turn.
int64_t clockReadings[4];
int clockReads = 0;
int64_t readScriptedClock() { return clockReadings[clockReads++ % 4]; }

// Drawn by a pool with a clock, each band's speed is its work (the work counted in its rows and
// one a row) over the time it was drawn in, averaged half and half with what was known; without
// a clock nothing is timed.
TEST(DrawDepthBuckets, TimesEachBandsWorkWhenThePoolHasAClock) {
    std::unique_ptr<RenderScene> scene = overlappingSquares();
    Renderer& render = scene->render();
    WorkerPool pool{2, runOneAfterAnother};
    auto draw = [&] {
        sortFaces(render, scene->scene(), pool);
        drawSortedFaces(render, scene->scene(), scene->textureBank(), pool);
    };
    draw();   // even bands, counted work
    EXPECT_EQ(render.bandSpeed[0], 0.0);
    EXPECT_EQ(render.bandSpeed[1], 0.0);

    pool.readNanoseconds = readScriptedClock;
    const int64_t readings[2][4] = {{0, 1000, 1000, 4000}, {0, 500, 500, 2000}};   // band 1 is drawn first
    double known[2] = {};
    for (const auto& r : readings) {
        std::copy(r, r + 4, clockReadings);
        draw();
        const int64_t took[2] = {r[3] - r[2], r[1] - r[0]};
        for (int32_t b = 0; b < 2; ++b) {
            uint64_t work = 0;
            for (int32_t y = render.bandStart[b]; y < render.bandStart[b + 1]; ++y) work += render.rowWork[y] + 1;
            const double speed = static_cast<double>(work) / static_cast<double>(took[b]);
            known[b] = known[b] > 0.0 ? (known[b] + speed) * 0.5 : speed;
            EXPECT_DOUBLE_EQ(render.bandSpeed[b], known[b]) << "band " << b;
        }
    }
    EXPECT_LT(render.bandSpeed[0], render.bandSpeed[1]);
}

}  // namespace
