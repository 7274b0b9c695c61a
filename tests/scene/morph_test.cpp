// Morph animation: loading the shape bank from (in-memory) files, its checks, the key fills and
// the per-frame morph step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "assets/animations.h"
#include "support/captured_output.h"
#include "support/scene_records.h"

namespace {

// ---- An in-memory data directory behind the platform's file-access hooks ----

struct FakeFile {
    std::vector<uint8_t> bytes;
    int64_t reportedSize = -1;  // the size the platform reports; -1: the real length
};

std::map<std::string, FakeFile> fakeFiles;
std::map<std::string, int> openCounts;
// Called on every open, with the number of times that file has been opened so far.
void (*onOpen)(const std::string& path, int count) = nullptr;

struct OpenFake {
    std::string path;
    int64_t position;
};
std::vector<OpenFake> openFakes;

int fakeOpen(void*, const char* path, const char** why) {
    const int count = ++openCounts[path];
    if (onOpen) onOpen(path, count);
    if (fakeFiles.find(path) == fakeFiles.end()) {
        *why = "No such file or directory";
        return -1;
    }
    openFakes.push_back({path, 0});
    return static_cast<int>(openFakes.size() - 1);
}

int64_t fakeSize(void*, int handle) {
    const FakeFile& file = fakeFiles[openFakes[handle].path];
    return file.reportedSize >= 0 ? file.reportedSize : static_cast<int64_t>(file.bytes.size());
}

int64_t fakeRead(void*, int handle, void* into, int64_t count) {
    OpenFake& open = openFakes[handle];
    const std::vector<uint8_t>& bytes = fakeFiles[open.path].bytes;
    const int64_t left = static_cast<int64_t>(bytes.size()) - open.position;
    const int64_t n = count < left ? count : left;
    std::memcpy(into, bytes.data() + open.position, static_cast<size_t>(n));
    open.position += n;
    return n;
}

void fakeClose(void*, int) {}

FileAccess fakeAccess() {
    FileAccess access;
    access.open = fakeOpen;
    access.size = fakeSize;
    access.read = fakeRead;
    access.close = fakeClose;
    return access;
}

// ---- Shape data ----

// Point j of shape s as stored at 1/40 scale: every coordinate tells shape and point apart.
Point4 filePointAt(int s, int j) { return {s + 0.125f * j, -2.0f * s - j, 0.5f * s + 0.25f * j, 9.0f}; }

// The same point at object scale, as the bank holds it.
Point4 shapePointAt(int s, int j) {
    const Point4 p = filePointAt(s, j);
    return {p.x * 40.0f, p.y * 40.0f, p.z * 40.0f, p.w * 40.0f};
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

void putNative(std::vector<uint8_t>& out, uint32_t word) {
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

uint32_t floatBits(float f) {
    uint32_t word;
    std::memcpy(&word, &f, 4);
    return word;
}

// A block of `count` points of shape s. The first file stores big-endian points at 1/40 scale;
// the numbered files store native points at object scale.
void putBlock(std::vector<uint8_t>& out, int s, int32_t count, bool bigEndian) {
    auto put = bigEndian ? putBigEndian : putNative;
    put(out, static_cast<uint32_t>(count));
    for (int j = 0; j < count; ++j) {
        const Point4 p = bigEndian ? filePointAt(s, j) : shapePointAt(s, j);
        for (float v : {p.x, p.y, p.z, p.w}) put(out, floatBits(v));
    }
}

// Six blocks in "data/3danim" (2, 3, 2, 1, 2 and 1672 points: exactly 26936 bytes), then one
// block per numbered file, two in file 07: shapes 6 to 16.
const int32_t mainCounts[6] = {2, 3, 2, 1, 2, 1672};
const int32_t numberedCounts[11] = {2, 3, 2, 5, 3, 4, 1, 2, 1, 1, 1};  // shapes 6 .. 16

std::string numberedName(int n) {
    char name[24];
    std::snprintf(name, sizeof name, "data/3danim%02d", n);
    return name;
}

void writeGoodFiles() {
    fakeFiles.clear();
    openCounts.clear();
    openFakes.clear();
    onOpen = nullptr;
    std::vector<uint8_t> main;
    for (int s = 0; s < 6; ++s) putBlock(main, s, mainCounts[s], true);
    fakeFiles["data/3danim"].bytes = main;
    int shape = 6;
    for (int n = 1; n <= 10; ++n) {
        std::vector<uint8_t> bytes;
        const int blocks = n == 7 ? 2 : 1;
        for (int b = 0; b < blocks; ++b, ++shape) putBlock(bytes, shape, numberedCounts[shape - 6], false);
        fakeFiles[numberedName(n)].bytes = bytes;
    }
}

// Object sizes: 0 to 3 morph (2, 1, 3 and 2 points); object 4 does not.
const int32_t pointCounts[5] = {2, 1, 3, 2, 4};

std::vector<ObjectCounts> morphCounts() {
    std::vector<ObjectCounts> counts;
    for (int32_t points : pointCounts) counts.push_back({points, 0});
    return counts;
}

// A scene with its blocks whose object points all have w 77, reading the in-memory data directory.
struct MorphDemo {
    std::unique_ptr<SceneRecords> r = std::make_unique<SceneRecords>(morphCounts());
    SceneObject* records = r->scene.objectRecords;
    Point4* points = r->scene.objectPoints;
    KeyPath* keys = r->scene.morphKeys;

    MorphDemo() {
        for (int p = 0; p < r->scene.totalPoints; ++p) points[p] = Point4{0, 0, 0, 77.0f};
        r->platform.files = fakeAccess();
    }

    // Loads the bank, keeping what it printed.
    Problem loadBank() {
        StdoutCapture capture;
        const Problem problem = loadAnimationBank(r->scene, r->blocks, r->platform);
        printed = capture.finish();
        return problem;
    }
    void load() {
        const Problem problem = loadBank();
        ASSERT_FALSE(problem) << problem.path << ": " << problem.text;
    }

    // The four start-up fills: each selects one object, writes its cycle, fills from its shape.
    void fill() {
        struct Fill {
            int shape, last;
            float keyTimes[4];
        };
        const Fill fills[4] = {{0, 2, {0, 50, 100, 150}}, {3, 5, {0, 50, 100, 150}},
                               {10, 11, {0, 20, 40, 60}}, {6, 9, {0, 50, 100, 150}}};
        for (int object = 0; object < 4; ++object) {
            for (int i = 0; i < 4; ++i) records[i].morphSelect = i == object ? 1.0f : 0.0f;
            SceneObject& o = records[object];
            const Fill& f = fills[object];
            o.morphKeyTime0 = f.keyTimes[0];
            o.morphKeyTime1 = f.keyTimes[1];
            o.morphKeyTime2 = f.keyTimes[2];
            o.morphKeyTime3 = f.keyTimes[3];
            o.morphClock = 0;
            o.morphShape = static_cast<float>(f.shape);
            o.morphShapeLast = static_cast<float>(f.last);
            o.morphShapeFirst = static_cast<float>(f.shape);
            o.morphGapBase = object == 2 ? 20.0f : 30.0f;
            o.morphGapRange = object == 2 ? 0.0f : 30.0f;
            loadMorphKeys(r->scene, f.shape);
        }
        for (int i = 0; i < 4; ++i) records[i].morphSelect = 1.0f;
    }

    int base(int object) const {
        int b = 0;
        for (int i = 0; i < object; ++i) b += pointCounts[i];
        return b;
    }

    void expectShape(int object, int shape, const char* when) {
        for (int j = 0; j < pointCounts[object]; ++j) {
            const Point4 want = shapePointAt(shape, j);
            const Point4& got = points[base(object) + j];
            EXPECT_EQ(got.x, want.x) << when << ": object " << object << " point " << j;
            EXPECT_EQ(got.y, want.y) << when << ": object " << object << " point " << j;
            EXPECT_EQ(got.z, want.z) << when << ": object " << object << " point " << j;
            EXPECT_EQ(got.w, 77.0f) << "w is never written";
        }
    }

    void step(float ticks) {
        updateMorph(r->scene, ticks, r->random);
    }

    std::string printed;
};

size_t offsetOf(const SceneRecords& r, int shape) {
    return static_cast<size_t>(findShape(r.scene, shape) - r.scene.animationBank);
}

TEST(LoadAnimations, ConvertsTheFirstFileAppendsTheOthersAndPrintsTheCounts) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    const Scene& scene = d.r->scene;
    EXPECT_EQ(d.printed, "2\n3\n2\n1\n2\n1672\n");

    size_t appended = 0;
    for (int n = 1; n <= 10; ++n) appended += fakeFiles[numberedName(n)].bytes.size();
    const size_t tail = 3 * 16;  // object 2 has the most points of objects 0 to 3
    ASSERT_EQ(scene.animationBankBytes, 26936 + appended + tail);
    for (size_t b = 26936 + appended; b < scene.animationBankBytes; ++b) {
        ASSERT_EQ(scene.animationBank[b], 0) << "tail byte " << b;
    }
    // The numbered files follow byte for byte, in order.
    EXPECT_EQ(std::memcmp(scene.animationBank + 26936, fakeFiles["data/3danim01"].bytes.data(),
                          fakeFiles["data/3danim01"].bytes.size()), 0);

    EXPECT_EQ(offsetOf(*d.r, 0), 0u);
    EXPECT_EQ(offsetOf(*d.r, -3), 0u) << "indices below 0 give the first block";
    EXPECT_EQ(offsetOf(*d.r, 6), 26936u);
    EXPECT_EQ(offsetOf(*d.r, 7), 26936u + 4 + 2 * 16);
    EXPECT_EQ(scene.shapeCount, 17);
    for (int s = 0; s <= 16; ++s) {
        const uint8_t* block = findShape(d.r->scene, s);
        const int32_t count = s < 6 ? mainCounts[s] : numberedCounts[s - 6];
        int32_t stored;
        std::memcpy(&stored, block, 4);
        ASSERT_EQ(stored, count) << "shape " << s;
        for (int j = 0; j < count; j += count > 8 ? 557 : 1) {
            Point4 p;
            std::memcpy(&p, block + 4 + 16 * j, 16);
            const Point4 want = shapePointAt(s, j);
            EXPECT_EQ(p.x, want.x) << "shape " << s << " point " << j;
            EXPECT_EQ(p.y, want.y) << "shape " << s << " point " << j;
            EXPECT_EQ(p.z, want.z) << "shape " << s << " point " << j;
            EXPECT_EQ(p.w, want.w) << "shape " << s << " point " << j;
        }
    }
    // Past the last whole block the walk's end is returned: the empty start of the zero tail.
    EXPECT_EQ(offsetOf(*d.r, 40), 26936 + appended);
}

// One way to spoil the data directory, and what start-up would then show: the counts printed and
// the problem's line.
struct BadFiles {
    const char* name;
    void (*spoil)();
    const char* shownPattern;
};

void setMainCount(int block, int32_t count) {
    std::vector<uint8_t>& bytes = fakeFiles["data/3danim"].bytes;
    size_t at = 0;
    for (int b = 0; b < block; ++b) at += 4 + 16 * static_cast<size_t>(mainCounts[b]);
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (24 - 8 * k));
}

void setNativeCount(int n, int32_t count) {
    std::memcpy(fakeFiles[numberedName(n)].bytes.data(), &count, 4);
}

const BadFiles badFiles[] = {
    {"first file one byte short", [] { fakeFiles["data/3danim"].bytes.pop_back(); },
     "data/3danim: too short: 26935 bytes where 26936 are needed"},
    // The counts read so far are printed before the failing one's check.
    {"negative count in the first file", [] { setMainCount(2, -7); },
     "^2\n3\n-7\ndata/3danim: a shape block has a negative point count"},
    {"last block of the first file one point too long", [] { setMainCount(5, 1673); },
     "^2\n3\n2\n1\n2\n1673\ndata/3danim: a shape block runs past"},
    {"numbered file missing", [] { fakeFiles.erase("data/3danim04"); },
     "data/3danim04: cannot be opened \\(No such file"},
    {"numbered file empty", [] { fakeFiles["data/3danim09"].bytes.clear(); },
     "1672\ndata/3danim09: the file is empty"},
    {"numbered file over 64 MiB", [] { fakeFiles["data/3danim02"].reportedSize = 64ll * 1024 * 1024 + 1; },
     "^data/3danim02: the file is larger than 64 MiB"},
    {"numbered file delivering less than its size",
     [] { fakeFiles["data/3danim03"].reportedSize = static_cast<int64_t>(fakeFiles["data/3danim03"].bytes.size()) + 1; },
     "data/3danim03: too short"},
    {"numbered file growing after it was measured",
     [] {
         onOpen = [](const std::string& path, int count) {
             if (path == "data/3danim05" && count == 2) fakeFiles[path].bytes.push_back(0);
         };
     },
     "data/3danim05: changed size"},
    // Each numbered file holds whole blocks of its own: one that does not names that file, even
    // when its bytes and the next file's together would read as blocks.
    {"block claiming more points than its file holds", [] { setNativeCount(3, 1000); },
     "data/3danim03: its shape blocks do not end at the end of the file"},
    {"negative count in a numbered file", [] { setNativeCount(6, -1); },
     "data/3danim06: its shape blocks do not end at the end of the file"},
    {"numbered file one byte short", [] { fakeFiles["data/3danim04"].bytes.pop_back(); },
     "data/3danim04: its shape blocks do not end at the end of the file"},
    {"four-byte file claiming 100 points",
     [] {
         fakeFiles["data/3danim01"].bytes.resize(4);
         setNativeCount(1, 100);
     },
     "data/3danim01: its shape blocks do not end at the end of the file"},
    {"broken block past the shapes the morph uses", [] { setNativeCount(9, 5000); },
     "data/3danim09: its shape blocks do not end at the end of the file"},
};

TEST(LoadAnimationBank, SpoiledFilesAreAFileProblemNamingTheFile) {
    for (const BadFiles& bad : badFiles) {
        writeGoodFiles();
        bad.spoil();
        MorphDemo d;
        const Problem problem = d.loadBank();
        // What start-up would show: the counts printed so far, then the problem's line.
        const std::string shown = d.printed + problem.path + ": " + problem.text + "\n";
        EXPECT_EQ(problem.kind, Problem::file) << bad.name;
        EXPECT_TRUE(std::regex_search(shown, std::regex(bad.shownPattern))) << bad.name << "\n" << shown;
    }
}

TEST(UpdateMorph, FirstStepShowsTheSecondShapeAndApproachesTheFirst) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    for (int i = 0; i < 4; ++i) d.records[i].morphing = 1.0f;

    d.step(10.0f);
    const int firstTargets[4] = {1, 4, 11, 7};  // shape k + 1 of each fill
    for (int i = 0; i < 4; ++i) d.expectShape(i, firstTargets[i], "first step");
    EXPECT_EQ(d.r->random.state, 1u) << "no key reached yet, no random number";

    // Object 2 reaches its key at 20; the others are still on their way to shape k.
    d.step(39.5f);  // evaluated at clock 10, then the clock reaches 49.5
    const Point4 near = d.points[d.base(0)];
    EXPECT_NE(near.x, shapePointAt(1, 0).x);
    EXPECT_EQ(d.records[0].morphKeyTime0, 0.0f);
    EXPECT_EQ(d.records[2].morphKeyTime0, 20.0f);
    EXPECT_EQ(d.r->random.state, 1u) << "object 2 never draws a random gap";
}

TEST(UpdateMorph, OneSlidePerStepWithRandomGapsInObjectOrder) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    for (int i = 0; i < 4; ++i) d.records[i].morphing = 1.0f;

    // 130 ticks pass several key times at once: each object still slides exactly once.
    d.step(130.0f);
    Random reference;
    const float gap0 = static_cast<float>(reference.rand() % 30 + 30);
    const float gap1 = static_cast<float>(reference.rand() % 30 + 30);
    const float gap3 = static_cast<float>(reference.rand() % 30 + 30);
    EXPECT_EQ(d.r->random.state, reference.state) << "objects 0, 1, 3 draw one each, 2 none";
    const float expectedTimes[4][4] = {{50, 100, 150, 150 + gap0}, {50, 100, 150, 150 + gap1},
                                       {20, 40, 60, 80}, {50, 100, 150, 150 + gap3}};
    for (int i = 0; i < 4; ++i) {
        const SceneObject& o = d.records[i];
        EXPECT_EQ(o.morphKeyTime0, expectedTimes[i][0]) << "object " << i;
        EXPECT_EQ(o.morphKeyTime1, expectedTimes[i][1]) << "object " << i;
        EXPECT_EQ(o.morphKeyTime2, expectedTimes[i][2]) << "object " << i;
        EXPECT_EQ(o.morphKeyTime3, expectedTimes[i][3]) << "object " << i;
        EXPECT_EQ(o.morphClock, 130.0f);
    }
    // The shape that entered the window is the one morphShape named, and the cycle moves on.
    const int entered[4] = {0, 3, 10, 6};
    const float next[4] = {1, 4, 11, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.records[i].morphShape, next[i]) << "object " << i;
        for (int j = 0; j < pointCounts[i]; ++j) {
            const Point4 want = shapePointAt(entered[i], j);
            EXPECT_EQ(d.keys[(d.base(i) + j) * 3 + 0].key[3], want.x);
            EXPECT_EQ(d.keys[(d.base(i) + j) * 3 + 1].key[3], want.y);
            EXPECT_EQ(d.keys[(d.base(i) + j) * 3 + 2].key[3], want.z);
        }
    }
    // The next step evaluates past its segment (t > 1) rather than catching up.
    const KeyPath& kx = d.keys[d.base(0) * 3];
    const float extrapolated = hermiteStep(kx.key[0], kx.key[1], kx.key[2], kx.key[3], 50, 100, 150, 150 + gap0, 130);
    d.step(0.0f);
    EXPECT_EQ(d.points[d.base(0)].x, extrapolated);
}

// Between keys every coordinate of every point follows the cubic of its own key window, to the
// bit, before and after slides (the tangents weigh in only there).
TEST(UpdateMorph, EveryCoordinateFollowsTheCubicOfItsOwnKeys) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    for (int i = 0; i < 4; ++i) d.records[i].morphing = 1.0f;
    for (const float ticks : {13.0f, 29.5f, 41.25f, 70.0f, 3.5f}) {
        std::vector<Point4> expected(d.points, d.points + d.base(4));
        for (int i = 0; i < 4; ++i) {
            const SceneObject& o = d.records[i];
            for (int j = 0; j < pointCounts[i]; ++j) {
                float* coordinates[3] = {&expected[d.base(i) + j].x, &expected[d.base(i) + j].y, &expected[d.base(i) + j].z};
                for (int c = 0; c < 3; ++c) {
                    const KeyPath& k = d.keys[(d.base(i) + j) * 3 + c];
                    *coordinates[c] = hermiteStep(k.key[0], k.key[1], k.key[2], k.key[3], o.morphKeyTime0,
                                                  o.morphKeyTime1, o.morphKeyTime2, o.morphKeyTime3, o.morphClock);
                }
            }
        }
        d.step(ticks);
        for (int p = 0; p < d.base(4); ++p) {
            EXPECT_EQ(d.points[p].x, expected[p].x) << "point " << p << " after " << ticks;
            EXPECT_EQ(d.points[p].y, expected[p].y) << "point " << p << " after " << ticks;
            EXPECT_EQ(d.points[p].z, expected[p].z) << "point " << p << " after " << ticks;
            EXPECT_EQ(d.points[p].w, 77.0f);
        }
    }
}

TEST(UpdateMorph, CyclesWrapFromLastToFirstAndAfterTheSlideStartFromShapeK) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    d.records[0].morphing = 1.0f;
    d.records[2].morphing = 1.0f;

    d.step(50.0f);   // slide at exactly 50
    d.step(0.0f);
    d.expectShape(0, 0, "after the first slide");

    std::vector<float> shapes0, shapes2;
    for (int frame = 0; frame < 4; ++frame) {
        d.step(60.0f);  // passes one key time of each object per frame
        shapes0.push_back(d.records[0].morphShape);
        shapes2.push_back(d.records[2].morphShape);
    }
    EXPECT_EQ(shapes0, (std::vector<float>{2, 0, 1, 2}));
    EXPECT_EQ(shapes2, (std::vector<float>{11, 10, 11, 10}));
}

TEST(UpdateMorph, ObjectsNotMorphingStandStill) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    d.records[1].morphing = 1.0f;
    d.records[3].active = 1.0f;  // active alone does not morph
    d.step(70.0f);
    EXPECT_EQ(d.records[1].morphClock, 70.0f);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(d.records[i].morphClock, 0.0f) << "object " << i;
        for (int j = 0; j < pointCounts[i]; ++j) EXPECT_EQ(d.points[d.base(i) + j].x, 0.0f);
    }
}

TEST(UpdateMorph, AShortLastBlockReadsZerosBeyondTheLoadedBytes) {
    writeGoodFiles();
    MorphDemo d;
    d.load();
    d.fill();
    SceneObject& o2 = d.records[2];
    o2.morphing = 1.0f;
    o2.morphShape = 16;  // the last block: one point, with three-point object 2 reading it
    d.step(20.0f);
    const int b = d.base(2);
    EXPECT_EQ(d.keys[b * 3].key[3], shapePointAt(16, 0).x);
    for (int j = 1; j < 3; ++j) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(d.keys[(b + j) * 3 + c].key[3], 0.0f) << j << "/" << c;
    }
}

}  // namespace
