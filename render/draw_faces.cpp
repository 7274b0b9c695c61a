// Projection of the view points, back-face and near culling into painter's-order depth buckets
// and from them the drawing order (the work shared out between the workers), and the drawing.
#include "render/render.h"

#include <algorithm>

#include "render/scan.h"
#include "render/triangle.h"
#include "scene/scene.h"
#include "ground/numeric.h"

namespace {
// Bucket b holds the faces of average depth b - depthBucketBias.
constexpr int depthBucketBias = 100;
constexpr int64_t nearestDepth = -depthBucketBias;
constexpr int64_t farthestDepth = depthBucketCount - 1 - depthBucketBias;

// The heads of one worker's bucket lists.
FaceNode** bucketList(const Renderer& render, int32_t list) {
    return list == 0 ? render.depthBuckets : render.workerBuckets + (list - 1) * depthBucketCount;
}

void projectPoints(Renderer& render, const Scene& scene, int object, int32_t first, int32_t end) {
    const SceneObject& owner = scene.objectRecords[object];
    const MeshBuffers& mesh = scene.meshBuffers[object];
    ScreenPoint* screen = render.screenPoints + (mesh.viewPoints - scene.viewPoints);
    for (int32_t i = first; i < end; ++i) screen[i] = projectPoint(mesh.viewPoints[i], owner.centerX, owner.centerY);
}

// The rows of an unclipped face: those of its screen points, top and bottom (a 16.16 row shifted
// down fits 16 bits).
FaceRows unclippedRows(const MeshTriangle& face, const ScreenPoint* screen) {
    const int32_t y0 = screen[face.vertex0].y, y1 = screen[face.vertex1].y, y2 = screen[face.vertex2].y;
    return {static_cast<int16_t>(std::min({y0, y1, y2}) >> fixedShift),
            static_cast<int16_t>(std::max({y0, y1, y2}) >> fixedShift), false};
}

// Whether an unclipped face lies wholly above the target's first row, below its last, left of
// its first column or right of its last: every row and column the scan walks lies between the
// face's corners, so such a face draws nothing (most are tunnel walls beside the screen, whose
// rows would each be walked to an empty span).
bool faceOffTarget(const MeshTriangle& face, const ScreenPoint* screen, FaceRows rows) {
    if (rows.bottom <= 0 || rows.top >= renderRows) return true;
    const int32_t x0 = screen[face.vertex0].x, x1 = screen[face.vertex1].x, x2 = screen[face.vertex2].x;
    return std::max({x0, x1, x2}) < 0 || std::min({x0, x1, x2}) >= renderColumns << fixedShift;
}

// Links faces first..end-1 of the object, those facing the camera, not wholly in front of the
// near plane and not wholly off the target, at the head of the bucket of their average depth,
// counting them per bucket.
void fileFaces(FaceNode** buckets, uint32_t* counts, const Renderer& render, const Scene& scene, int object,
               int32_t first, int32_t end) {
    const int32_t nearDepth = truncToInt32(nearZ);
    const Point4* view = scene.viewPoints;
    const ScreenPoint* screen = render.screenPoints;
    const MeshBuffers& mesh = scene.meshBuffers[object];
    FaceNode* nodes = objectFaceNodes(render, scene, object);
    for (int32_t t = first; t < end; ++t) {
        MeshTriangle& face = mesh.triangles[t];
        const Point4& p0 = view[face.vertex0];
        const Point4& p1 = view[face.vertex1];
        const Point4& p2 = view[face.vertex2];

        // D = -P0 . (P1 x P2) in double; only faces running clockwise on screen have D < 0.
        const double x0 = p0.x, y0 = p0.y, zd0 = p0.z;
        const double x1 = p1.x, y1 = p1.y, zd1 = p1.z;
        const double x2 = p2.x, y2 = p2.y, zd2 = p2.z;
        const double d = (x1 * y0 - x0 * y1) * zd2 + (x0 * zd1 - x1 * zd0) * y2 + (y1 * zd0 - y0 * zd1) * x2;
        if (!(d < 0.0)) continue;

        // The depths only of the faces that face the camera: half of them do not.
        const int64_t z0 = truncToInt32(p0.z), z1 = truncToInt32(p1.z), z2 = truncToInt32(p2.z);
        if (z0 < nearDepth && z1 < nearDepth && z2 < nearDepth) continue;

        const int64_t depth = (z0 + z1 + z2) / 3;
        if (depth < nearestDepth || depth > farthestDepth) continue;

        const bool clipped = p0.z < nearZ || p1.z < nearZ || p2.z < nearZ;
        const FaceRows rows = clipped ? FaceRows{} : unclippedRows(face, screen);
        if (!clipped && faceOffTarget(face, screen, rows)) continue;

        FaceNode& node = nodes[t];
        FaceNode*& head = buckets[depth + depthBucketBias];
        node.face = &face;
        node.next = head;
        head = &node;
        ++counts[depth + depthBucketBias];
        node.rows = rows;
    }
}

// The faces are cut into one share per worker of the pool, each filed into bucket lists of its
// own (list s for share s), then laid out from all the lists.
struct SortJob {
    Renderer* render;
    const Scene* scene;
    int32_t shares;
};

// The points first, all of them: a share's faces may use points another share projects.
void projectShares(const SortJob& job, int32_t first, int32_t end) {
    visitShare(
        *job.scene, first, end, job.shares, [](const MeshBuffers& mesh) { return mesh.pointCount; },
        [&](int object, int32_t from, int32_t to) { projectPoints(*job.render, *job.scene, object, from, to); });
}

uint32_t* bucketCounts(const Renderer& render, int32_t list) { return render.bucketCounts + list * depthBucketCount; }

// Shares first..end-1 filed one after another into list first, which then holds what their lists
// would hold one after another; the other lists stay empty.
void sortShares(const SortJob& job, int32_t first, int32_t end) {
    for (int32_t list = first; list < end; ++list) {
        std::fill_n(bucketList(*job.render, list), depthBucketCount, nullptr);
        std::fill_n(bucketCounts(*job.render, list), depthBucketCount, 0u);
    }
    FaceNode** buckets = bucketList(*job.render, first);
    uint32_t* counts = bucketCounts(*job.render, first);
    visitShare(
        *job.scene, first, end, job.shares, [](const MeshBuffers& mesh) { return mesh.triangleCount; },
        [&](int object, int32_t from, int32_t to) {
            fileFaces(buckets, counts, *job.render, *job.scene, object, from, to);
        });
}

// Lists first..end-1 laid out in drawOrder. The faces go far to near; within a bucket the later
// lists come first, as the later faces of one list would, and each list from its head. A list's
// place in each bucket follows from every list's counts.
void orderShares(const SortJob& job, int32_t first, int32_t end) {
    Renderer& render = *job.render;
    int32_t place = 0;
    for (int b = depthBucketCount - 1; b >= 0; --b) {
        auto countsOf = [&](int32_t list) { return static_cast<int32_t>(bucketCounts(render, list)[b]); };
        for (int32_t list = job.shares - 1; list >= end; --list) place += countsOf(list);
        for (int32_t list = end - 1; list >= first; --list) {
            for (const FaceNode* node = bucketList(render, list)[b]; node != nullptr; node = node->next)
                render.drawOrder[place++] = {node->face, node->rows};
        }
        for (int32_t list = first - 1; list >= 0; --list) place += countsOf(list);
    }
    if (first == 0) render.drawCount = place;
}

}  // namespace

FaceNode* objectFaceNodes(const Renderer& render, const Scene& scene, int object) {
    return render.faceNodes + 1 + (scene.meshBuffers[object].triangles - scene.triangles);
}

void sortFaces(Renderer& render, const Scene& scene, const WorkerPool& workers) {
    const SortJob job{&render, &scene, workerCount(workers)};
    runParts(workers, job.shares, [&](int32_t first, int32_t end) { projectShares(job, first, end); });
    runParts(workers, job.shares, [&](int32_t first, int32_t end) { sortShares(job, first, end); });
    runParts(workers, job.shares, [&](int32_t first, int32_t end) { orderShares(job, first, end); });
}

namespace {

// The rows are cut into bands. Whoever draws a run of bands goes through every face in painter's
// order and draws the rows of those bands, so each pixel sees the same writes in the same order
// as when one thread draws them all. A face whose rows all lie above or below them is passed over
// before it is prepared.
struct BandJob {
    Renderer* render;
    const Scene* scene;
    const uint16_t* textureBank;
    ShownRows shown;
    int64_t (*readNanoseconds)();   // null: the bands are not timed
};

// The rows two bands share (first >= end when none).
RowBand commonRows(RowBand a, RowBand b) { return {std::max(a.first, b.first), std::min(a.end, b.end)}; }

// Draws the faces that reach the shown rows of the band, those rows only, one range after the
// other.
void drawShownRows(const Renderer& render, const Scene& scene, const uint16_t* textureBank, RowBand band,
                   const ShownRows& shown, TriangleRecord& triangle, EdgeRecord* edges, uint32_t* rowWork) {
    for (int32_t r = 0; r < shown.count; ++r) {
        const RowBand rows = commonRows(band, shown.range[r]);
        if (rows.first >= rows.end) continue;
        // The drawing order is read straight through, so what each face needs is on its way in
        // before it is wanted.
        for (int32_t i = 0; i < render.drawCount; ++i) {
            const SortedFace& sorted = render.drawOrder[i];
            if (faceMissesRows(sorted, rows)) continue;
            drawFace(render, scene, textureBank, sorted, triangle, edges, rows, rowWork);
        }
    }
}

void drawBands(const BandJob& job, int32_t first, int32_t end) {
    Renderer& render = *job.render;
    // Counted here and written back at the end: the renderer's rows lie beside what the other
    // threads read for every face, and writing them row by row would take those cache lines
    // away from them.
    uint32_t rowWork[renderRows] = {};
    const RowBand band{render.bandStart[first], render.bandStart[end]};
    EdgeRecord edges[3];
    TriangleRecord triangle;
    const int64_t start = job.readNanoseconds == nullptr ? 0 : job.readNanoseconds();
    drawShownRows(render, *job.scene, job.textureBank, band, job.shown, triangle, edges, rowWork);
    uint64_t work = 0;
    for (int32_t y = band.first; y < band.end; ++y) {
        render.rowWork[y] = rowWork[y];
        work += uint64_t{rowWork[y]} + 1;
    }
    if (job.readNanoseconds == nullptr) return;
    const int64_t took = job.readNanoseconds() - start;
    if (took <= 0 || band.first >= band.end) return;
    // Half from this frame, half from the ones before: quick to follow, slow to swing.
    const double speed = static_cast<double>(work) / static_cast<double>(took);
    for (int32_t b = first; b < end; ++b) {
        double& known = render.bandSpeed[b];
        known = known > 0.0 ? (known + speed) * 0.5 : speed;
    }
}

}  // namespace

void shareRows(Renderer& render, int32_t bands) {
    // Each row weighs its work of the last frame and one more, so that rows with nothing drawn
    // are shared out too.
    uint64_t total = 0;
    for (int y = 0; y < renderRows; ++y) total += uint64_t{render.rowWork[y]} + 1;
    double fastest = 0.0;
    bool timed = true;
    for (int32_t b = 0; b < bands; ++b) {
        timed = timed && render.bandSpeed[b] > 0.0;
        fastest = std::max(fastest, render.bandSpeed[b]);
    }
    auto speedOf = [&](int32_t b) { return std::max(render.bandSpeed[b], fastest / 8.0); };
    double speedSum = 0.0;
    for (int32_t b = 0; b < bands; ++b) speedSum += speedOf(b);
    render.bandStart[0] = 0;
    uint64_t sum = 0;
    double speedBefore = 0.0;
    int y = 0;
    for (int32_t b = 1; b < bands; ++b) {
        speedBefore += speedOf(b - 1);
        const uint64_t share = timed ? static_cast<uint64_t>(static_cast<double>(total) * (speedBefore / speedSum))
                                     : total * static_cast<uint64_t>(b) / static_cast<uint64_t>(bands);
        while (y < renderRows && sum + render.rowWork[y] + 1 <= share) sum += uint64_t{render.rowWork[y++]} + 1;
        render.bandStart[b] = y;
    }
    render.bandStart[bands] = renderRows;
    for (int r = 0; r < renderRows; ++r) render.rowWork[r] = 0;
}

int32_t bandsFor(int32_t workers) { return std::min(workers, maxBands); }

void drawSortedFaces(Renderer& render, const Scene& scene, const uint16_t* textureBank, const WorkerPool& workers,
                     const ShownRows& shown) {
    const int32_t count = workerCount(workers);
    if (count == 1) {
        drawShownRows(render, scene, textureBank, wholeScreen, shown, *render.triangleRecord, render.edgeRecords,
                      nullptr);
        return;
    }
    const BandJob job{&render, &scene, textureBank, shown, workers.readNanoseconds};
    const int32_t bands = bandsFor(count);
    shareRows(render, bands);
    runParts(workers, bands, [&](int32_t first, int32_t end) { drawBands(job, first, end); });
}
