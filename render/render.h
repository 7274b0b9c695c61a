// State of the polygon renderer: shade table, depth buckets, the triangle being drawn, target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/blocks.h"
#include "ground/rgb565.h"
#include "ground/workers.h"
#include "scene/mesh.h"

struct Scene;
struct TriangleRecord;
struct EdgeRecord;

// What the sort notes of a face for the drawing workers to test before loading it: whether the
// near plane clips it, and the screen rows its edges walk, from its top corner's row up to, not
// including, its bottom corner's (the whole 16-bit range when it is clipped: the clip moves the
// corners). Made by hand, it counts as clipped.
struct FaceRows {
    int16_t top = INT16_MIN, bottom = INT16_MAX;
    bool clipped = true;
};

// A depth-bucket node: every triangle owns one; they are relinked every frame, each with its rows.
struct FaceNode {
    FaceNode* next;
    MeshTriangle* face;
    FaceRows rows{};
};

constexpr int depthBucketCount = 1100;
constexpr float nearZ = 120.0f;
constexpr int gouraudLevels = 1 << gouraudLevelBits;
constexpr int gouraudColours = 32768;
constexpr int renderRows = 200;          // rows the polygons are clipped to, whatever the target
constexpr int renderColumns = 320;       // columns of the target (its pitch); the sort files no
                                         // face that lies wholly beside them

// The rows are drawn in one band a worker, each a share of the last frame's work in proportion to
// the speed its band was last drawn at (the two processors of a virtual machine often run at
// different speeds for seconds at a time), taken by whichever thread comes for it first: a band
// whose worker the system has put aside is drawn by a thread that comes free. More bands would
// not balance better: every band walks all the faces and sets up again those that cross into it,
// and with three bands for two threads one of them draws two of the three (measured: 5 to 10 %
// slower on a quiet machine with two workers, and no faster with every processor busy).
constexpr int32_t maxBands = maxWorkers;

// Sizes of the renderer's blocks.
constexpr size_t gouraudTableBytes = size_t{gouraudColours} * gouraudLevels * sizeof(uint16_t);
constexpr size_t depthBucketBytes = depthBucketCount * sizeof(FaceNode*) > 10240 ? depthBucketCount * sizeof(FaceNode*)
                                                                                : 10240;
// The bucket lists of workers 1 and up; worker 0 files into depthBuckets.
constexpr size_t workerBucketBytes = size_t{maxWorkers - 1} * depthBucketCount * sizeof(FaceNode*);
// How many faces each worker filed into each bucket.
constexpr size_t bucketCountBytes = size_t{maxWorkers} * depthBucketCount * sizeof(uint32_t);

// The rows first..end-1 one worker draws; an edge is walked only over the rows it has there.
struct RowBand {
    int32_t first, end;
};

// The rows of the target a frame's drawing shows, top to bottom in up to two ranges: all of
// them, unless a picture put over the drawing afterwards hides the rest.
struct ShownRows {
    RowBand range[2];
    int32_t count;
};
constexpr ShownRows allRowsShown{{{0, renderRows}, {}}, 1};

// A sorted face in drawing order, with the rows its node holds.
struct SortedFace {
    const MeshTriangle* face = nullptr;
    FaceRows rows{};
};

// A view point projected around its object's centre: 16.16 pixel column and row.
struct ScreenPoint {
    int32_t x, y;
};
static_assert(sizeof(ScreenPoint) == 8);

struct Renderer {
    uint16_t* gouraudTable = nullptr;       // gouraudColours x gouraudLevels, (colour << 5) | level
    FaceNode* faceNodes = nullptr;          // totalTriangles + 1; element 0 is a spare
    FaceNode** depthBuckets = nullptr;      // depthBucketCount heads: the faces worker 0 sorted
    FaceNode** workerBuckets = nullptr;     // depthBucketCount heads for each of workers 1.. in turn
    uint32_t* bucketCounts = nullptr;       // depthBucketCount counts for each worker in turn
    SortedFace* drawOrder = nullptr;        // the sorted faces far to near, as the buckets hold them
    int32_t drawCount = 0;
    ScreenPoint* screenPoints = nullptr;    // one per view point, for the active objects' points
    TriangleRecord* triangleRecord = nullptr;
    EdgeRecord* edgeRecords = nullptr;      // three per triangle
    uint16_t* renderTarget = nullptr;
    int32_t renderPitch = 0;
    // The pixel loops the spans are filled with, chosen once at start-up; every set draws the
    // same pixels.
    LoopSet loops = widestLoopSet();
    // Drawing work per screen row in the last frame drawn by several workers, and the first row
    // of each band for the next (band b is rows bandStart[b] to bandStart[b + 1] - 1). Bands
    // never change what is drawn.
    uint32_t rowWork[renderRows] = {};
    int32_t bandStart[maxBands + 1] = {};
    // The work per nanosecond each band was drawn at, half the last frame's and half what was
    // known before; 0 while not timed (a pool without a clock, or no frame yet).
    double bandSpeed[maxBands] = {};
};

// Allocates one of the renderer's blocks into its field, sized for the scene's points and triangles.
Problem takeRendererBlock(Renderer& render, BlockSource source, BlockId id, int64_t points, int64_t triangles);
// The face nodes of one object's triangles, one each, in the scene's triangle order.
FaceNode* objectFaceNodes(const Renderer& render, const Scene& scene, int object);
// Fills the shade table: every 15-bit colour at every level.
void buildGouraudTable(Renderer& render);
// Projects the view points of the active objects (screenPoints) and links every front-facing,
// not wholly near-clipped face of theirs that reaches the target's rows and columns (a face the
// near plane clips always counts) into the bucket of its average depth, emptying the
// buckets first; then lays the faces out in drawOrder, far to near and each bucket from its head.
// With every worker of the pool, each projects a share of the points and sorts a share of the
// faces, in object order, into lists of its own: taking the lists of each bucket from the last
// worker's to the first's gives the faces in the order one list would hold them.
void sortFaces(Renderer& render, const Scene& scene, const WorkerPool& workers = WorkerPool{});
// Draws the sorted faces in drawOrder into the render target, texturing from the bank: alone, or
// with every worker of the pool, each drawing its band of rows; only the shown rows when given,
// leaving the others as they were.
void drawSortedFaces(Renderer& render, const Scene& scene, const uint16_t* textureBank,
                     const WorkerPool& workers = WorkerPool{}, const ShownRows& shown = allRowsShown);
// Splits the rows into the given number of bands (at most maxBands), each with a share of the
// last frame's work in proportion to its band's speed (even while any is unknown; never under an
// eighth of the fastest's, so that a band keeps rows to be timed by), and starts counting the
// work afresh.
void shareRows(Renderer& render, int32_t bands);
// The bands a pool of that many workers draws in.
int32_t bandsFor(int32_t workers);
