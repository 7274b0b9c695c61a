// The one triangle being drawn: its corners before and after projection, and how it is clipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/render.h"
#include "scene/mesh.h"

struct Scene;
struct EdgeRecord;
struct SpanSource;

// Storage the start-up loader sets aside for the triangle record and the edge records.
constexpr int triangleRecordStorageBytes = 20256;
constexpr int edgeRecordStorageBytes = 16384;

constexpr float projectionScale = 300.0f;

// x, y, z are camera-space floats until projection; screenX, screenY are then the 16.16 pixel
// column and row. Only clipping and projection read z.
struct TriangleCorner {
    float x, y, z;
    int32_t screenX, screenY;
};
static_assert(sizeof(TriangleCorner) == 20);

struct TexCoord {
    int32_t u;   // 16.16 texel row
    int32_t v;   // 16.16 texel column
};
static_assert(sizeof(TexCoord) == 8);

// Slots 0..2 are the triangle's corners, slot 3 the wrap corner closing the cycle 0 -> 1 -> 2 -> 0,
// slot 4 the extra corner a near-plane split makes.
constexpr int wrapCorner = 3;
constexpr int splitCorner = 4;
constexpr int cornerSlots = 5;

struct TriangleRecord {
    TriangleCorner corner[cornerSlots];
    TexCoord texCoord[cornerSlots];
    int32_t shade[cornerSlots];       // 16.16 gouraud levels
    int32_t textureOffset;            // byte offset of the texture in the bank
    float blendMode;                  // blendAdditive selects the additive filler
    bool secondTriangle;              // a split left a second triangle (a'', a', c) to draw
    int32_t a, b;                     // the corner numbers of that split
};
static_assert(offsetof(TriangleRecord, corner) == 0);
static_assert(offsetof(TriangleRecord, texCoord) == 100);
static_assert(offsetof(TriangleRecord, shade) == 140);
static_assert(sizeof(TriangleRecord) <= triangleRecordStorageBytes);

// Draws one sorted face's triangle into the render target: load its corners from the scene's
// view points and shades, clip, project around its object's centre, scan (once or twice); in a
// worker's own triangle and edge records, drawing only the rows of its band; rowWork as for
// scanTriangle.
void drawFace(const Renderer& render, const Scene& scene, const uint16_t* textureBank, const SortedFace& sorted,
              TriangleRecord& triangle, EdgeRecord* edges, RowBand band, uint32_t* rowWork);

// The steps of drawFace. prepareFace loads the face's corners, clips and projects them, leaving
// the triangle ready to scan; when the clip leaves a second triangle (secondTriangle set),
// prepareSecondTriangle turns the record into it. A face the sort found unclipped takes its
// corners' projections from the renderer's screen points, which sortFaces made this frame, and
// leaves their camera-space x, y, z unloaded.
void prepareFace(const Renderer& render, const Scene& scene, const SortedFace& sorted, TriangleRecord& triangle);
void prepareSecondTriangle(const Scene& scene, const SortedFace& sorted, TriangleRecord& triangle);
// Whether scanning the sorted face would draw nothing in the band's rows: the rows its edges walk
// (noted by the sort) lie wholly above or below the band. Exact: a face that reaches the band's
// rows is never said to miss.
inline bool faceMissesRows(const SortedFace& sorted, RowBand band) {
    return sorted.rows.bottom <= band.first || sorted.rows.top >= band.end;
}
// What a prepared triangle's spans read.
SpanSource spanSourceOf(const Renderer& render, const uint16_t* textureBank, const TriangleRecord& triangle);

// Clips corners 0..2 against z = nearZ in camera space, in place. One corner outside leaves a
// second triangle: secondTriangle, a and b are set and corner 4 holds the second new point.
void clipNearPlane(TriangleRecord& triangle);

// Projects a camera-space corner around the screen centre (cx, cy) to 16.16 pixels; projectPoint
// does the same for a view point.
void projectCorner(TriangleCorner& corner, float cx, float cy);
ScreenPoint projectPoint(const Point4& point, float cx, float cy);
