// Back-face and near culling, painter's-order depth buckets, and the far-to-near walk.
#include "render/render.h"
#include "render/scan.h"
#include "render/triangle.h"
#include "scene/scene.h"
#include "shell/numeric.h"

namespace {
// Bucket b holds the faces of average depth b - depthBucketBias.
constexpr int depthBucketBias = 100;
constexpr int64_t nearestDepth = -depthBucketBias;
constexpr int64_t farthestDepth = depthBucketCount - 1 - depthBucketBias;
}  // namespace

void clearDepthBuckets(Renderer& render) {
    for (int b = 0; b < depthBucketCount; ++b) render.depthBuckets[b] = nullptr;
}

void sortFaces(Renderer& render, const Scene& scene) {
    const int32_t nearDepth = truncToInt32(nearZ);
    const Point4* view = scene.viewPoints;
    FaceNode** buckets = render.depthBuckets;

    for (int i = 0; i < objectCount; ++i) {
        if (!isOn(scene.objectRecords[i].active)) continue;
        const MeshBuffers& mesh = scene.meshBuffers[i];
        for (int t = 0; t < mesh.triangleCount; ++t) {
            MeshTriangle& face = mesh.triangles[t];
            const Point4& p0 = view[face.vertex0];
            const Point4& p1 = view[face.vertex1];
            const Point4& p2 = view[face.vertex2];
            const int64_t z0 = truncToInt32(p0.z), z1 = truncToInt32(p1.z), z2 = truncToInt32(p2.z);

            // D = -P0 . (P1 x P2) in double; only faces running clockwise on screen have D < 0.
            const double x0 = p0.x, y0 = p0.y, zd0 = p0.z;
            const double x1 = p1.x, y1 = p1.y, zd1 = p1.z;
            const double x2 = p2.x, y2 = p2.y, zd2 = p2.z;
            const double d = (x1 * y0 - x0 * y1) * zd2 + (x0 * zd1 - x1 * zd0) * y2 + (y1 * zd0 - y0 * zd1) * x2;
            if (!(d < 0.0)) continue;

            if (z0 < nearDepth && z1 < nearDepth && z2 < nearDepth) continue;

            const int64_t depth = (z0 + z1 + z2) / 3;
            if (depth < nearestDepth || depth > farthestDepth) continue;

            FaceNode& node = mesh.faceNodes[t];
            FaceNode*& head = buckets[depth + depthBucketBias];
            node.face = &face;
            node.next = head;
            head = &node;
        }
    }
}

namespace {

// Every worker walks every face in painter's order and draws the rows of its own band, so each
// pixel sees the same writes in the same order as when one worker draws them all. A face whose
// corners all lie above or below the band is passed over before it is prepared.
struct BandJob {
    Renderer* render;
    const Scene* scene;
    const uint16_t* textureBank;
    int32_t workers;
};

void drawBandJob(void* context, int32_t worker) {
    const BandJob& job = *static_cast<const BandJob*>(context);
    if (worker >= job.workers) return;
    Renderer& render = *job.render;   // rowWork: each worker adds to the rows of its band only
    const RowBand band{render.bandStart[worker], render.bandStart[worker + 1]};
    EdgeRecord edges[3];
    TriangleRecord triangle;
    for (int b = depthBucketCount - 1; b >= 0; --b) {
        for (const FaceNode* node = render.depthBuckets[b]; node != nullptr; node = node->next) {
            if (faceMissesRows(*job.scene, *node, band.first, band.end)) continue;
            drawFace(render, *job.scene, job.textureBank, *node, triangle, edges, band, render.rowWork);
        }
    }
}

}  // namespace

void shareRows(Renderer& render, int32_t workers) {
    // Each row weighs its work of the last frame and one more, so that rows with nothing drawn
    // are shared out too.
    uint64_t total = 0;
    for (int y = 0; y < renderRows; ++y) total += uint64_t{render.rowWork[y]} + 1;
    render.bandStart[0] = 0;
    uint64_t sum = 0;
    int y = 0;
    for (int32_t w = 1; w < workers; ++w) {
        const uint64_t share = total * static_cast<uint64_t>(w) / static_cast<uint64_t>(workers);
        while (y < renderRows && sum + render.rowWork[y] + 1 <= share) sum += uint64_t{render.rowWork[y++]} + 1;
        render.bandStart[w] = y;
    }
    render.bandStart[workers] = renderRows;
    for (int r = 0; r < renderRows; ++r) render.rowWork[r] = 0;
}

void drawDepthBuckets(Renderer& render, const Scene& scene, const uint16_t* textureBank) {
    for (int b = depthBucketCount - 1; b >= 0; --b) {
        const FaceNode* node = render.depthBuckets[b];
        while (node) {
            drawFace(render, scene, textureBank, *node);
            node = node->next;   // read after the face is drawn
        }
    }
}

void drawDepthBuckets(Renderer& render, const Scene& scene, const uint16_t* textureBank, const WorkerPool& workers) {
    BandJob job{&render, &scene, textureBank, workerCount(workers)};
    if (job.workers == 1) {
        drawDepthBuckets(render, scene, textureBank);
        return;
    }
    shareRows(render, job.workers);
    runOnWorkers(workers, drawBandJob, &job);
}
