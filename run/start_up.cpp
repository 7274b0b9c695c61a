// Start-up: allocates every block, reads every data file and runs the other subsystems' set-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/animations.h"
#include "assets/file_reader.h"
#include "assets/lightwave.h"
#include "assets/triangle_attributes.h"
#include "ground/rgb565.h"
#include "run/block_layout.h"
#include "run/demo.h"
#include "run/start_up.h"

namespace {

// Sizes of the files read at a fixed size; the rest fill their blocks exactly.
constexpr size_t alienBytes = 2 * textureSlotBytes;
constexpr int textureFiles = 22;
constexpr size_t coolBytes = 192000;
constexpr size_t logoBytes = 128000;
constexpr size_t blueBytes = 192000;
constexpr size_t blueOffset = 384000;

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

// Reads the 3ddata file of every object into its triangle attribute records, printing each
// file's size in bytes as it should be.
void readAllTriangleAttributes(Demo& demo) {
    Scene& scene = demo.scene;
    char path[] = "data/3ddata01";
    TriangleAttributeRecord* records = scene.triangleAttributes;
    for (int i = 0; i < objectCount; ++i) {
        const int32_t triangles = scene.objectCounts[i].triangleCount;
        std::printf("%zu\n", static_cast<size_t>(triangles) * sizeof(TriangleAttributeRecord));
        failOnProblem(demo, path, readTriangleAttributes(demo.platform.files, path, records, triangles));
        records += triangles;
        nextFileName(path);
    }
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
    convertTextureBank(assets.textureBank);
}

// Reading pass over the object files, then every point scaled to the scene's scale.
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
    scaleObjectPoints(scene.objectPoints, points);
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

// The object defaults and the morphing objects' keys.
void setUpObjects(Demo& demo) { setUpMorphs(demo.scene); }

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
    {"triangle attributes", readAllTriangleAttributes, objectFiles | attributeFiles},
    {"title pictures", loadTitlePictures, noParsedFile},
    {"animations", loadAnimations, objectFiles | animationFiles},
    {"shade table", buildShadeTable, noParsedFile},
    {"meshes", setUpMeshes, objectFiles},
    {"morphs", setUpObjects, objectFiles | animationFiles},
    {"texture data", setUpTextureData, objectFiles | attributeFiles},
};

void loadAssets(Demo& demo) {
    for (const StartUpStage& stage : startUpStages) stage.run(demo);
}
