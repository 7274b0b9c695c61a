// State of the scene subsystem: object records, mesh arrays, key paths and the morph bank.
#pragma once

#include <cstddef>
#include <cstdint>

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
    FaceNode* faceNodes = nullptr;              // totalTriangles + 1; element 0 is a spare
    TriangleAttributeRecord* triangleAttributes = nullptr;  // totalTriangles
    MeshBuffers meshBuffers[objectCount] = {};

    bool startUpNormals = false;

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
void transformObjects(Scene& scene, float ticks);
void clearNormals(Scene& scene);
void accumulateFaceNormals(Scene& scene);
void normalizeNormals(Scene& scene);
void shadeVertices(Scene& scene);

// Morph animation.
const uint8_t* findShape(const Scene& scene, int shape);
void loadMorphKeys(Scene& scene, int shape);
void updateMorph(Scene& scene, float ticks, Random& random);
