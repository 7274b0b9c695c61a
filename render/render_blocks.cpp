// The renderer's blocks: shade table, triangle and edge records, sort and drawing order.
#include "render/render.h"
#include "render/triangle.h"

// Matches each block id to its size and field: tables and records take fixed byte sizes, while
// face nodes, screen points and drawing order are counted from the scene.
Problem takeRendererBlock(Renderer& render, BlockSource source, BlockId id, int64_t points, int64_t triangles) {
    switch (id) {
    case blockGouraudTable: return takeBlock(source, id, gouraudTableBytes, render.gouraudTable);
    // Not scaled by triangles: scanTriangle resets its three records for each triangle it draws.
    case blockEdgeRecords: return takeBlock(source, id, edgeRecordStorageBytes, render.edgeRecords);
    case blockFaceNodes: return takeBlockArray(source, id, triangles + 1, render.faceNodes);  // element 0 is a spare
    case blockTriangleRecord: return takeBlock(source, id, triangleRecordStorageBytes, render.triangleRecord);
    // With 8-byte pointers the 1100 heads need 8800 bytes, so the 10240 minimum sets the size.
    case blockDepthBuckets: return takeBlock(source, id, depthBucketBytes, render.depthBuckets);
    case blockWorkerBuckets: return takeBlock(source, id, workerBucketBytes, render.workerBuckets);
    case blockBucketCounts: return takeBlock(source, id, bucketCountBytes, render.bucketCounts);
    case blockScreenPoints: return takeBlockArray(source, id, points, render.screenPoints);
    case blockDrawOrder: return takeBlockArray(source, id, triangles, render.drawOrder);
    // Any other id leaves every field of render as it was.
    default: return notLaidOut(source, id);
    }
}
