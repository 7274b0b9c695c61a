// The scene's blocks, sized for its totals of points and triangles.
#include "scene/scene.h"

namespace {

// Key paths start as A, B, A for each owner.
void fillKeyPaths(KeyPath* paths, int64_t owners) {
    for (int64_t i = 0; i < owners; ++i) {
        paths[3 * i] = keyPathA;
        paths[3 * i + 1] = keyPathB;
        paths[3 * i + 2] = keyPathA;
    }
}

}  // namespace

Problem takeSceneBlock(Scene& scene, BlockSource source, BlockId id) {
    const int64_t points = scene.totalPoints;
    const int64_t triangles = scene.totalTriangles;
    Problem problem;
    // The key paths start as A, B, A in a block allocated now; a held block keeps what it holds.
    const bool held = source.blocks.handle[id] != nullptr;
    switch (id) {
    case blockObjectPaths:
        problem = takeBlockArray(source, id, int64_t{objectCount} * keyPathsPerObject, scene.objectPaths);
        if (!problem && !held) fillKeyPaths(scene.objectPaths, objectCount);
        return problem;
    case blockMorphKeys:
        problem = takeBlockArray(source, id, points * keyPathsPerPoint, scene.morphKeys);
        if (!problem && !held) fillKeyPaths(scene.morphKeys, points);
        return problem;
    case blockObjectCounts: return takeBlock(source, id, objectCountsBytes, scene.objectCounts);
    case blockTriangleAttributes: return takeBlockArray(source, id, triangles, scene.triangleAttributes);
    case blockObjectRecords: return takeBlockArray(source, id, objectCount, scene.objectRecords);
    case blockViewPoints: return takeBlockArray(source, id, points, scene.viewPoints);
    case blockVertexNormals: return takeBlockArray(source, id, points, scene.vertexNormals);
    case blockVertexShades: return takeBlockArray(source, id, points, scene.vertexShades);
    case blockTriangles: return takeBlockArray(source, id, triangles, scene.triangles);
    case blockTriangleIndices: return takeBlockArray(source, id, triangles, scene.triangleIndices);
    case blockObjectPoints: return takeBlockArray(source, id, points, scene.objectPoints);
    case blockObjectTriangles: return takeBlockArray(source, id, triangles, scene.objectTriangles);
    default: return notLaidOut(source, id);
    }
}
