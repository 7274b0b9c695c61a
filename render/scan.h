// Scan conversion: a projected triangle's edges as fixed-point steppers walked row by row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/render.h"
#include "render/triangle.h"

struct SpanSource;

constexpr int scanRows = renderRows;
constexpr int32_t missingEdge = -1;

constexpr RowBand wholeScreen{0, scanRows};

// One edge, set up from its upper to its lower corner and advanced to its first visible row.
// x and dx are 64-bit: a one-row edge between far-apart projected corners steps by more than
// 32 bits can hold. The x of every walked row lies between the corners and fits 32 bits.
struct EdgeRecord {
    int32_t rows;          // rows to walk, or missingEdge
    int64_t x;
    int32_t u, v, shade;
    int64_t dx;
    int32_t du, dv, dshade;
};
static_assert(offsetof(EdgeRecord, rows) < offsetof(EdgeRecord, x));
static_assert(offsetof(EdgeRecord, x) < offsetof(EdgeRecord, u));
static_assert(offsetof(EdgeRecord, shade) < offsetof(EdgeRecord, dx));
static_assert(offsetof(EdgeRecord, dx) < offsetof(EdgeRecord, du));
static_assert(offsetof(EdgeRecord, dv) < offsetof(EdgeRecord, dshade));
static_assert(3 * sizeof(EdgeRecord) <= edgeRecordStorageBytes);

constexpr int longEdgeRecord = 0;
constexpr int upperEdgeRecord = 1;
constexpr int lowerEdgeRecord = 2;

// Sets up the edge from corner start (upper) to corner end (lower), clipped to the band's rows
// (rows 0..199 when none is given) and started at its first row there with the values stepping
// would give; leaves edge.rows at missingEdge when the edge lies wholly above or below the band.
void setUpEdge(EdgeRecord& edge, const TriangleRecord& triangle, int start, int end, RowBand band = wholeScreen);

// Walks corners 0..3 of the triangle into spans of target (rows source.pitch pixels apart),
// setting up its edges in edges[0..2]; the filler follows the triangle's blend mode. Only the
// band's rows are drawn (all 200 when no band is given). When rowWork is given, the work of
// every drawn row is added to rowWork[row] (to share rows out between workers).
void scanTriangle(const TriangleRecord& triangle, EdgeRecord* edges, const SpanSource& source, uint16_t* target,
                  RowBand band = wholeScreen, uint32_t* rowWork = nullptr);
