// Scan conversion: which rows and columns a projected triangle covers, and how edges are set up.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ground/loop_variants.h"
#include "render/scan.h"
#include "support/child_process.h"
#include "support/render_scene.h"

namespace {

int fx(double pixels) { return static_cast<int>(pixels * 65536.0); }

constexpr uint16_t background = 0x0841;
constexpr int bufferRows = 210;   // ten rows below the 200 that may be drawn

struct Row {
    int first = -1, count = 0;   // the covered run of a row; count 0 when nothing
    bool contiguous = true;
};

class Scan : public ::testing::Test {
protected:
    Scan() : buffer(screenWidth * bufferRows, background) {
        std::fill_n(scene.textureSlot(2), textureSlotTexels, uint16_t{0x0842});   // (2, 2, 2): adds (1, 2, 1)
        scene.render().renderTarget = buffer.data();
    }
    TriangleRecord& tri() { return *scene.render().triangleRecord; }
    EdgeRecord& edge(int i) { return scene.render().edgeRecords[i]; }

    // Corners in pixels, corner 3 the wrap copy of corner 0; additive blending (1, 2, 1) per
    // cover shows any pixel drawn twice.
    void scan(std::array<std::array<double, 2>, 3> c, bool additive = true) {
        for (int k = 0; k < 4; ++k) {
            tri().corner[k].screenX = fx(c[k % 3][0]);
            tri().corner[k].screenY = fx(c[k % 3][1]);
            tri().texCoord[k] = {0, 0};
            tri().shade[k] = 16 << 16;
        }
        tri().textureOffset = 2 * textureSlotBytes;
        tri().blendMode = additive ? blendAdditive : 0.0f;
        scene.scanTriangleRecord();
    }
    std::vector<Row> rows() {
        std::vector<Row> out(bufferRows);
        for (int y = 0; y < bufferRows; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const uint16_t p = buffer[y * screenWidth + x];
                if (p == background) continue;
                EXPECT_EQ(p, background + 0x0841) << "drawn twice at " << x << ", " << y;
                Row& r = out[y];
                if (r.count == 0) r.first = x;
                else if (r.first + r.count != x) r.contiguous = false;
                ++r.count;
            }
        }
        return out;
    }
    int total() {
        int n = 0;
        for (const Row& r : rows()) n += r.count;
        return n;
    }
    RenderScene scene;
    std::vector<uint16_t> buffer;
};

TEST_F(Scan, LongEdgeOnTheRightLeavesTheBottomRowAndTheRightColumnOpen) {
    scan({{{0, 0}, {10, 0}, {0, 10}}});
    const std::vector<Row> r = rows();
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(r[y].first, 0) << y;
        EXPECT_EQ(r[y].count, 10 - y) << y;
    }
    EXPECT_EQ(r[10].count, 0);
    EXPECT_EQ(total(), 55);
    EXPECT_EQ(edge(longEdgeRecord).dx, -65536);
    EXPECT_EQ(edge(upperEdgeRecord).rows, 10);        // edge 2 -> 0, the left side
    EXPECT_EQ(edge(lowerEdgeRecord).rows, missingEdge);  // edge 0 -> 1 is flat
}

TEST_F(Scan, TwoSegmentsTakeTheUpperShortEdgeFirst) {
    struct Case {
        const char* name;
        std::array<std::array<double, 2>, 3> corners;
        int first[10];   // first covered column of rows 0..9 (rows of width 0 are not checked)
    };
    const int widths[10] = {0, 2, 4, 6, 8, 10, 8, 6, 4, 2};
    const Case cases[] = {
        // Two down edges: the long edge 2 -> 0 (x = 0) on the left; the upper short edge is
        // edge 0, the first of the two.
        {"long edge on the left", {{{0, 0}, {10, 5}, {0, 10}}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // One down edge: the long edge 0 -> 1 (x = 10) on the right; the upper short edge is
        // edge 2 (from the top corner), the second of the two, and must be walked first.
        {"long edge on the right", {{{10, 0}, {10, 10}, {0, 5}}}, {10, 8, 6, 4, 2, 0, 2, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(buffer.begin(), buffer.end(), background);
        scan(c.corners);
        const std::vector<Row> r = rows();
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(r[y].count, widths[y]) << y;
            if (widths[y]) {
                EXPECT_EQ(r[y].first, c.first[y]) << y;
            }
        }
        EXPECT_EQ(total(), 50);
    }
}

TEST_F(Scan, WrongWindingAndSingleRowTrianglesDrawNothing) {
    scan({{{0, 0}, {0, 10}, {10, 5}}});
    scan({{{0, 3.2}, {10, 3.7}, {5, 3.9}}});
    scan({{{0, 3.0}, {10, 3.0}, {5, 3.0}}});
    EXPECT_EQ(total(), 0);
    scan({{{40, 20}, {50, 20.5}, {45, 30}}});   // the clockwise control draws
    EXPECT_GT(total(), 0);
}

TEST_F(Scan, RowsAreClippedToTheTargetsTwoHundred) {
    scan({{{0, 150}, {40, 230}, {0, 230}}});
    const std::vector<Row> r = rows();
    for (int y = 200; y < bufferRows; ++y) EXPECT_EQ(r[y].count, 0) << y;
    EXPECT_EQ(r[199].count, 24);   // right edge at x = (199 - 150) / 2 = 24.5
    EXPECT_EQ(edge(longEdgeRecord).rows, 50);
}

// A triangle beside the target draws nothing; one whose corners reach a column of it by the
// smallest step draws that column.
TEST_F(Scan, ColumnsAreClippedToTheTargetsPitch) {
    const double step = 1.0 / 65536.0;
    struct Case {
        double x;     // the corner nearest the target: the others lie 10 pixels further out
        double out;   // -1: further left, +1: further right
        int drawn;    // pixels drawn in column 0 or 319: 19, the top corner's row having no width
    };
    const Case cases[] = {{-step, -1, 0}, {0, -1, 0}, {1, -1, 19}, {320, 1, 0}, {320 - step, 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::fill(buffer.begin(), buffer.end(), background);
        // Clockwise on screen either way: a tall sliver 10 pixels wide, rows 20 to 39.
        if (c.out < 0) scan({{{c.x, 20}, {c.x, 40}, {c.x - 10, 30}}});
        else scan({{{c.x, 20}, {c.x + 10, 30}, {c.x, 40}}});
        const int column = c.out < 0 ? 0 : screenWidth - 1;
        int drawn = 0;
        for (int y = 0; y < bufferRows; ++y) drawn += buffer[y * screenWidth + column] != background;
        EXPECT_EQ(total(), c.drawn);
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(Scan, AnUpperShortEdgeAboveTheScreenLeavesOneSegmentFromRowZero) {
    scan({{{0, -20}, {30, -5}, {0, 40}}});
    EXPECT_EQ(edge(upperEdgeRecord).rows, missingEdge);
    EXPECT_EQ(edge(lowerEdgeRecord).rows, 40);
    const std::vector<Row> r = rows();
    // The right edge from (30, -5) to (0, 40) steps -43690 a row and starts at row 0 with
    // 30 * 65536 - 5 * 43690 = 26.67 pixels.
    EXPECT_EQ(r[0].count, 26);
    EXPECT_EQ(r[38].count, 1);
    EXPECT_EQ(r[39].count, 0);
    EXPECT_EQ(total(), [] { int n = 0; for (int y = 0; y < 40; ++y) n += (1747630 - 43690 * y) >> 16; return n; }());
}

TEST_F(Scan, TrianglesSharingAnEdgeMeetWithoutGapOrOverlap) {
    // A quadrilateral cut along its diagonal, both halves clockwise, odd fractions everywhere.
    scan({{{3.3, 2.7}, {50.6, 10.2}, {20.1, 60.9}}});
    scan({{{3.3, 2.7}, {20.1, 60.9}, {-5.4, 40.35}}});
    const std::vector<Row> r = rows();
    int covered = 0;
    for (int y = 0; y < bufferRows; ++y) {
        EXPECT_TRUE(r[y].contiguous) << "gap in row " << y;
        covered += r[y].count;
    }
    EXPECT_GT(covered, 1000);
}

TEST(SetUpEdge, StepsFromTheUpperCornerAndClipsToRowsZeroToTwoHundred) {
    struct Case {
        double yStart, yEnd;
        int rows;        // rows walked, or missingEdge
        int xAtFirstRow; // 16.16; the edge runs from x 0 to x (yEnd - yStart rows) * 1 pixel
    };
    const Case cases[] = {
        {-5.5, 20.25, 20, 6 * 65536},   // 26 steps of one pixel, six taken to reach row 0
        {150.0, 230.0, 50, 0},
        {200.5, 230.0, 0, 0},           // upper end in row 200: valid, nothing to walk
        {201.0, 230.0, missingEdge, 0},
        {10.0, 11.0, 1, 0},
        {10.9, 11.0, 1, 0},             // no correction to the row: starts at the corner's x
        {-30.0, -5.0, missingEdge, 0},
        {-30.0, 0.0, 0, 30 * 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yStart << " -> " << c.yEnd);
        TriangleRecord tri{};
        const int steps = (fx(c.yEnd) >> 16) - (fx(c.yStart) >> 16);
        tri.corner[0] = {0, 0, 0, 0, fx(c.yStart)};
        tri.corner[1] = {0, 0, 0, steps * 65536, fx(c.yEnd)};
        tri.texCoord[0] = {0, 0};
        tri.texCoord[1] = {steps * 2 * 65536, -steps * 65536};
        tri.shade[0] = 0;
        tri.shade[1] = steps * 4096;
        EdgeRecord e{missingEdge, 0, 0, 0, 0, 0, 0, 0, 0};
        setUpEdge(e, tri, 0, 1);
        EXPECT_EQ(e.rows, c.rows);
        if (c.rows == missingEdge) continue;
        EXPECT_EQ(e.dx, 65536);
        EXPECT_EQ(e.du, 2 * 65536);
        EXPECT_EQ(e.dv, -65536);
        EXPECT_EQ(e.dshade, 4096);
        EXPECT_EQ(e.x, c.xAtFirstRow);
        EXPECT_EQ(e.u, 2 * c.xAtFirstRow);
        EXPECT_EQ(e.v, -c.xAtFirstRow);
        EXPECT_EQ(e.shade, c.xAtFirstRow / 16);
    }
}

TEST(SetUpEdge, StepsTruncateTowardZero) {
    TriangleRecord tri{};
    tri.corner[0] = {0, 0, 0, 0, 0};
    tri.corner[1] = {0, 0, 0, -10, 3 * 65536};     // -10 / 3 = -3, not -4
    tri.texCoord[1] = {10, -11};
    tri.shade[1] = 11;
    EdgeRecord e{};
    setUpEdge(e, tri, 0, 1);
    EXPECT_EQ(e.dx, -3);
    EXPECT_EQ(e.du, 3);
    EXPECT_EQ(e.dv, -3);
    EXPECT_EQ(e.dshade, 3);
}

TEST(SetUpEdge, FarApartCornersDoNotOverflowTheStep) {
    TriangleRecord tri{};
    tri.corner[0] = {0, 0, 0, INT32_MIN, 0};
    tri.corner[1] = {0, 0, 0, INT32_MAX, 65536};
    EdgeRecord e{};
    setUpEdge(e, tri, 0, 1);
    EXPECT_EQ(e.rows, 1);
    EXPECT_EQ(e.dx, int64_t{INT32_MAX} - INT32_MIN);
}

#if TUNNEL_X86_LOOPS && defined(__x86_64__) && !TUNNEL_SANITIZE
// Every other test here again on an emulated processor with AVX2 and without AVX-512 (qemu's
// Haswell), where the widest loops are the AVX2 ones: a processor with AVX-512 would also run an
// AVX-512 instruction slipped into them, with several workers counting their rows' work or alone.
// (The sanitizers' shadow memory cannot be laid out under qemu.)
TEST(RenderLoops, TheRenderTestsPassOnAProcessorWithAvx2AndWithoutAvx512) {
    ChildOptions emulated;
    emulated.directory = testing::TempDir();  // where a failing run's core would go
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const ChildResult run =
        runChild({"qemu-x86_64", "-cpu", "Haswell", self, "--gtest_filter=-RenderLoops.*"}, emulated);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("[  FAILED  ]"), std::string::npos) << run.out;
}
#endif

}  // namespace
