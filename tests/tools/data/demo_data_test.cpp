// The generated data directory as the demo sees it: start-up, loaded objects, shapes, textures,
// and a whole run in which every frame covers the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ground/blocks.h"
#include "support/standard_files.h"
#include "run/demo.h"
#include "support/captured_output.h"
#include "support/data_fixture.h"
#include "tools/data/builders.h"
#include "tools/data/data_set.h"
#include "tools/data/object_files.h"

namespace {

namespace fs = std::filesystem;
using datamaker::DataFile;

// Needed for data/3danim, whose block counts are stored with the highest byte first.
uint32_t big32(const datamaker::Bytes& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// Holds doubles, so that sums over many float points lose little precision before their sign is
// tested.
struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Order matters: (1,0,0) and (0,1,0) give (0,0,1), and swapping them flips the sign that the
// winding tests rest on.
V crossOf(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dotOf(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The data set is made, written and loaded once for the whole suite.
class GeneratedData : public testing::Test {
protected:
    // The order is fixed: the files must be on disk before startUp loads them. The demo keeps its
    // state between tests, and EveryFrameOfTheRunCoversTheScreen drives it on to part 10, so a
    // test that needs the state after start-up has to run before that one.
    static void SetUpTestSuite() {
        files_ = new std::vector<DataFile>(datamaker::makeDataSet());
        objects_ = new std::vector<datamaker::DemoObject>(datamaker::buildObjects());
        root_ = new std::string(fs::temp_directory_path() / ("tunnel-data-test-" + std::to_string(getpid())));
        fs::remove_all(*root_);
        datamaker::writeDataSet(*files_, *root_);
        demo_ = new Demo;
        demo_->platform.files = standardFileAccess();
        // File names such as data/f are relative, so the root must be the working directory while
        // the demo loads. The scope lasts until this function returns.
        ScopedWorkingDirectory cwd(*root_);
        StdoutCapture capture;
        startUp(*demo_);
        printed_ = new std::string(capture.finish());
    }
    // The blocks and the screen buffer are released through the demo and so must go before it is
    // deleted; likewise the folder is removed while root_ still holds its name.
    static void TearDownTestSuite() {
        releaseBlocks(*demo_);
        std::free(demo_->shell.chunkyBuffer);
        delete demo_;
        fs::remove_all(*root_);
        delete root_;
        delete printed_;
        delete objects_;
        delete files_;
    }

    // The reference points into files_ and stays good until the suite is torn down. An unknown
    // name throws, which fails the calling test instead of comparing against nothing.
    static const datamaker::Bytes& file(const std::string& name) {
        for (const DataFile& f : *files_)
            if (f.name == name) return f.bytes;
        throw std::runtime_error("no file " + name);
    }
    // The points of all objects lie in one array, object after object, so an object starts at the
    // sum of the counts before it: with counts 5 and 3, object 2 starts at 8 and object 0 at 0.
    static int pointBase(int object) {
        int base = 0;
        for (int i = 0; i < object; ++i) base += demo_->scene.objectCounts[i].pointCount;
        return base;
    }
    // The same running sum for the triangle array, whose counts differ from the point counts.
    static int triangleBase(int object) {
        int base = 0;
        for (int i = 0; i < object; ++i) base += demo_->scene.objectCounts[i].triangleCount;
        return base;
    }
    // Corner k of triangle t of the object, from the loaded points or from a shape block.
    static V corner(int object, int t, int k, const float* points = nullptr) {
        const ObjectTriangle& tri = demo_->scene.objectTriangles[triangleBase(object) + t];
        // The index counts from the object's own first point. It is used as it is in a shape
        // block, which holds one object's points as four floats each, but needs pointBase added in
        // the array shared by all objects.
        int index = tri.index[k];
        if (points) return {points[4 * index], points[4 * index + 1], points[4 * index + 2]};
        const Point4& p = demo_->scene.objectPoints[pointBase(object) + index];
        return {p.x, p.y, p.z};
    }
    // The cross product of the two edges from corner 0. It is not brought to unit length, because
    // the tests look only at signs.
    static V normal(int object, int t, const float* points = nullptr) {
        V p0 = corner(object, t, 0, points);
        return crossOf(corner(object, t, 1, points) - p0, corner(object, t, 2, points) - p0);
    }
    // Six times the enclosed volume, positive for a closed surface wound to be seen from outside.
    static double volume6(int object, const float* points = nullptr) {
        // Each triangle adds p0 · (p1 × p2), six times the signed volume of the tetrahedron it
        // forms with the origin. Over a closed surface the parts outside it cancel, so the origin
        // may lie anywhere; reversing every triangle flips the sign.
        double sum = 0;
        for (int t = 0; t < demo_->scene.objectCounts[object].triangleCount; ++t)
            sum += dotOf(corner(object, t, 0, points), crossOf(corner(object, t, 1, points), corner(object, t, 2, points)));
        return sum;
    }

    // Pointers, so that the data is made in SetUpTestSuite and ends in TearDownTestSuite rather
    // than living from program start to exit.
    static std::vector<DataFile>* files_;
    static std::vector<datamaker::DemoObject>* objects_;
    static std::string* root_;
    static Demo* demo_;
    static std::string* printed_;
};

std::vector<DataFile>* GeneratedData::files_ = nullptr;
std::vector<datamaker::DemoObject>* GeneratedData::objects_ = nullptr;
std::string* GeneratedData::root_ = nullptr;
Demo* GeneratedData::demo_ = nullptr;
std::string* GeneratedData::printed_ = nullptr;

TEST_F(GeneratedData, HoldsEveryFileOfTheDemoWithTheSizeItReads) {
    std::map<std::string, size_t> fixed = {
        {"data/names", 64000},     {"data/names2", 64000},    {"data/names3", 64000},  {"data/names4", 64000},
        {"data/names5", 64000},    {"data/bump2.ch", 16384},  {"data/sine.ch", 64000}, {"data/sine2.ch", 64000},
        {"data/bumppic.ch", 81920}, {"data/f", 490},          {"data/endscroll", 128000}, {"data/nightowl3", 131072},
        {"data/alien16", 262144},  {"data/cool", 192000},     {"data/zellogo", 128000}, {"data/blue", 192000},
        {"data/zellogo2", 256000}, {"data/3danim", 26936}};
    for (int n = 1; n <= 22; ++n) fixed[datamaker::numberedName("data/texture", n)] = 131072;
    // Files whose length follows from their contents; for these only the name is checked here, and
    // that they are not empty.
    std::set<std::string> variable;
    for (int n = 1; n <= 29; ++n) {
        variable.insert(datamaker::numberedName("data/3dobjekt", n, ".lwob"));
        variable.insert(datamaker::numberedName("data/3ddata", n));
    }
    for (int n = 1; n <= 10; ++n) variable.insert(datamaker::numberedName("data/3danim", n));

    std::set<std::string> written;
    for (const DataFile& f : *files_) {
        // insert reports false for a name that is already there, so a file listed twice is caught.
        EXPECT_TRUE(written.insert(f.name).second) << f.name << " twice";
        EXPECT_EQ(fs::file_size(*root_ + "/" + f.name), f.bytes.size()) << f.name;
        if (fixed.count(f.name)) EXPECT_EQ(f.bytes.size(), fixed[f.name]) << f.name;
        else EXPECT_TRUE(variable.count(f.name)) << "unexpected " << f.name;
        EXPECT_FALSE(f.bytes.empty()) << f.name;
    }
    // Names outside both lists and repeated names have failed above, so equal counts mean that
    // none is missing: 18 + 22 fixed and 58 + 10 variable names make 108.
    EXPECT_EQ(written.size(), fixed.size() + variable.size());
}

TEST_F(GeneratedData, IsTheSameOnEveryRun) {
    std::vector<DataFile> again = datamaker::makeDataSet();
    ASSERT_EQ(again.size(), files_->size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, (*files_)[i].name);
        // Compares inside EXPECT_TRUE so that a failure prints the file name and not two whole
        // files of bytes.
        EXPECT_TRUE(again[i].bytes == (*files_)[i].bytes) << again[i].name;
    }
}

TEST_F(GeneratedData, StartsTheDemoWithItsStartUpLines) {
    std::string lwobLines;
    int totalPoints = 0, totalTriangles = 0;
    std::string recordLines;
    for (const auto& object : *objects_) {
        int points = int(object.mesh.points.size()), triangles = datamaker::triangleCount(object.mesh);
        // Objects in the raw layout print no lines of their own, yet they still count in the
        // totals and in the record lines below.
        if (!object.raw) lwobLines += std::to_string(points) + "\n" + std::to_string(triangles) + "\n";
        totalPoints += points;
        totalTriangles += triangles;
        recordLines += std::to_string(triangles * 64) + "\n";
    }
    std::string expected = "hej\n" + lwobLines + std::to_string(totalPoints) + "\n" + std::to_string(totalTriangles) + "\n";
    for (int n = 1; n <= 22; ++n) expected += std::to_string(n) + "\n";
    // The point and triangle counts are printed a second time after the textures, then come the
    // attribute sizes of every object, raw ones included.
    expected += lwobLines + recordLines;
    const datamaker::Bytes& anim = file("data/3danim");
    size_t at = 0;
    for (int block = 0; block < 6; ++block) {
        // The counts are taken from the generated file, since padding can make a block longer than
        // its shape.
        int32_t count = int32_t(big32(anim, at));
        expected += std::to_string(count) + "\n";
        at += 4 + 16 * size_t(count);
    }
    // Shows that the walk really met six whole blocks, so the counts just added to the expected
    // text can be relied on.
    EXPECT_EQ(at, anim.size());
    expected += "Please wait, calculating gouraud tabell\n";
    // The whole output is compared, so an additional line or a changed order fails as well.
    EXPECT_EQ(*printed_, expected);
}

TEST_F(GeneratedData, ObjectsLoadAsTheyWereBuilt) {
    for (int i = 0; i < 29; ++i) {
        const datamaker::Mesh& mesh = (*objects_)[size_t(i)].mesh;
        const ObjectCounts& counts = demo_->scene.objectCounts[i];
        // Stops at a wrong count, because the loop below indexes mesh.points by it and later
        // objects' bases are summed from it.
        ASSERT_EQ(counts.pointCount, int(mesh.points.size())) << "object " << i;
        ASSERT_EQ(counts.triangleCount, datamaker::triangleCount(mesh)) << "object " << i;
        for (int j = 0; j < counts.pointCount; ++j) {
            const Point4& p = demo_->scene.objectPoints[pointBase(i) + j];
            // Exact equality is meant: the test does the same float multiplication by 40 that the
            // loaded points must show.
            EXPECT_EQ(p.x, mesh.points[size_t(j)].x * 40.0f);
            EXPECT_EQ(p.y, mesh.points[size_t(j)].y * 40.0f);
            EXPECT_EQ(p.z, mesh.points[size_t(j)].z * 40.0f);
        }
        // Each object's attribute file has exactly one record per triangle, so none is defaulted.
        EXPECT_EQ(file(datamaker::numberedName("data/3ddata", i + 1)).size(), size_t(counts.triangleCount) * 64) << i;
    }
}

TEST_F(GeneratedData, TrianglesTakeTexelsInsideWholeLoadedSlots) {
    for (int t = 0; t < demo_->scene.totalTriangles; ++t) {
        const MeshTriangle& tri = demo_->scene.triangles[t];
        for (int32_t uv : tri.uv) {
            EXPECT_GE(uv, 0) << t;
            // The limit is the start of texel 255 with 16 fraction bits, 16711680; even a small
            // fraction above it fails.
            EXPECT_LE(uv, 255 << 16) << t;
        }
        // The offset counts bytes and must fall on the start of a slot. The remainder is also 0
        // for a negative multiple, so the range is checked separately.
        EXPECT_EQ(tri.textureOffset % textureSlotBytes, 0) << t;
        EXPECT_GE(tri.textureOffset / textureSlotBytes, 0) << t;
        EXPECT_LT(tri.textureOffset / textureSlotBytes, 24) << t;  // slot 24 is never loaded
    }
}

TEST_F(GeneratedData, SurfacesFaceTheSideTheyAreSeenFrom) {
    enum Seen { outside, inside, tunnelInside, eyeFacing };
    // Numbers count from 0, so object 6 belongs to the files numbered 07. Objects not listed are
    // taken as seen from outside, which a new object must fit or be added here.
    std::map<int, Seen> seen = {{6, inside}, {14, inside}, {16, inside}, {17, inside}, {18, tunnelInside}, {19, eyeFacing}};
    for (int i = 0; i < 29; ++i) {
        Seen how = seen.count(i) ? seen[i] : outside;
        int triangles = demo_->scene.objectCounts[i].triangleCount;
        switch (how) {
            case outside: EXPECT_GT(volume6(i), 0.0) << "object " << i; break;
            case inside: EXPECT_LT(volume6(i), 0.0) << "object " << i; break;
            case tunnelInside:
                // Every wall faces the axis of the tube (z).
                for (int t = 0; t < triangles; ++t) {
                    V n = normal(i, t);
                    V a = corner(i, t, 0), b = corner(i, t, 1), c = corner(i, t, 2);
                    // The corner sum is three times the centre, and the factor leaves the sign
                    // alone. A wall at x = 2 with normal (-1, 0, 0) gives -6: the normal points
                    // back to the axis, which must run through x = y = 0.
                    EXPECT_LT(n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y), 0.0) << "triangle " << t;
                }
                break;
            case eyeFacing:
                // Tested triangle by triangle, so a single one turned away fails; a sum over the
                // object could hide it.
                for (int t = 0; t < triangles; ++t) EXPECT_GT(normal(i, t).z, 0.0) << "triangle " << t;
                break;
        }
    }
}

TEST_F(GeneratedData, MorphShapesFitAndKeepTheirObjectsWinding) {
    // Shape cycles: 0..2 object 0, 3..5 object 1, 6..9 object 3, 10..11 object 2.
    const int owner[12] = {0, 0, 0, 1, 1, 1, 3, 3, 3, 3, 2, 2};
    for (int s = 0; s < 12; ++s) {
        const uint8_t* block = findShape(demo_->scene, s);
        int32_t count;
        std::memcpy(&count, block, 4);
        // The object's triangles index straight into the shape, so it needs at least as many
        // points as the object. More are allowed, since blocks may be padded.
        EXPECT_GE(count, demo_->scene.objectCounts[owner[s]].pointCount) << "shape " << s;
        std::vector<float> points(size_t(count) * 4);
        std::memcpy(points.data(), block + 4, points.size() * 4);
        // The same triangles enclose the shape the same way round: a deformation, not a tangle.
        EXPECT_GT(volume6(owner[s], points.data()), 0.0) << "shape " << s;
    }
    // The numbered files hold one whole block each.
    for (int n = 1; n <= 10; ++n) {
        const datamaker::Bytes& bytes = file(datamaker::numberedName("data/3danim", n));
        int32_t count;
        // The numbered files are little endian, so a plain copy gives the count on a little-endian
        // machine; data/3danim would need big32 instead.
        std::memcpy(&count, bytes.data(), 4);
        EXPECT_EQ(bytes.size(), 4 + 16 * size_t(count)) << n;
    }
}

TEST_F(GeneratedData, TexturesKeepBit15Clear) {
    // Covers slots 0 to 23 and stops before slot 24, which is never loaded.
    for (int texel = 0; texel < 24 * textureSlotTexels; ++texel)
        ASSERT_EQ(demo_->assets.textureBank[texel] & 0x8000, 0) << "slot " << texel / textureSlotTexels;
}

TEST_F(GeneratedData, NameFramesAndDigitsAreDistinctPicturesWithClearBorders) {
    for (int frame = 0; frame < 5; ++frame) {
        // One frame is 160 * 100 pixels of 4 bytes, which is 64000.
        const uint8_t* pixels = demo_->assets.nameSprites + frame * 64000;
        int lit = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint8_t* p = pixels + (y * 160 + x) * 4;
                bool border = x == 0 || y == 0 || x == 159 || y == 99;
                if (border) {
                    // The first byte of the pixel is left out of this check, of the brightening
                    // check and of the count of lit pixels.
                    EXPECT_EQ(p[1] | p[2] | p[3], 0) << frame << " at " << x << "," << y;
                }
                // Read as signed, a byte of 128 or more would be negative and darken, so each
                // amount must stay within 0 to 127.
                for (int c = 1; c < 4; ++c) EXPECT_GE(int8_t(p[c]), 0);  // amounts only brighten
                lit += (p[1] | p[2] | p[3]) != 0;
            }
        EXPECT_GT(lit, 500) << "frame " << frame;
        for (int other = 0; other < frame; ++other)
            EXPECT_NE(std::memcmp(pixels, demo_->assets.nameSprites + other * 64000, 64000), 0);
    }
    for (int d = 0; d < 10; ++d) {
        int ink = 0;
        for (int i = 0; i < 49; ++i) ink += demo_->assets.digitFont[d * 49 + i] != 0;
        // The two limits rule out a blank digit and one that fills nearly all of its 49 cells.
        EXPECT_GT(ink, 6) << d;
        EXPECT_LT(ink, 40) << d;
        for (int other = 0; other < d; ++other)
            EXPECT_NE(std::memcmp(demo_->assets.digitFont + d * 49, demo_->assets.digitFont + other * 49, 49), 0);
    }
}

// Nothing in the run leaves part of the screen undrawn: every part has a picture or a backdrop
// that covers it. A pixel with green bit 5 set can only come from a full picture or from an
// additive blend over such a pixel, never from the opaque filler, so it marks the undrawn.
TEST_F(GeneratedData, EveryFrameOfTheRunCoversTheScreen) {
    const uint16_t untouched = 0x0020;
    int frame = 0;
    // The frame limit ends the loop if the part number ever stops advancing; the check after the
    // loop then reports it.
    while (demo_->sequence.partNumber < 10.0f && frame < 2000) {
        // Filled anew before each frame, otherwise pixels left from the previous frame would pass
        // for drawn ones.
        std::fill(demo_->shell.chunkyBuffer, demo_->shell.chunkyBuffer + screenPixels, untouched);
        // Taken before drawFrame, which may move on to the next part, so that the frame is judged
        // by the part it began in.
        float part = demo_->sequence.partNumber;
        drawFrame(*demo_, frame == 0 ? 0.0f : 10.0f);
        int left = 0;
        for (int i = 0; i < screenPixels; ++i) left += demo_->shell.chunkyBuffer[i] == untouched;
        // Parts below -1 are drawn too but need not cover the screen.
        if (part >= -1.0f) {
            EXPECT_EQ(left, 0) << "frame " << frame << " of part " << part;
        }
        ++frame;
    }
    EXPECT_EQ(demo_->sequence.partNumber, 10.0f);
}

// Every frame of a run leaves the normals of each object said to follow its view points exactly
// as the normal pass would make them from those points; the pass leaves such normals alone, and
// the run has lit objects that are not active for it to leave.
TEST_F(GeneratedData, NormalsSaidToFollowTheViewPointsAreTheOnesThePassMakes) {
    // A demo of its own, because this test needs a run from the very start and the shared one may
    // already have been played through.
    Demo demo;
    demo.platform.files = standardFileAccess();
    {
        // The inner block gives back the working directory and standard output before the frames
        // are drawn.
        ScopedWorkingDirectory cwd(*root_);
        StdoutCapture capture;
        startUp(demo);
    }
    Scene& scene = demo.scene;
    int left = 0;   // frames in which a lit object that is not active kept its normals
    for (int frame = 0; demo.sequence.partNumber < 10.0f && frame < 2000; ++frame) {
        drawFrame(demo, frame == 0 ? 0.0f : 10.0f);
        bool kept = false;
        for (int i = 0; i < objectCount; ++i) {
            if (!scene.normalsFollowViewPoints[i]) continue;
            SceneObject& o = scene.objectRecords[i];
            // Noted before lit is changed below, so it reflects what the run itself had set.
            kept = kept || (isOn(o.lit) && !isOn(o.active));
            const MeshBuffers& mesh = scene.meshBuffers[i];
            // computeNormals writes into the same array, so the normals of the run must be copied
            // first.
            const std::vector<Point4> before(mesh.vertexNormals, mesh.vertexNormals + mesh.pointCount);
            const float lit = o.lit;
            // Lit is switched on for this one call and then put back, so that the check does not
            // alter the frames that follow.
            o.lit = 1.0f;
            computeNormals(scene, i);
            o.lit = lit;
            // Compared byte by byte, with no tolerance: even a last-bit rounding difference or -0
            // against 0 fails.
            ASSERT_EQ(std::memcmp(before.data(), mesh.vertexNormals, before.size() * sizeof(Point4)), 0)
                << "object " << i << " in frame " << frame;
        }
        // Adds at most one per frame, however many objects kept their normals in it.
        left += kept;
    }
    EXPECT_EQ(demo.sequence.partNumber, 10.0f);
    // Without enough such frames the comparison would pass without having met the case it is there
    // for.
    EXPECT_GT(left, 100);
    releaseBlocks(demo);
    std::free(demo.shell.chunkyBuffer);
}

}  // namespace
