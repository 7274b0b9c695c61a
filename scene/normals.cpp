// Vertex normals from the faces around each point, and the per-point 16.16 shades.
#include <cmath>

#include "scene/scene.h"
#include "ground/numeric.h"

namespace {

constexpr float faceNormalLength = 127.0f;
constexpr float vertexNormalLength = 31.0f;
// Shades keep level 31 with its fraction: 0 .. 32 * 65536 - 1.
constexpr int32_t maxShade = 32 * fixedOne - 1;

void clearObjectNormals(const MeshBuffers& mesh) {
    for (int p = 0; p < mesh.pointCount; ++p) mesh.vertexNormals[p] = {0.0f, 0.0f, 0.0f, 0.0f};
}

void accumulateObjectNormals(const Scene& scene, const MeshBuffers& mesh) {
    const Point4* points = scene.startUpNormals ? mesh.points : mesh.viewPoints;
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const int32_t* index = mesh.triangleIndices[t].index;
        const Point4& p0 = points[index[0]];
        const Point4& p1 = points[index[1]];
        const Point4& p2 = points[index[2]];
        const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        const float bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
        const float nx = ay * bz - az * by;
        const float ny = az * bx - ax * bz;
        const float nz = ax * by - ay * bx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A face without a direction (collinear corners, or overflowing coordinates) adds nothing.
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        const float fx = nx * faceNormalLength / length;
        const float fy = ny * faceNormalLength / length;
        const float fz = nz * faceNormalLength / length;
        for (int k = 0; k < 3; ++k) {
            Point4& n = mesh.vertexNormals[index[k]];
            n.x += fx;
            n.y += fy;
            n.z += fz;
        }
    }
}

void normalizeObjectNormals(const MeshBuffers& mesh) {
    for (int p = 0; p < mesh.pointCount; ++p) {
        Point4& n = mesh.vertexNormals[p];
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!(length > 0.0f) || !std::isfinite(length)) continue;   // no faces, or they cancel
        n.x = n.x * vertexNormalLength / length;
        n.y = n.y * vertexNormalLength / length;
        n.z = n.z * vertexNormalLength / length;
    }
}

}  // namespace

bool takesNormals(const Scene& scene, int object) {
    return scene.startUpNormals || isOn(scene.objectRecords[object].lit);
}

bool needsNormals(const Scene& scene, int object) {
    return takesNormals(scene, object) &&
           (isOn(scene.objectRecords[object].active) || !scene.normalsFollowViewPoints[object]);
}

namespace {

// One of the steps taken on its own over every object that takes normals: the normals it leaves
// are not known to follow the view points.
template <typename Step>
void stepEveryObject(Scene& scene, Step step) {
    for (int i = 0; i < objectCount; ++i) {
        if (!takesNormals(scene, i)) continue;
        step(scene.meshBuffers[i]);
        scene.normalsFollowViewPoints[i] = false;
    }
}

}  // namespace

void clearNormals(Scene& scene) { stepEveryObject(scene, clearObjectNormals); }

void accumulateFaceNormals(Scene& scene) {
    stepEveryObject(scene, [&scene](const MeshBuffers& mesh) { accumulateObjectNormals(scene, mesh); });
}

void normalizeNormals(Scene& scene) { stepEveryObject(scene, normalizeObjectNormals); }

void computeNormals(Scene& scene, int object) {
    if (!takesNormals(scene, object)) return;
    const MeshBuffers& mesh = scene.meshBuffers[object];
    clearObjectNormals(mesh);
    accumulateObjectNormals(scene, mesh);
    normalizeObjectNormals(mesh);
    scene.normalsFollowViewPoints[object] = !scene.startUpNormals;
}

void shadePoints(Scene& scene, int object, int32_t first, int32_t end) {
    const SceneObject& o = scene.objectRecords[object];
    // Lit objects face the moving light; unlit ones are lit from the eye, through row 2 of their
    // rotation, because their normals stay in object space.
    const bool lit = isOn(o.lit);
    const float lx = lit ? o.lightDirX : o.rotation[6];
    const float ly = lit ? o.lightDirY : o.rotation[7];
    const float lz = lit ? o.lightDirZ : o.rotation[8];
    const MeshBuffers& mesh = scene.meshBuffers[object];
    for (int32_t p = first; p < end; ++p) {
        const Point4& n = mesh.vertexNormals[p];
        float d = n.x * lx + n.y * ly + n.z * lz;
        if (!(d > 0.0f)) d = 0.0f;   // facing away, and NaN, give level 0
        const int32_t shade = truncToInt32(d * static_cast<float>(fixedOne));
        mesh.vertexShades[p] = shade > maxShade ? maxShade : shade;
    }
}

void shadeVertices(Scene& scene) {
    for (int i = 0; i < objectCount; ++i)
        if (isOn(scene.objectRecords[i].active)) shadePoints(scene, i, 0, scene.meshBuffers[i].pointCount);
}
