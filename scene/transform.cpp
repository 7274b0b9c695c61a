// The object transform: angles, rotation matrices, light direction and camera-space points.
#include "scene/scene.h"
#include "scene/trig.h"

namespace {

// 3.14 / 180, the demo's own degree: a full turn is 6.28 radians.
constexpr double degreeToRadian = 0.017444444444444446;
constexpr float cameraDistance = 330.0f;

// g := wrap(g + speed * ticks), and its radian copy.
void stepAngle(float& angle, float speed, float& radians, float ticks) {
    angle = wrapDegrees(angle + speed * ticks);
    radians = static_cast<float>(angle * degreeToRadian);
}

struct Trig {
    float cA, sA, cB, sB, cC, sC;
};

Trig trigOf(float a, float b, float c) {
    return {cosineOf(a), sineOf(a), cosineOf(b), sineOf(b), cosineOf(c), sineOf(c)};
}

// Rotation by A about z, then B about y, then C about x, row-major.
void buildMatrix(float* m, float a, float b, float c) {
    const Trig t = trigOf(a, b, c);
    m[0] = t.cB * t.cA;
    m[1] = -t.cB * t.sA;
    m[2] = -t.sB;
    m[3] = t.sA * t.cC - t.cA * t.sB * t.sC;
    m[4] = t.cA * t.cC + t.sA * t.sB * t.sC;
    m[5] = -t.cB * t.sC;
    m[6] = t.cA * t.sB * t.cC + t.sA * t.sC;
    m[7] = t.cA * t.sC - t.sA * t.sB * t.cC;
    m[8] = t.cB * t.cC;
}

struct Vec3 {
    float x, y, z;
};

Vec3 rotate(const float* m, Vec3 p) {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z,
            m[3] * p.x + m[4] * p.y + m[5] * p.z,
            m[6] * p.x + m[7] * p.y + m[8] * p.z};
}

void stepAngles(SceneObject& o, float ticks) {
    stepAngle(o.angleZ, o.spinZ, o.angleZRad, ticks);
    stepAngle(o.angleY, o.spinY, o.angleYRad, ticks);
    stepAngle(o.angleX, o.spinX, o.angleXRad, ticks);
    if (isOn(o.orbit)) {
        stepAngle(o.orbitAngleZ, o.orbitSpinZ, o.orbitAngleZRad, ticks);
        stepAngle(o.orbitAngleY, o.orbitSpinY, o.orbitAngleYRad, ticks);
        stepAngle(o.orbitAngleX, o.orbitSpinX, o.orbitAngleXRad, ticks);
    }
    if (isOn(o.lit)) {
        stepAngle(o.lightAngleZ, o.lightSpinZ, o.lightAngleZRad, ticks);
        stepAngle(o.lightAngleY, o.lightSpinY, o.lightAngleYRad, ticks);
        stepAngle(o.lightAngleX, o.lightSpinX, o.lightAngleXRad, ticks);
    }
}

void buildMatrices(SceneObject& o) {
    buildMatrix(o.rotation, o.angleZRad, o.angleYRad, o.angleXRad);
    if (isOn(o.orbit)) buildMatrix(o.orbitRotation, o.orbitAngleZRad, o.orbitAngleYRad, o.orbitAngleXRad);
    if (isOn(o.lit)) {
        // The light direction is row 2 of the light angles' matrix.
        float light[9];
        buildMatrix(light, o.lightAngleZRad, o.lightAngleYRad, o.lightAngleXRad);
        o.lightDirX = light[6];
        o.lightDirY = light[7];
        o.lightDirZ = light[8];
    }
}

// Lit path, before the normals: rotate, then offset and orbit; the depth is not flipped yet.
void rotateLitPoints(const SceneObject& o, const MeshBuffers& mesh, int32_t first, int32_t end) {
    const Vec3 offset{o.offsetX, o.offsetY, o.offsetZ};
    for (int32_t i = first; i < end; ++i) {
        const Point4& p = mesh.points[i];
        Vec3 q = rotate(o.rotation, {p.x, p.y, p.z});
        if (isOn(o.translate)) q = {q.x + offset.x, q.y + offset.y, q.z + offset.z};
        if (isOn(o.orbit)) q = rotate(o.orbitRotation, {q.x + offset.x, q.y + offset.y, q.z + offset.z});
        Point4& out = mesh.viewPoints[i];
        out.x = q.x;
        out.y = q.y;
        out.z = q.z;
    }
}

void flipLitDepths(const MeshBuffers& mesh, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) mesh.viewPoints[i].z = cameraDistance - mesh.viewPoints[i].z;
}

// Unlit path in one pass: rotate, flip the depth, then offset; the orbit has no effect here.
void transformUnlitPoints(const SceneObject& o, const MeshBuffers& mesh, int32_t first, int32_t end) {
    const bool translate = isOn(o.translate);
    for (int32_t i = first; i < end; ++i) {
        const Point4& p = mesh.points[i];
        const Vec3 q = rotate(o.rotation, {p.x, p.y, p.z});
        float x = q.x, y = q.y, z = cameraDistance - q.z;
        if (translate) {
            x = q.x + o.offsetX;
            y = q.y + o.offsetY;
            z = z + o.offsetZ;
        }
        Point4& out = mesh.viewPoints[i];
        out.x = x;
        out.y = y;
        out.z = z;
    }
}

}  // namespace

float wrapDegrees(float angle) {
    if (angle > 359.0f) angle -= 360.0f;
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}

namespace {

// The per-point work in three passes, the points cut into one share per worker of the pool: lit
// objects' points rotated, unlit ones' transformed and shaded; then the normals the frame makes,
// an object at a time; then the lit objects' depths flipped and their points shaded.
struct TransformJob {
    Scene* scene;
    int32_t shares;
    int8_t normalsShare[objectCount];   // the share making the object's normals, or noNormals
};

constexpr int8_t noNormals = -1;

int32_t pointsOf(const MeshBuffers& mesh) { return mesh.pointCount; }

void placePoints(const TransformJob& job, int32_t first, int32_t end) {
    Scene& scene = *job.scene;
    visitShare(scene, first, end, job.shares, pointsOf, [&](int object, int32_t from, int32_t to) {
        const SceneObject& o = scene.objectRecords[object];
        if (isOn(o.lit)) {
            rotateLitPoints(o, scene.meshBuffers[object], from, to);
        } else {
            transformUnlitPoints(o, scene.meshBuffers[object], from, to);
            shadePoints(scene, object, from, to);
        }
    });
}

// The active objects' view points have moved: the unlit ones' without new normals, the lit ones'
// depths flipped after their normals were made.
void markMovedViewPoints(Scene& scene) {
    for (int i = 0; i < objectCount; ++i)
        if (isOn(scene.objectRecords[i].active)) scene.normalsFollowViewPoints[i] = false;
}

// Deals the objects whose normals the frame makes, in object order, each to the share with the
// fewest triangles so far; returns whether there are any.
bool dealNormals(TransformJob& job) {
    int64_t dealtTriangles[maxWorkers] = {};
    bool any = false;
    for (int i = 0; i < objectCount; ++i) {
        job.normalsShare[i] = noNormals;
        if (!needsNormals(*job.scene, i)) continue;
        int8_t least = 0;
        for (int8_t w = 1; w < job.shares; ++w)
            if (dealtTriangles[w] < dealtTriangles[least]) least = w;
        job.normalsShare[i] = least;
        dealtTriangles[least] += job.scene->meshBuffers[i].triangleCount;
        any = true;
    }
    return any;
}

void normalsOfLitObjects(const TransformJob& job, int32_t first, int32_t end) {
    for (int i = 0; i < objectCount; ++i)
        if (job.normalsShare[i] >= first && job.normalsShare[i] < end) computeNormals(*job.scene, i);
}

void finishLitPoints(const TransformJob& job, int32_t first, int32_t end) {
    Scene& scene = *job.scene;
    visitShare(scene, first, end, job.shares, pointsOf, [&](int object, int32_t from, int32_t to) {
        if (!isOn(scene.objectRecords[object].lit)) return;
        flipLitDepths(scene.meshBuffers[object], from, to);
        shadePoints(scene, object, from, to);
    });
}

}  // namespace

void transformObjects(Scene& scene, float ticks, const WorkerPool& workers) {
    SceneObject* objects = scene.objectRecords;

    for (int i = 0; i < objectCount; ++i)
        if (isOn(objects[i].active)) stepAngles(objects[i], ticks);
    for (int i = 0; i < objectCount; ++i)
        if (isOn(objects[i].active)) buildMatrices(objects[i]);

    TransformJob job{&scene, workerCount(workers), {}};
    runParts(workers, job.shares, [&](int32_t first, int32_t end) { placePoints(job, first, end); });
    // Every active lit object needs its normals, so with none to make there is nothing to finish.
    if (dealNormals(job)) {
        runParts(workers, job.shares, [&](int32_t first, int32_t end) { normalsOfLitObjects(job, first, end); });
        runParts(workers, job.shares, [&](int32_t first, int32_t end) { finishLitPoints(job, first, end); });
    }
    markMovedViewPoints(scene);
}
