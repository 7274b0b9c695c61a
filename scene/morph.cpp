// Morph animation: the shape bank, the per-coordinate key windows and the per-frame morph step.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "assets/file_reader.h"
#include "shell/demo.h"
#include "shell/numeric.h"

namespace {

// "data/3danim" holds six big-endian shape blocks in exactly its first bytes.
constexpr const char* mainAnimationFile = "data/3danim";
constexpr int64_t mainAnimationBytes = 26936;
constexpr int mainShapeBlocks = 6;
constexpr int numberedAnimationFiles = 10;
// Animation points are stored at a fortieth of the object scale.
constexpr double animationScale = 40.0;

// A shape block: an int32 point count, then that many points of four floats.
constexpr int64_t countBytes = 4;
constexpr int64_t pointBytes = sizeof(Point4);

// Only objects 0 to 3 morph; the bank's zero tail covers the largest of them.
constexpr int morphObjects = 4;

// Where the bytes of one numbered file were placed in the bank, to name it in a failure.
struct FileSpan {
    char name[24];
    int64_t start;
    int64_t end;
};

void numberedName(char (&name)[24], int number) {
    std::snprintf(name, sizeof name, "%s%02d", mainAnimationFile, number);
}

uint32_t loadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void storeWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, sizeof word); }

uint32_t bigEndianWord(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[3]);
}

int32_t loadCount(const uint8_t* at) { return static_cast<int32_t>(loadWord(at)); }

// Largest point count among the morphing objects: the length of the bank's zero tail in points.
int64_t largestMorphPointCount(const Demo& demo) {
    int64_t largest = 0;
    if (demo.scene.objectCounts == nullptr) return 0;
    for (int i = 0; i < morphObjects; ++i) {
        const int64_t count = demo.scene.objectCounts[i].pointCount;
        if (count > largest) largest = count;
    }
    return largest;
}

// Converts the six big-endian blocks at the start of the bank to native order and object scale,
// printing each count. Returns the offset just after the sixth block.
int64_t convertMainBlocks(Demo& demo) {
    uint8_t* bank = demo.scene.animationBank;
    int64_t at = 0;
    for (int block = 0; block < mainShapeBlocks; ++block) {
        if (at + countBytes > mainAnimationBytes) {
            failFile(demo, mainAnimationFile, "a point count lies beyond its first 26936 bytes");
        }
        const auto count = static_cast<int32_t>(bigEndianWord(bank + at));
        storeWord(bank + at, static_cast<uint32_t>(count));
        std::printf("%d\n", count);
        if (count < 0) failFile(demo, mainAnimationFile, "a shape block has a negative point count");
        if (count > (mainAnimationBytes - at - countBytes) / pointBytes) {
            failFile(demo, mainAnimationFile, "a shape block runs past its first 26936 bytes");
        }
        at += countBytes;
        for (int64_t value = 0; value < count * 4; ++value, at += 4) {
            float f;
            const uint32_t word = bigEndianWord(bank + at);
            std::memcpy(&f, &word, sizeof f);
            f = static_cast<float>(f * animationScale);
            std::memcpy(bank + at, &f, sizeof f);
        }
    }
    return at;
}

// Walks the blocks of one file's bytes in the bank, [start, end), appending their offsets to the
// shape table (its first maxShapeBlocks entries). Returns false at the first block that does not
// lie wholly within the file: every file holds whole blocks of its own.
bool walkFileBlocks(Scene& scene, int64_t start, int64_t end) {
    int64_t at = start;
    while (at < end) {
        if (at + countBytes > end) return false;
        const int32_t count = loadCount(scene.animationBank + at);
        if (count < 0 || count > (end - at - countBytes) / pointBytes) return false;
        const int64_t block = at;
        at += countBytes + count * pointBytes;
        if (scene.shapeCount < maxShapeBlocks) {
            scene.shapeOffsets[scene.shapeCount++] = static_cast<size_t>(block);
            scene.shapeWalkEnd = static_cast<size_t>(at);
        }
    }
    return true;
}

// Point j of a shape block; a point that would lie past the end of the bank reads as zeros.
Point4 shapePoint(const Scene& scene, const uint8_t* block, int64_t j) {
    Point4 point{};
    const int64_t at = (block - scene.animationBank) + countBytes + j * pointBytes;
    if (at + pointBytes <= static_cast<int64_t>(scene.animationBankBytes)) {
        std::memcpy(&point, scene.animationBank + at, sizeof point);
    }
    return point;
}

float coordinate(const Point4& point, int c) { return c == 0 ? point.x : c == 1 ? point.y : point.z; }

void setCoordinate(Point4& point, int c, float value) {
    if (c == 0) point.x = value;
    else if (c == 1) point.y = value;
    else point.z = value;
}

}  // namespace

void loadAnimations(Demo& demo) {
    const FileAccess& files = demo.platform.files;
    FileSpan spans[numberedAnimationFiles];

    // Measure the numbered files first: the bank is allocated once, at its final size.
    int64_t appended = 0;
    for (int k = 0; k < numberedAnimationFiles; ++k) {
        FileSpan& span = spans[k];
        numberedName(span.name, k + 1);
        int64_t size = 0;
        failOnProblem(demo, span.name, measureFile(files, span.name, size));
        if (size > wholeFileLimit) failFile(demo, span.name, "the file is larger than 64 MiB");
        span.start = 0;
        span.end = size;  // the measured size until the file has been placed
        appended += size;
    }

    const int64_t loadedBytes = mainAnimationBytes + appended;
    const int64_t tailBytes = largestMorphPointCount(demo) * pointBytes;
    const auto bankBytes = static_cast<size_t>(loadedBytes + tailBytes);
    demo.scene.animationBank = static_cast<uint8_t*>(allocateBlock(demo, blockAnimationBank, bankBytes));
    demo.scene.animationBankBytes = bankBytes;

    readFixedFile(demo, mainAnimationFile, demo.scene.animationBank, mainAnimationBytes);

    // The numbered files follow the sixth block as they are: already native and at scale.
    int64_t at = convertMainBlocks(demo);
    for (FileSpan& span : spans) {
        const int64_t measured = span.end;
        DataFile file;
        failOnProblem(demo, span.name, openDataFile(files, span.name, file));
        Problem problem;
        if (file.size != measured) {
            problem = fileProblem("changed size while the animations were loading");
        } else if (file.size == 0) {
            problem = fileProblem("the file is empty");
        } else {
            problem = readDataFile(file, demo.scene.animationBank + at, static_cast<size_t>(file.size));
        }
        closeDataFile(file);
        failOnProblem(demo, span.name, problem);
        span.start = at;
        span.end = at + measured;
        at += measured;
    }

    // The shape table: the six blocks of the first file, then each numbered file's blocks, which
    // must end exactly at its end. As every numbered file holds at least one block, shapes 0 to 11
    // are then always whole.
    Scene& scene = demo.scene;
    scene.shapeCount = 0;
    scene.shapeWalkEnd = 0;
    walkFileBlocks(scene, 0, spans[0].start);
    for (const FileSpan& span : spans) {
        if (!walkFileBlocks(scene, span.start, span.end))
            failFile(demo, span.name, "its shape blocks do not end at the end of the file");
    }
    static_assert(mainShapeBlocks + numberedAnimationFiles >= reachableShapeCount,
                  "every shape a morph cycle uses lies in the files");
}

const uint8_t* findShape(const Scene& scene, int shape) {
    if (scene.shapeCount == 0) return scene.animationBank + scene.shapeWalkEnd;
    if (shape <= 0) return scene.animationBank + scene.shapeOffsets[0];
    if (shape < scene.shapeCount) return scene.animationBank + scene.shapeOffsets[shape];
    // Past the last whole block: where the walk stopped, which reads as empty in the zero tail.
    return scene.animationBank + scene.shapeWalkEnd;
}

void loadMorphKeys(Scene& scene, int shape) {
    const uint8_t* from = findShape(scene, shape);
    const uint8_t* to = findShape(scene, shape + 1);
    int64_t base = 0;
    for (int i = 0; i < objectCount; ++i) {
        const int32_t points = scene.objectCounts[i].pointCount;
        if (isOn(scene.objectRecords[i].morphSelect)) {
            // Windows (from, to, from, to): the first frames move towards shape + 1.
            for (int32_t j = 0; j < points; ++j) {
                const Point4 a = shapePoint(scene, from, j);
                const Point4 b = shapePoint(scene, to, j);
                for (int c = 0; c < 3; ++c) {
                    KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                    keys.key[0] = coordinate(a, c);
                    keys.key[1] = coordinate(b, c);
                    keys.key[2] = coordinate(a, c);
                    keys.key[3] = coordinate(b, c);
                }
            }
        }
        base += points;
    }
}

void updateMorph(Scene& scene, float ticks, Random& random) {
    int64_t base = 0;
    for (int i = 0; i < objectCount; ++i) {
        const int32_t points = scene.objectCounts[i].pointCount;
        SceneObject& o = scene.objectRecords[i];
        if (!isOn(o.morphing)) {
            base += points;
            continue;
        }
        for (int32_t j = 0; j < points; ++j) {
            Point4& point = scene.objectPoints[base + j];
            for (int c = 0; c < 3; ++c) {
                const KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                setCoordinate(point, c, hermiteStep(keys.key[0], keys.key[1], keys.key[2], keys.key[3],
                                                    o.morphKeyTime0, o.morphKeyTime1, o.morphKeyTime2,
                                                    o.morphKeyTime3, o.morphClock));
            }
        }
        o.morphClock += ticks;
        if (o.morphClock >= o.morphKeyTime1) {
            // One slide per frame, however far the clock ran: the next shape of the cycle enters.
            o.morphKeyTime0 = o.morphKeyTime1;
            o.morphKeyTime1 = o.morphKeyTime2;
            o.morphKeyTime2 = o.morphKeyTime3;
            const int32_t gapRange = truncToInt32(o.morphGapRange);
            const int gap = gapRange != 0 ? random.rand() % gapRange : 0;
            o.morphKeyTime3 = o.morphKeyTime2 + static_cast<float>(truncToInt32(static_cast<float>(gap) + o.morphGapBase));

            const uint8_t* shape = findShape(scene, truncToInt32(o.morphShape));
            for (int32_t j = 0; j < points; ++j) {
                const Point4 target = shapePoint(scene, shape, j);
                for (int c = 0; c < 3; ++c) {
                    KeyPath& keys = scene.morphKeys[(base + j) * 3 + c];
                    keys.key[0] = keys.key[1];
                    keys.key[1] = keys.key[2];
                    keys.key[2] = keys.key[3];
                    keys.key[3] = coordinate(target, c);
                }
            }
            if (o.morphShape == o.morphShapeLast) o.morphShape = o.morphShapeFirst;
            else o.morphShape = o.morphShape + 1.0f;
        }
        base += points;
    }
}
