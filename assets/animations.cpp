// The animation loader: the shape bank read, converted and walked into the shape table.
#include "assets/animations.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "assets/assets.h"

namespace {

// "data/3danim" holds six big-endian shape blocks in exactly its first bytes.
constexpr const char* mainAnimationFile = "data/3danim";
constexpr int64_t mainAnimationBytes = 26936;
constexpr int mainShapeBlocks = 6;
constexpr int numberedAnimationFiles = 10;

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

int32_t loadCount(const uint8_t* at) { return static_cast<int32_t>(loadWord(at)); }

// Largest point count among the morphing objects: the length of the bank's zero tail in points.
int64_t largestMorphPointCount(const Scene& scene) {
    int64_t largest = 0;
    if (scene.objectCounts == nullptr) return 0;
    for (int i = 0; i < morphObjectCount; ++i) {
        const int64_t count = scene.objectCounts[i].pointCount;
        if (count > largest) largest = count;
    }
    return largest;
}

Problem mainFileProblem(const char* text) { return inFile(mainAnimationFile, fileProblem("%s", text)); }

// Converts the six big-endian blocks at the start of the bank to native order and object scale,
// printing each count. Sets `end` to the offset just after the sixth block.
Problem convertMainBlocks(uint8_t* bank, int64_t& end) {
    ByteReader reader(ByteView{bank, static_cast<size_t>(mainAnimationBytes)});
    for (int block = 0; block < mainShapeBlocks; ++block) {
        const auto at = static_cast<int64_t>(reader.at);
        const auto count = static_cast<int32_t>(reader.big32());
        if (reader.overrun) return mainFileProblem("a point count lies beyond its first 26936 bytes");
        storeWord(bank + at, static_cast<uint32_t>(count));
        std::printf("%d\n", count);
        if (count < 0) return mainFileProblem("a shape block has a negative point count");
        if (count > (mainAnimationBytes - at - shapeCountBytes) / shapePointBytes) {
            return mainFileProblem("a shape block runs past its first 26936 bytes");
        }
        for (int64_t value = 0; value < count * 4; ++value) {
            uint8_t* into = bank + reader.at;
            const auto f = static_cast<float>(reader.bigFloat() * pointScale);
            std::memcpy(into, &f, sizeof f);
        }
    }
    end = static_cast<int64_t>(reader.at);
    return {};
}

// Walks the blocks of one file's bytes in the bank, [start, end), appending their offsets to the
// shape table (its first maxShapeBlocks entries). Returns false at the first block that does not
// lie wholly within the file: every file holds whole blocks of its own.
bool walkFileBlocks(Scene& scene, int64_t start, int64_t end) {
    int64_t at = start;
    while (at < end) {
        if (at + shapeCountBytes > end) return false;
        const int32_t count = loadCount(scene.animationBank + at);
        if (count < 0 || count > (end - at - shapeCountBytes) / shapePointBytes) return false;
        const int64_t block = at;
        at += shapeCountBytes + count * shapePointBytes;
        if (scene.shapeCount < maxShapeBlocks) {
            scene.shapeOffsets[scene.shapeCount++] = static_cast<size_t>(block);
            scene.shapeWalkEnd = static_cast<size_t>(at);
        }
    }
    return true;
}

// Reads numbered file `span` whole to `at` in the bank; it must still have its measured size.
Problem appendNumberedFile(const FileAccess& files, const FileSpan& span, uint8_t* at) {
    const int64_t measured = span.end;
    DataFile file;
    if (Problem problem = openDataFile(files, span.name, file)) return problem;
    Problem problem;
    if (file.size != measured) {
        problem = fileProblem("changed size while the animations were loading");
    } else if (file.size == 0) {
        problem = fileProblem("the file is empty");
    } else {
        problem = readDataFile(file, at, static_cast<size_t>(file.size));
    }
    closeDataFile(file);
    return problem;
}

}  // namespace

Problem loadAnimationBank(Scene& scene, BlockRegistry& blocks, const PlatformHooks& platform) {
    const FileAccess& files = platform.files;
    FileSpan spans[numberedAnimationFiles];

    // Measure the numbered files first: the bank is allocated once, at its final size.
    int64_t appended = 0;
    for (int k = 0; k < numberedAnimationFiles; ++k) {
        FileSpan& span = spans[k];
        numberedName(span.name, k + 1);
        int64_t size = 0;
        if (Problem problem = measureFile(files, span.name, size)) return inFile(span.name, problem);
        if (size > wholeFileLimit) return inFile(span.name, fileProblem("the file is larger than 64 MiB"));
        span.start = 0;
        span.end = size;  // the measured size until the file has been placed
        appended += size;
    }

    const int64_t loadedBytes = mainAnimationBytes + appended;
    const int64_t tailBytes = largestMorphPointCount(scene) * shapePointBytes;
    const auto bankBytes = static_cast<size_t>(loadedBytes + tailBytes);
    Problem problem;
    scene.animationBank = static_cast<uint8_t*>(allocateBlock(blocks, platform, blockAnimationBank, bankBytes, problem));
    if (problem) return problem;
    scene.animationBankBytes = bankBytes;

    problem = readFilePrefix(files, mainAnimationFile, scene.animationBank, mainAnimationBytes);
    if (problem) return inFile(mainAnimationFile, problem);

    // The numbered files follow the sixth block as they are: already native and at scale.
    int64_t at = 0;
    if (Problem converted = convertMainBlocks(scene.animationBank, at)) return converted;
    for (FileSpan& span : spans) {
        const int64_t measured = span.end;
        problem = appendNumberedFile(files, span, scene.animationBank + at);
        if (problem) return inFile(span.name, problem);
        span.start = at;
        span.end = at + measured;
        at += measured;
    }

    // The shape table: the six blocks of the first file, then each numbered file's blocks, which
    // must end exactly at its end. As every numbered file holds at least one block, shapes 0 to 11
    // are then always whole.
    scene.shapeCount = 0;
    scene.shapeWalkEnd = 0;
    walkFileBlocks(scene, 0, spans[0].start);
    for (const FileSpan& span : spans) {
        if (!walkFileBlocks(scene, span.start, span.end))
            return inFile(span.name, fileProblem("its shape blocks do not end at the end of the file"));
    }
    static_assert(mainShapeBlocks + numberedAnimationFiles >= reachableShapeCount,
                  "every shape a morph cycle uses lies in the files");
    return {};
}
