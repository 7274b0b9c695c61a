// State of the scene subsystem: object records, mesh arrays, key paths and the morph bank.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ground/blocks.h"
#include "ground/workers.h"
#include "scene/key_path.h"
#include "scene/mesh.h"
#include "scene/scene_object.h"

struct Random;

// Shapes 0..11 are all that the fixed morph cycles and the start-up fills can reach.
constexpr int reachableShapeCount = 12;
constexpr int maxShapeBlocks = 256;
// A shape block in the bank: an int32 point count, then that many points.
constexpr int64_t shapeCountBytes = 4;
constexpr int64_t shapePointBytes = sizeof(Point4);

// Each object wanders along three key paths (offsetX, offsetY, offsetZ); each morphing point
// moves along three (x, y, z).
constexpr int keyPathsPerObject = 3;
constexpr int keyPathsPerPoint = 3;

// The object counts' block has room for 50 objects.
constexpr size_t objectCountsBytes = 50 * sizeof(ObjectCounts);

struct Scene {
    SceneObject* objectRecords = nullptr;       // objectCount records

    ObjectCounts* objectCounts = nullptr;       // objectCount entries (room for 50)
    int32_t totalPoints = 0;
    int32_t totalTriangles = 0;

    Point4* objectPoints = nullptr;             // totalPoints
    Point4* viewPoints = nullptr;               // totalPoints
    Point4* vertexNormals = nullptr;            // totalPoints
    int32_t* vertexShades = nullptr;            // totalPoints, 16.16
    ObjectTriangle* objectTriangles = nullptr;  // totalTriangles
    MeshTriangle* triangles = nullptr;          // totalTriangles
    TriangleIndices* triangleIndices = nullptr; // totalTriangles
    TriangleAttributeRecord* triangleAttributes = nullptr;  // totalTriangles
    MeshBuffers meshBuffers[objectCount] = {};

    bool startUpNormals = false;
    // Whether an object's vertexNormals are what the normal pass makes of its viewPoints as they
    // stand: set when the pass works on them, cleared when the transform moves the points (for a
    // lit object after the pass: its depth flip) or the normals are made any other way. A lit
    // object that is not active has its normals made every frame from view points that have not
    // moved; where this is set, making them again would write the same values, so the pass
    // leaves them.
    bool normalsFollowViewPoints[objectCount] = {};

    KeyPath* objectPaths = nullptr;             // objectCount x 3 (offsetX, offsetY, offsetZ)
    KeyPath sharedPaths[4] = {keyPathA, keyPathB, keyPathA, keyPathC};

    KeyPath* morphKeys = nullptr;               // totalPoints x 3 (x, y, z)
    uint8_t* animationBank = nullptr;           // native-order shape blocks, then a zero tail
    size_t animationBankBytes = 0;              // the whole block, zero tail included
    size_t shapeOffsets[maxShapeBlocks] = {};   // byte offset of each whole block in the bank
    int shapeCount = 0;
    size_t shapeWalkEnd = 0;                    // where the block walk stopped (first byte past whole blocks)
};

// Start-up set-up of the mesh arrays and the records.
void setUpMeshBuffers(Scene& scene);
void resetObjects(Scene& scene);
void applyTriangleAttributes(Scene& scene);

// Transform, normals and shading; ticks is the frame's length in ticks.
float wrapDegrees(float angle);
// Steps the active objects' angles and turns their points into view points, with the lit objects'
// normals on the way, then shades the active objects' points (as shadeVertices). With every
// worker of the pool, each takes a share of the points (as visitShare deals them) and of the lit
// objects' normals; the results are the same.
void transformObjects(Scene& scene, float ticks, const WorkerPool& workers = WorkerPool{});
void clearNormals(Scene& scene);
void accumulateFaceNormals(Scene& scene);
void normalizeNormals(Scene& scene);
// Whether the normal steps work on the object: the lit ones (active or not), and every object
// while the start-up pass runs.
bool takesNormals(const Scene& scene, int object);
// The three normal steps for one object, when it takes normals.
void computeNormals(Scene& scene, int object);
// Whether the frame's normal pass has to work on the object: it takes normals and is active (its
// view points are new) or its normals do not already follow its view points.
bool needsNormals(const Scene& scene, int object);
void shadeVertices(Scene& scene);
// Shades points first..end-1 of an active object.
void shadePoints(Scene& scene, int object, int32_t first, int32_t end);

// Calls visit(object, first, end) with the part of each active object's items (points or faces,
// counted by countOf(mesh)) that falls in shares firstShare..endShare-1 of parts: of all the
// active objects' items in object order, share s of n takes those numbered total * s / n up to
// total * (s + 1) / n - 1. The steps that share out points deal them alike, so a share finds the
// points it reads in the next step where it left them.
template <typename CountOf, typename Visit>
void visitShare(const Scene& scene, int32_t firstShare, int32_t endShare, int32_t parts, CountOf countOf,
                Visit visit) {
    int64_t total = 0;
    for (int i = 0; i < objectCount; ++i)
        if (isOn(scene.objectRecords[i].active)) total += countOf(scene.meshBuffers[i]);
    const int64_t shareFirst = total * firstShare / parts, shareEnd = total * endShare / parts;
    int64_t base = 0;
    for (int i = 0; i < objectCount && base < shareEnd; ++i) {
        if (!isOn(scene.objectRecords[i].active)) continue;
        const int64_t count = countOf(scene.meshBuffers[i]);
        const int64_t first = std::max<int64_t>(shareFirst - base, 0), end = std::min(shareEnd - base, count);
        if (first < end) visit(i, static_cast<int32_t>(first), static_cast<int32_t>(end));
        base += count;
    }
}

// Objects 0..3 are the morphing ones.
constexpr int morphObjectCount = 4;

// Morph animation.
const uint8_t* findShape(const Scene& scene, int shape);
void loadMorphKeys(Scene& scene, int shape);
void updateMorph(Scene& scene, float ticks, Random& random);
// Start-up's morph set-up: the object defaults (resetObjects), then the keys of each morphing
// object loaded with it selected alone (each its own shapes and key times; object 2 quick and
// without random gaps), then all of them selected.
void setUpMorphs(Scene& scene);

// Allocates one of the scene's blocks into its field, sized for totalPoints and totalTriangles;
// the key paths start as A, B, A.
Problem takeSceneBlock(Scene& scene, BlockSource source, BlockId id);
