// Start-up: allocates every block, reads every data file and runs the other subsystems' set-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/animations.h"
#include "assets/file_reader.h"
#include "assets/lightwave.h"
#include "ground/rgb565.h"
#include "run/block_layout.h"
#include "run/demo.h"
#include "run/start_up.h"

namespace {

// Sizes of the files read at a fixed size; the rest fill their blocks exactly.
constexpr size_t alienBytes = 2 * textureSlotBytes;
constexpr int textureFiles = 22;
constexpr int loadedTextureSlots = 24;  // slots 0..23; slot 24 is never filled
constexpr size_t coolBytes = 192000;
constexpr size_t logoBytes = 128000;
constexpr size_t blueBytes = 192000;
constexpr size_t blueOffset = 384000;

// The texture data of a triangle whose 3ddata file is not exactly the right size: corners at
// texels (2, 2), (200, 200), (0, 200), (2, 2) of the third texture slot; bytes 20..63 zero. The
// whole record is written, so that the stage's result never depends on what the block held before.
constexpr TriangleAttributeRecord defaultAttributeRecord = {{0x01, 0x00, 0x01, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00,
                                                            0x00, 0x64, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04}};

// A texture offset must leave a whole texture inside the bank.
constexpr int64_t textureBankBytes = int64_t{textureSlots} * textureSlotBytes;

// Lays out the blocks up to and including `last`; a failed allocation is "memory error".
void layOutUpTo(Demo& demo, BlockId last) { failOnProblem(demo, nullptr, layOutBlocks(demo, last)); }

// Adds an object's count to a running total; more than a 32-bit count is "memory error".
void addToTotal(Demo& demo, int32_t& total, int32_t count, const char* what) {
    const int64_t sum = static_cast<int64_t>(total) + count;
    if (sum > INT32_MAX) {
        char problem[120];
        std::snprintf(problem, sizeof problem, "the object files hold too many %s in all", what);
        failMemory(demo, problem);
    }
    total = static_cast<int32_t>(sum);
}

void releaseFileImage(Demo& demo) {
    releaseMemory(demo.platform, demo.assets.fileImage);
    demo.assets.fileImage = nullptr;
}

// Runs one of the loader's passes over the 29 object files, numbered "01" to "29".
template <typename Pass>
void forEachObjectFile(Demo& demo, Pass pass) {
    char path[] = "data/3dobjekt01.lwob";
    for (int i = 0; i < objectCount; ++i) {
        // Held in the loader's state, so that the exit routine finds it should parsing fail.
        FileImage image;
        const Problem problem = readWholeFile(demo.platform, path, image);
        demo.assets.fileImage = image.bytes;
        if (problem) releaseFileImage(demo);
        failOnProblem(demo, path, problem);
        pass(i, path, image.view());
        releaseFileImage(demo);
        nextFileName(path);
    }
}

// Reads the 3ddata file of every object into its triangle attribute records, or fills the
// default record when the file's size is not exact; checks every texture offset.
void readTriangleAttributes(Demo& demo) {
    Scene& scene = demo.scene;
    char path[] = "data/3ddata01";
    TriangleAttributeRecord* records = scene.triangleAttributes;
    for (int i = 0; i < objectCount; ++i) {
        int32_t triangles = scene.objectCounts[i].triangleCount;
        size_t bytes = static_cast<size_t>(triangles) * sizeof(TriangleAttributeRecord);
        std::printf("%zu\n", bytes);
        DataFile file;
        failOnProblem(demo, path, openDataFile(demo.platform.files, path, file));
        Problem problem;
        if (static_cast<uint64_t>(file.size) == bytes) {
            problem = readDataFile(file, records, bytes);
        } else {
            for (int32_t t = 0; t < triangles; ++t) records[t] = defaultAttributeRecord;
        }
        closeDataFile(file);
        failOnProblem(demo, path, problem);

        for (int32_t t = 0; t < triangles; ++t) {
            const int32_t offset = attributesOf(records[t]).textureOffset;
            if (offset < 0 || offset % 2 != 0 || offset > textureBankBytes - textureSlotBytes) {
                char problem[160];
                std::snprintf(problem, sizeof problem,
                              "triangle %d: texture offset %d does not start a whole texture inside the bank", t,
                              offset);
                failFile(demo, path, problem);
            }
        }
        records += triangles;
        nextFileName(path);
    }
}

// The morph set-up of one object: selects it alone and loads its keys from shapes k and k + 1.
void fillMorphKeys(Demo& demo, int object, int shape, const float keyTimes[4], int lastShape) {
    SceneObject* records = demo.scene.objectRecords;
    for (int i = 0; i < 4; ++i) records[i].morphSelect = i == object ? 1.0f : 0.0f;
    SceneObject& r = records[object];
    r.morphKeyTime0 = keyTimes[0];
    r.morphKeyTime1 = keyTimes[1];
    r.morphKeyTime2 = keyTimes[2];
    r.morphKeyTime3 = keyTimes[3];
    r.morphClock = 0.0f;
    r.morphShape = static_cast<float>(shape);
    r.morphShapeLast = static_cast<float>(lastShape);
    r.morphShapeFirst = static_cast<float>(shape);
    loadMorphKeys(demo.scene, shape);
}

// The chunky buffer comes first; it is never released.
void allocateChunkyBuffer(Demo& demo) {
    void* chunky = allocateMemory(demo.platform, chunkyBufferBytes);
    if (chunky == nullptr) {
        reportFailure(demo.platform.failures, FailureKind::memory, "cannot allocate the %zu-byte chunky buffer",
                      chunkyBufferBytes);
        exitDemo(demo, "Unable to alloc chunkybuffer memory", exitChunkyBuffer);
    }
    std::memset(chunky, 0, chunkyBufferBytes);
    attachChunkyBuffer(demo, static_cast<uint16_t*>(chunky));
}

// The name sprite's five frames; "hej" right after the first.
void loadNameSprites(Demo& demo) {
    layOutUpTo(demo, blockNameSprites);
    uint8_t* frames = demo.assets.nameSprites;
    readFixedFile(demo, "data/names", frames, nameSpriteFrameBytes);
    std::printf("hej\n");
    const char* laterFrames[] = {"data/names2", "data/names3", "data/names4", "data/names5"};
    for (int f = 1; f < nameSpriteFrames; ++f) {
        readFixedFile(demo, laterFrames[f - 1], frames + f * nameSpriteFrameBytes, nameSpriteFrameBytes);
    }
}

// Water fields, the end picture's block, the files no effect reads, the digit font.
void loadSmallBlocks(Demo& demo) {
    Assets& assets = demo.assets;
    layOutUpTo(demo, blockDigitFont);
    const char* unusedFiles[] = {"data/bump2.ch", "data/sine.ch", "data/sine2.ch", "data/bumppic.ch"};
    for (int u = 0; u < 4; ++u) readFixedFile(demo, unusedFiles[u], assets.unusedBlocks[u], unusedBlockBytes[u]);
    readFixedFile(demo, "data/f", assets.digitFont, digitFontBytes);
}

// The texture bank and the objects' key paths.
void allocateTextureBank(Demo& demo) { layOutUpTo(demo, blockObjectPaths); }

// Counting pass over the object files: the totals size the scene's arrays.
void countObjects(Demo& demo) {
    Assets& assets = demo.assets;
    Scene& scene = demo.scene;
    scene.totalPoints = 0;
    scene.totalTriangles = 0;
    forEachObjectFile(demo, [&](int i, const char* path, ByteView image) {
        ObjectCounts& counts = assets.countedObjects[i];
        failOnProblem(demo, path, countObjectFile(image, counts));
        addToTotal(demo, scene.totalPoints, counts.pointCount, "points");
        addToTotal(demo, scene.totalTriangles, counts.triangleCount, "triangles");
    });
    std::printf("%d\n", scene.totalPoints);
    std::printf("%d\n", scene.totalTriangles);
}

// The blocks sized by the object counts, and the pictures' blocks.
void allocateSceneBlocks(Demo& demo) { layOutUpTo(demo, blockDrawOrder); }

// The end picture, and a picture no effect shows.
void loadPictures(Demo& demo) {
    Assets& assets = demo.assets;
    readFixedFile(demo, "data/endscroll", assets.endPicture, endPictureBytes);
    nativeFromBig16(assets.endPicture, endPictureBytes / 2);

    layOutUpTo(demo, blockNightOwl);
    readFixedFile(demo, "data/nightowl3", assets.unusedBlocks[4], unusedBlockBytes[4]);
}

// "data/alien16" into slots 0 and 1, "data/textureNN" into slot NN + 1; then native order and
// 15-bit colours: bit 15 cleared so every texel indexes the shade table.
void loadTextures(Demo& demo) {
    Assets& assets = demo.assets;
    readFixedFile(demo, "data/alien16", assets.textureBank, alienBytes);
    char texturePath[] = "data/texture01";
    for (int n = 1; n <= textureFiles; ++n) {
        std::printf("%d\n", n);
        readFixedFile(demo, texturePath, assets.textureBank + (n + 1) * textureSlotTexels, textureSlotBytes);
        nextFileName(texturePath);
    }

    nativeFromBig16(assets.textureBank, size_t{loadedTextureSlots} * textureSlotTexels);
    for (size_t t = 0; t < size_t{textureSlots} * textureSlotTexels; ++t) assets.textureBank[t] &= colour15Mask;
}

// Reading pass over the object files, then every point's four values scaled by 40.
void readObjects(Demo& demo) {
    Assets& assets = demo.assets;
    Scene& scene = demo.scene;
    const int64_t points = demo.scene.totalPoints;
    assets.pointsRead = 0;
    assets.trianglesRead = 0;
    forEachObjectFile(demo, [&](int i, const char* path, ByteView image) {
        const ObjectCounts counted = assets.countedObjects[i];
        failOnProblem(demo, path,
                      readObjectFile(image, counted, scene.objectPoints + assets.pointsRead,
                                     scene.objectTriangles + assets.trianglesRead));
        scene.objectCounts[i] = counted;
        assets.pointsRead += counted.pointCount;
        assets.trianglesRead += counted.triangleCount;
    });
    for (int64_t p = 0; p < points; ++p) {
        Point4& point = scene.objectPoints[p];
        point.x = static_cast<float>(point.x * 40.0);
        point.y = static_cast<float>(point.y * 40.0);
        point.z = static_cast<float>(point.z * 40.0);
        point.w = static_cast<float>(point.w * 40.0);
    }
}

// Title pictures, converted as one block, and the fade picture's 32-bit pixels.
void loadTitlePictures(Demo& demo) {
    Assets& assets = demo.assets;
    // Title pictures, converted as one block.
    readFixedFile(demo, "data/cool", assets.titlePictures, coolBytes);
    readFixedFile(demo, "data/zellogo", assets.logoPicture, logoBytes);
    readFixedFile(demo, "data/blue", assets.titlePictures + blueOffset / 2, blueBytes);
    nativeFromBig16(assets.titlePictures, titlePicturesBytes / 2);

    // The fade picture's 32-bit pixels.
    readFixedFile(demo, "data/zellogo2", assets.fadePicture, fadePictureBytes);
    nativeFromBig32(assets.fadePicture, fadePictureBytes / 4);
}

// The shade table.
void buildShadeTable(Demo& demo) {
    std::printf("Please wait, calculating gouraud tabell\n");
    buildGouraudTable(demo.render);
}

// Per-object views and the triangles' corners, and object-space normals of every object.
void setUpMeshes(Demo& demo) {
    Scene& scene = demo.scene;
    setUpMeshBuffers(scene);
    scene.startUpNormals = true;
    clearNormals(scene);
    accumulateFaceNormals(scene);
    normalizeNormals(scene);
    scene.startUpNormals = false;
}

// The object defaults, then the morph keys of objects 0..3, each filled alone, then all four
// selected.
void setUpMorphs(Demo& demo) {
    Scene& scene = demo.scene;
    resetObjects(scene);
    const float keyTimes[4] = {0.0f, 50.0f, 100.0f, 150.0f};
    const float quickKeyTimes[4] = {0.0f, 20.0f, 40.0f, 60.0f};
    fillMorphKeys(demo, 0, 0, keyTimes, 2);
    fillMorphKeys(demo, 1, 3, keyTimes, 5);
    scene.objectRecords[2].morphGapBase = 20.0f;
    scene.objectRecords[2].morphGapRange = 0.0f;
    fillMorphKeys(demo, 2, 10, quickKeyTimes, 11);
    fillMorphKeys(demo, 3, 6, keyTimes, 9);
    for (int i = 0; i < 4; ++i) scene.objectRecords[i].morphSelect = 1.0f;
}

// Texture data into the triangles.
void setUpTextureData(Demo& demo) { applyTriangleAttributes(demo.scene); }

}  // namespace

void failOnProblem(Demo& demo, const char* path, const Problem& problem) {
    if (problem.kind == Problem::memory) failMemory(demo, problem.text);
    if (problem.kind == Problem::file) failFile(demo, problem.path[0] != '\0' ? problem.path : path, problem.text);
}

void readFixedFile(Demo& demo, const char* path, void* into, size_t bytes) {
    failOnProblem(demo, path, readFilePrefix(demo.platform.files, path, into, bytes));
}

void loadAnimations(Demo& demo) {
    failOnProblem(demo, nullptr, loadAnimationBank(demo.scene, demo.blocks, demo.platform));
}

// The stages in the order of their allocations, files and printed lines.
const StartUpStage startUpStages[startUpStageCount] = {
    {"chunky buffer", allocateChunkyBuffer, noParsedFile},
    {"name sprites", loadNameSprites, noParsedFile},
    {"small blocks", loadSmallBlocks, noParsedFile},
    {"texture bank", allocateTextureBank, noParsedFile},
    {"object counts", countObjects, objectFiles},
    {"scene blocks", allocateSceneBlocks, objectFiles},
    {"pictures", loadPictures, noParsedFile},
    {"textures", loadTextures, noParsedFile},
    {"objects", readObjects, objectFiles},
    {"triangle attributes", readTriangleAttributes, objectFiles | attributeFiles},
    {"title pictures", loadTitlePictures, noParsedFile},
    {"animations", loadAnimations, objectFiles | animationFiles},
    {"shade table", buildShadeTable, noParsedFile},
    {"meshes", setUpMeshes, objectFiles},
    {"morphs", setUpMorphs, objectFiles | animationFiles},
    {"texture data", setUpTextureData, objectFiles | attributeFiles},
};

void loadAssets(Demo& demo) {
    for (const StartUpStage& stage : startUpStages) stage.run(demo);
}
