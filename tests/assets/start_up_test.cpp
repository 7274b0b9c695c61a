// Whole start-up from a complete data directory: printed lines, converted data and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "assets/file_reader.h"
#include "support/captured_output.h"
#include "support/data_fixture.h"

namespace {

uint16_t big16At(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

uint32_t big32At(const Bytes& bytes, size_t offset) {
    return static_cast<uint32_t>(big16At(bytes, offset)) << 16 | big16At(bytes, offset + 2);
}

// One complete start-up shared by the tests that only read its results.
class LoadedDemo : public testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new DataFixture;
        // A fade picture pixel stored as 00 FF 80 01, and a texel with bit 15 set.
        Bytes fade = data_->bytes("data/zellogo2");
        fade[0] = 0x00; fade[1] = 0xFF; fade[2] = 0x80; fade[3] = 0x01;
        data_->write("data/zellogo2", fade);
        Bytes texture = data_->bytes("data/texture01");
        texture[0] = 0x92; texture[1] = 0x34;
        data_->write("data/texture01", texture);
        // Object 4's attribute file one byte too long: its triangles take the default record.
        data_->resize("data/3ddata05", data_->bytes("data/3ddata05").size() + 1);
        demo_ = data_->makeDemo().release();
        StdoutCapture capture;
        data_->load(*demo_);
        printed_ = new std::string(capture.finish());
    }
    static void TearDownTestSuite() {
        releaseBlocks(*demo_);
        std::free(demo_->shell.chunkyBuffer);
        delete demo_;
        delete data_;
        delete printed_;
    }

    static int32_t triangleBase(int object) {
        int32_t base = 0;
        for (int i = 0; i < object; ++i) base += data_->counts(i).triangleCount;
        return base;
    }
    static int32_t pointBase(int object) {
        int32_t base = 0;
        for (int i = 0; i < object; ++i) base += data_->counts(i).pointCount;
        return base;
    }

    static DataFixture* data_;
    static Demo* demo_;
    static std::string* printed_;
};

DataFixture* LoadedDemo::data_ = nullptr;
Demo* LoadedDemo::demo_ = nullptr;
std::string* LoadedDemo::printed_ = nullptr;

TEST_F(LoadedDemo, PrintsTheStartUpLinesInOrder) {
    std::string expected = "hej\n";
    auto objectLines = [&] {
        for (int i = 0; i < objectCount; ++i) {
            if (i == 28) continue;  // the raw-layout object prints nothing
            expected += std::to_string(data_->counts(i).pointCount) + "\n";
            expected += std::to_string(data_->counts(i).triangleCount) + "\n";
        }
    };
    objectLines();
    expected += std::to_string(data_->totalPoints()) + "\n" + std::to_string(data_->totalTriangles()) + "\n";
    for (int n = 1; n <= 22; ++n) expected += std::to_string(n) + "\n";
    objectLines();
    for (int i = 0; i < objectCount; ++i) expected += std::to_string(data_->counts(i).triangleCount * 64) + "\n";
    // The morph loader prints the point counts of the first animation file's six shapes.
    for (int shape = 0; shape < 6; ++shape) expected += std::to_string(data_->shapePointCounts()[shape]) + "\n";
    expected += "Please wait, calculating gouraud tabell\n";
    EXPECT_EQ(*printed_, expected);
}

TEST_F(LoadedDemo, PicturesAreConvertedFromBigEndian) {
    const Assets& a = demo_->assets;
    const Bytes& end = data_->bytes("data/endscroll");
    for (size_t i = 0; i < 64000; ++i) ASSERT_EQ(a.endPicture[i], big16At(end, 2 * i)) << i;

    // The title block: three files at their offsets, the gaps left zero.
    struct Part {
        const char* name;
        size_t firstPixel;
    };
    for (const Part& part : {Part{"data/cool", 0}, Part{"data/zellogo", 96000}, Part{"data/blue", 192000}}) {
        const Bytes& file = data_->bytes(part.name);
        for (size_t i = 0; i < file.size() / 2; ++i) {
            ASSERT_EQ(a.titlePictures[part.firstPixel + i], big16At(file, 2 * i)) << part.name << " " << i;
        }
    }
    EXPECT_EQ(a.logoPicture, a.titlePictures + 96000);
    for (size_t i = 160000; i < 192000; ++i) ASSERT_EQ(a.titlePictures[i], 0) << i;
    for (size_t i = 288000; i < 384000; ++i) ASSERT_EQ(a.titlePictures[i], 0) << i;

    const Bytes& fade = data_->bytes("data/zellogo2");
    for (size_t i = 0; i < 64000; ++i) ASSERT_EQ(a.fadePicture[i], big32At(fade, 4 * i)) << i;
    EXPECT_EQ(a.fadePicture[0] >> 16 & 0xFF, 255u);
    EXPECT_EQ(a.fadePicture[0] >> 8 & 0xFF, 128u);
    EXPECT_EQ(a.fadePicture[0] & 0xFF, 1u);

    // Name frames and the font are kept as stored.
    for (int f = 0; f < 5; ++f) {
        const char* names[] = {"data/names", "data/names2", "data/names3", "data/names4", "data/names5"};
        EXPECT_EQ(std::memcmp(a.nameSprites + 64000 * f, data_->bytes(names[f]).data(), 64000), 0) << names[f];
    }
    EXPECT_EQ(std::memcmp(a.digitFont, data_->bytes("data/f").data(), 490), 0);
}

TEST_F(LoadedDemo, TexturesFillTheirSlotsAsFifteenBitColours) {
    const uint16_t* bank = demo_->assets.textureBank;
    auto expectSlot = [&](int slot, const Bytes& file, size_t fileOffset) {
        for (size_t t = 0; t < 65536; ++t) {
            uint16_t stored = big16At(file, fileOffset + 2 * t);
            ASSERT_EQ(bank[slot * 65536 + t], stored & 0x7FFF) << "slot " << slot << " texel " << t;
        }
    };
    expectSlot(0, data_->bytes("data/alien16"), 0);
    expectSlot(1, data_->bytes("data/alien16"), 131072);
    for (int n = 1; n <= 22; ++n) expectSlot(n + 1, data_->bytes(numberedName("data/texture", n)), 0);
    EXPECT_EQ(bank[2 * 65536], 0x1234);  // stored as 92 34
    // The guard slot in front of slot 0 and slot 24 are zero.
    for (int t = 1; t <= 65536; ++t) ASSERT_EQ(bank[-t], 0) << -t;
    for (int t = 0; t < 65536; ++t) ASSERT_EQ(bank[24 * 65536 + t], 0) << t;
}

TEST_F(LoadedDemo, ObjectPointsAreScaledByForty) {
    const Scene& scene = demo_->scene;
    EXPECT_EQ(scene.totalPoints, data_->totalPoints());
    EXPECT_EQ(scene.totalTriangles, data_->totalTriangles());
    for (int i = 0; i < objectCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.objectCounts[i].pointCount, data_->counts(i).pointCount);
        EXPECT_EQ(scene.objectCounts[i].triangleCount, data_->counts(i).triangleCount);
        const ObjectModel& m = data_->model(i);
        for (size_t j = 0; j < m.points.size(); ++j) {
            const Point4& p = scene.objectPoints[pointBase(i) + static_cast<int32_t>(j)];
            EXPECT_EQ(p.x, static_cast<float>(m.points[j][0] * 40.0));
            EXPECT_EQ(p.y, static_cast<float>(m.points[j][1] * 40.0));
            EXPECT_EQ(p.z, static_cast<float>(m.points[j][2] * 40.0));
            EXPECT_EQ(p.w, i == 28 ? 40.0f : 0.0f);  // the raw layout stores w = 1
        }
    }
}

TEST_F(LoadedDemo, AttributeFilesOfTheWrongSizeGetTheDefaultRecord) {
    const Scene& scene = demo_->scene;
    const uint8_t defaults[36] = {0x01, 0x00, 0x01, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00, 0x64, 0x00,
                                  0x01, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00};
    for (int i = 0; i < objectCount; ++i) {
        SCOPED_TRACE(i);
        const Bytes& file = data_->bytes(numberedName("data/3ddata", i + 1));
        for (int32_t t = 0; t < data_->counts(i).triangleCount; ++t) {
            const TriangleAttributeRecord& record = scene.triangleAttributes[triangleBase(i) + t];
            if (i == 4) {
                EXPECT_EQ(std::memcmp(record.bytes, defaults, 36), 0) << t;
            } else {
                EXPECT_EQ(std::memcmp(record.bytes, file.data() + 64 * t, 64), 0) << t;
            }
        }
    }
    const MeshTriangle& first = scene.triangles[triangleBase(4)];
    EXPECT_EQ(first.uv[0], 2 << 16);
    EXPECT_EQ(first.uv[3], 200 << 16);
    EXPECT_EQ(first.textureOffset, 262144);
    EXPECT_EQ(first.owner, 4);
    const MeshTriangle& next = scene.triangles[triangleBase(5)];
    EXPECT_EQ(next.textureOffset, static_cast<int32_t>(big32At(data_->bytes("data/3ddata06"), 16)));
    EXPECT_EQ(next.owner, 5);
}

TEST_F(LoadedDemo, SetsUpPathsRecordsAndBlocks) {
    const Scene& scene = demo_->scene;
    auto same = [](const KeyPath& a, const KeyPath& b) { return std::memcmp(&a, &b, sizeof(KeyPath)) == 0; };
    for (int i = 0; i < objectCount; ++i) {
        EXPECT_TRUE(same(scene.objectPaths[3 * i], keyPathA)) << i;
        EXPECT_TRUE(same(scene.objectPaths[3 * i + 1], keyPathB)) << i;
        EXPECT_TRUE(same(scene.objectPaths[3 * i + 2], keyPathA)) << i;
    }
    // Points of objects that do not morph keep the A, B, A copies.
    for (int32_t p = pointBase(4); p < scene.totalPoints; ++p) {
        ASSERT_TRUE(same(scene.morphKeys[3 * p], keyPathA) && same(scene.morphKeys[3 * p + 1], keyPathB) &&
                    same(scene.morphKeys[3 * p + 2], keyPathA)) << p;
    }

    // Objects 0..3 take their keys from shapes k and k + 1 of their cycles, one fill each.
    const int firstShape[4] = {0, 3, 10, 6};
    for (int i = 0; i < 4; ++i) {
        for (int32_t j = 0; j < data_->counts(i).pointCount; ++j) {
            for (int c = 0; c < 3; ++c) {
                const KeyPath& keys = scene.morphKeys[3 * (pointBase(i) + j) + c];
                float a = data_->shapePoint(firstShape[i], j)[c];
                float b = data_->shapePoint(firstShape[i] + 1, j)[c];
                ASSERT_TRUE(keys.key[0] == a && keys.key[1] == b && keys.key[2] == a && keys.key[3] == b)
                    << "object " << i << " point " << j << " coordinate " << c;
            }
        }
    }

    // The morph set-up of objects 0..3.
    struct Morph {
        float shape, last, first, time1, gapBase, gapRange;
    };
    const Morph morphs[4] = {{0, 2, 0, 50, 30, 30}, {3, 5, 3, 50, 30, 30}, {10, 11, 10, 20, 20, 0}, {6, 9, 6, 50, 30, 30}};
    for (int i = 0; i < objectCount; ++i) {
        const SceneObject& r = scene.objectRecords[i];
        EXPECT_EQ(r.centerX, 160.0f);
        EXPECT_EQ(r.centerY, 100.0f);
        EXPECT_EQ(r.active, 0.0f);
        EXPECT_EQ(r.morphSelect, i < 4 ? 1.0f : 0.0f) << i;
        if (i >= 4) continue;
        EXPECT_EQ(r.morphShape, morphs[i].shape) << i;
        EXPECT_EQ(r.morphShapeLast, morphs[i].last) << i;
        EXPECT_EQ(r.morphShapeFirst, morphs[i].first) << i;
        EXPECT_EQ(r.morphKeyTime1, morphs[i].time1) << i;
        EXPECT_EQ(r.morphKeyTime3, 3 * morphs[i].time1) << i;
        EXPECT_EQ(r.morphGapBase, morphs[i].gapBase) << i;
        EXPECT_EQ(r.morphGapRange, morphs[i].gapRange) << i;
    }

    // Every block is held for the exit routine, the morph loader's animation bank included.
    for (int id = 0; id < blockCount; ++id) EXPECT_NE(demo_->blocks.handle[id], nullptr) << id;
    EXPECT_EQ(demo_->assets.fileImage, nullptr);
    EXPECT_NE(demo_->shell.chunkyBuffer, nullptr);
    EXPECT_EQ(scene.meshBuffers[0].triangles, scene.triangles);
    EXPECT_EQ(objectFaceNodes(demo_->render, scene, 28) + scene.meshBuffers[28].triangleCount,
              demo_->render.faceNodes + 1 + scene.totalTriangles);
}

// Every allocation of a start-up, in order, with its size.
std::vector<size_t> allocationSizes;
void* recordingAllocate(void*, size_t bytes) {
    allocationSizes.push_back(bytes);
    return std::malloc(bytes);
}

TEST(StartUp, AllocatesEveryBlockOnceWithItsSizeInStepOrder) {
    DataFixture data;
    auto demo = data.makeDemo();
    demo->platform.memory.allocate = recordingAllocate;
    allocationSizes.clear();
    StdoutCapture capture;
    data.load(*demo);
    capture.finish();
    releaseBlocks(*demo);
    std::free(demo->shell.chunkyBuffer);

    const size_t points = static_cast<size_t>(data.totalPoints());
    const size_t triangles = static_cast<size_t>(data.totalTriangles());
    std::vector<size_t> objectImages;
    char name[] = "data/3dobjekt01.lwob";
    for (int i = 0; i < objectCount; ++i, nextFileName(name)) objectImages.push_back(data.bytes(name).size());

    // Steps 1 to 4: chunky buffer, name frames, water fields, end picture, the four unread
    // ".ch" files, font, texture bank (25 slots and the zero guard slot before slot 0), key paths.
    std::vector<size_t> expected = {128000, 320000, 327680, 327680, 128000, 16384, 64000, 64000, 81920, 490,
                                    26 * 131072, 29 * 3 * 64};
    // Step 5: one image per object file; step 6: the morph keys.
    expected.insert(expected.end(), objectImages.begin(), objectImages.end());
    expected.push_back(points * 3 * 64);
    // Step 7, in the order of the block table (the mesh buffers among themselves in any order).
    std::vector<size_t> step7 = {400, 2097152, 16384, triangles * 64, 29 * 128 * 4};
    std::vector<size_t> mesh = {points * 16, points * 16, points * 4, triangles * 64, triangles * 16,
                                (triangles + 1) * sizeof(FaceNode)};
    // Then the depth buckets, the drawing workers' buckets and counts, the screen points and the
    // drawing order, and step 9's unread picture.
    std::vector<size_t> after = {20256,
                                 768000,
                                 256000,
                                 points * 16,
                                 triangles * 8,
                                 10240,
                                 workerBucketBytes,
                                 bucketCountBytes,
                                 points * sizeof(ScreenPoint),
                                 triangles * sizeof(SortedFace),
                                 131072};
    ASSERT_GE(allocationSizes.size(), expected.size() + step7.size() + mesh.size() + after.size() + objectCount);
    auto at = allocationSizes.begin();
    EXPECT_EQ(std::vector<size_t>(at, at + static_cast<long>(expected.size())), expected);
    at += static_cast<long>(expected.size());
    EXPECT_EQ(std::vector<size_t>(at, at + static_cast<long>(step7.size())), step7);
    at += static_cast<long>(step7.size());
    std::vector<size_t> meshSeen(at, at + static_cast<long>(mesh.size()));
    std::sort(meshSeen.begin(), meshSeen.end());
    std::sort(mesh.begin(), mesh.end());
    EXPECT_EQ(meshSeen, mesh);
    at += static_cast<long>(mesh.size());
    EXPECT_EQ(std::vector<size_t>(at, at + static_cast<long>(after.size())), after);
    at += static_cast<long>(after.size());
    // Step 13: the object files again, one image each.
    EXPECT_EQ(std::vector<size_t>(at, at + objectCount), objectImages);
}

// The exit hook of a harness that goes on after the run: it hands the status back by throwing.
struct RunEnded {
    int status;
};
[[noreturn]] void throwRunEnded(void*, int status) { throw RunEnded{status}; }

// Blocks taken from and given back to the platform's allocator.
struct BlockCounts {
    int taken = 0;
    int givenBack = 0;
};

// A failure while an object file is parsed hands back to the harness with the file's image given
// back by the exit routine, like every block: only the chunky buffer is the harness's to free.
TEST(StartUp, AnObjectFileThatFailsToParseLeavesOnlyTheChunkyBufferWhenTheExitReturnsToAHarness) {
    DataFixture data;
    data.write("data/3dobjekt03.lwob", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'J', 'U', 'N', 'K'});
    auto demo = data.makeDemo();
    BlockCounts counts;
    demo->platform.memory = {[](void* context, size_t bytes) {
                                 ++static_cast<BlockCounts*>(context)->taken;
                                 return std::calloc(1, bytes);
                             },
                             [](void* context, void* block) {
                                 ++static_cast<BlockCounts*>(context)->givenBack;
                                 std::free(block);
                             },
                             &counts, true};
    demo->platform.exit = {throwRunEnded, nullptr};
    StdoutCapture out;
    StderrCapture err;
    int status = -1;
    try {
        data.load(*demo);
    } catch (const RunEnded& ended) {
        status = ended.status;
    }
    out.finish();
    EXPECT_NE(err.finish().find("data/3dobjekt03.lwob: "), std::string::npos);
    EXPECT_EQ(status, exitFile);
    EXPECT_EQ(demo->assets.fileImage, nullptr);
    releaseMemory(demo->platform, demo->shell.chunkyBuffer);
    EXPECT_EQ(counts.givenBack, counts.taken);
}

TEST(NextFileName, AdvancesTheLastTwoDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"01", "02"},
        {"09", "10"},
        {"19", "20"},
        {"28", "29"},
        {"data/3dobjekt09.lwob", "data/3dobjekt10.lwob"},
        {"data/3danim10", "data/3danim11"},
    };
    for (const auto& [before, after] : cases) {
        char name[32];
        std::strcpy(name, before);
        nextFileName(name);
        EXPECT_STREQ(name, after);
    }
}

// A start-up in a death-test child, with standard output unbuffered and sent to standard error
// so that the expected output can check the printed lines up to the failure and the message.
void startUpWithOutputOnStderr(const DataFixture& data, void* (*allocate)(void*, size_t) = nullptr,
                               FailureNotice notice = {}) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    dup2(2, 1);
    auto demo = data.makeDemo();
    demo->platform.memory.allocate = allocate;
    demo->platform.failures = notice;
    data.load(*demo);
    std::exit(0);
}

TEST(StartUpDeathTest, MissingOrShortFilesEndWithFileError) {
    // What is printed before the message: "hej" comes right after the first name frame.
    struct Case { const char* name; const char* before; };
    const Case missing[] = {
        {"data/names", "^"},          {"data/names2", "^hej\n"},         {"data/names3", "^hej\n"},
        {"data/bump2.ch", "^hej\n"},  {"data/sine.ch", "^hej\n"},        {"data/sine2.ch", "^hej\n"},
        {"data/bumppic.ch", "^hej\n"}, {"data/f", "^hej\n"},             {"data/nightowl3", "\n"},
        {"data/3dobjekt29.lwob", "\n"}, {"data/texture22", "\n22\n"},   {"data/3ddata05", "\n"},
        {"data/zellogo2", "\n"},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        DataFixture data;
        data.remove(c.name);
        EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(67),
                    std::string(c.before) + c.name + ": cannot be opened \\(No such file or directory\\)\n$");
    }
}

TEST(StartUpDeathTest, FontOfFewerBytesEndsAfterTheFirstLine) {
    DataFixture data;
    data.resize("data/f", 489);
    EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(67),
                "^hej\ndata/f: too short: 489 bytes where 490 are needed\n$");
    data.resize("data/f", 500);
    EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(0), "");
}

TEST(StartUpDeathTest, ObjectFileOverTheSizeLimitIsRefused) {
    DataFixture data;
    // A sparse file: no need to write 64 MiB.
    std::filesystem::resize_file(data.root() + "/data/3dobjekt01.lwob", 64ull * 1024 * 1024 + 1);
    EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(67),
                "^hej\ndata/3dobjekt01.lwob: the file is larger than 64 MiB\n$");
}

TEST(StartUpDeathTest, EmptyObjectFileEndsWithFileError) {
    DataFixture data;
    data.write("data/3dobjekt02.lwob", {});
    std::string firstObject = std::to_string(data.counts(0).pointCount) + "\n" +
                              std::to_string(data.counts(0).triangleCount) + "\n";
    EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(67),
                "^hej\n" + firstObject + "data/3dobjekt02.lwob: the file is empty\n$");
}

TEST(StartUpDeathTest, TextureOffsetMustStartAWholeTextureInTheBank) {
    const std::pair<int32_t, bool> offsets[] = {
        {24 * 131072, true}, {0, true}, {2, true},      {24 * 131072 + 2, false},
        {25 * 131072, false}, {1, false}, {-2, false}, {INT32_MIN, false},
    };
    for (const auto& [offset, accepted] : offsets) {
        SCOPED_TRACE(offset);
        DataFixture data;
        Bytes attributes = data.bytes("data/3ddata03");
        Bytes value;
        putBig32(value, static_cast<uint32_t>(offset));
        std::memcpy(attributes.data() + 64 + 16, value.data(), 4);  // triangle 1
        data.write("data/3ddata03", attributes);
        // The object's own line is printed before its file is checked.
        std::string objectLine = std::to_string(data.counts(2).triangleCount * 64);
        if (accepted) {
            EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(0), "");
        } else {
            EXPECT_EXIT(startUpWithOutputOnStderr(data), testing::ExitedWithCode(67),
                        "\n" + objectLine + "\ndata/3ddata03: triangle 1: texture offset " + std::to_string(offset) +
                            " does not start a whole texture inside the bank\n$");
        }
    }
}

// Fails the allocation numbered failAt (1 is the chunky buffer) and every one after it.
int failAt = 0;
int allocations = 0;
void* failingAllocate(void*, size_t bytes) { return ++allocations >= failAt ? nullptr : std::malloc(bytes); }

TEST(StartUpDeathTest, FailedAllocationsEndWithTheirStatus) {
    DataFixture data;
    struct Case {
        int failAt;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {1, 22, "^cannot allocate the 128000-byte chunky buffer\n$"},
        {2, 66, "^cannot allocate 320000 bytes for the name sprite frames\n$"},
        {4, 66, "^hej\ncannot allocate 327680 bytes for the water heights B\n$"},
        // The first object file's temporary image comes after the texture bank and key paths.
        {13, 66, "^hej\ncannot allocate [0-9]+ bytes to read data/3dobjekt01.lwob\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        failAt = c.failAt;
        allocations = 0;
        EXPECT_EXIT(startUpWithOutputOnStderr(data, failingAllocate), testing::ExitedWithCode(c.status), c.output);
    }
}

// A notice that repeats what it is handed on standard error, after the line itself.
void echoNotice(void*, FailureKind kind, const char* line) {
    const char* names[] = {"memory", "file", "module", "sound"};
    std::fprintf(stderr, "notice %s: %s|\n", names[static_cast<int>(kind)], line);
}

TEST(StartUpDeathTest, EveryFailureLineReachesThePlatformsNoticeWithItsKind) {
    struct Case { const char* missing; int failAt; int status; const char* output; };
    const Case cases[] = {
        {"data/names", 0, 67, "^data/names: cannot be opened \\(No such file or directory\\)\n"
                              "notice file: data/names: cannot be opened \\(No such file or directory\\)\\|\n$"},
        {nullptr, 1, 22, "^cannot allocate the 128000-byte chunky buffer\n"
                         "notice memory: cannot allocate the 128000-byte chunky buffer\\|\n$"},
        {nullptr, 2, 66, "^cannot allocate 320000 bytes for the name sprite frames\n"
                         "notice memory: cannot allocate 320000 bytes for the name sprite frames\\|\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        DataFixture data;
        if (c.missing != nullptr) data.remove(c.missing);
        failAt = c.failAt;
        allocations = 0;
        EXPECT_EXIT(startUpWithOutputOnStderr(data, c.failAt != 0 ? failingAllocate : nullptr, {echoNotice, nullptr}),
                    testing::ExitedWithCode(c.status), c.output);
    }
}

}  // namespace
