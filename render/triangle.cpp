// Triangle set-up: load a face's corners, clip them at the near plane, project, and scan.
#include "render/triangle.h"

#include <algorithm>
#include <cstdint>

#include "render/render.h"
#include "render/scan.h"
#include "render/span.h"
#include "scene/scene.h"
#include "ground/numeric.h"

namespace {

// Attributes move with a 6-bit weight: w = t * 64 truncated, 0..64.
constexpr int attributeWeightShift = 6;

// t along an edge from a corner at depth zFrom to one at zTo, where the edge meets z = nearZ:
// the numerator in double, the denominator rounded to float first, t rounded to float.
float clipFraction(float zFrom, float zTo) {
    const float depth = zTo - zFrom;
    return static_cast<float>((static_cast<double>(nearZ) - zFrom) / static_cast<double>(depth));
}

int32_t interpolateAttribute(int32_t from, int32_t to, int32_t weight) {
    // 64-bit so that no coordinate pair can overflow; the result lies between from and to.
    const int64_t scaled = (int64_t{to} - from) * weight + int64_t{from} * (1 << attributeWeightShift);
    return static_cast<int32_t>(scaled >> attributeWeightShift);
}

// Writes into slot dst the point at t on the edge from corner from to corner to.
void clipCorner(TriangleRecord& tri, int dst, int from, int to, float t) {
    const TriangleCorner p = tri.corner[from];
    const TriangleCorner q = tri.corner[to];
    const int32_t weight = truncToInt32(t * 64.0f);
    tri.corner[dst].x = p.x + (q.x - p.x) * t;
    tri.corner[dst].y = p.y + (q.y - p.y) * t;
    tri.texCoord[dst].u = interpolateAttribute(tri.texCoord[from].u, tri.texCoord[to].u, weight);
    tri.texCoord[dst].v = interpolateAttribute(tri.texCoord[from].v, tri.texCoord[to].v, weight);
    tri.shade[dst] = interpolateAttribute(tri.shade[from], tri.shade[to], weight);
}

// Copies a projected corner's screen position, texture coordinates and shade.
void copyCorner(TriangleRecord& tri, int dst, int src) {
    tri.corner[dst].screenX = tri.corner[src].screenX;
    tri.corner[dst].screenY = tri.corner[src].screenY;
    tri.texCoord[dst] = tri.texCoord[src];
    tri.shade[dst] = tri.shade[src];
}

// The wrap corner is the corner that equals the face's anchor (the last match wins); corner 0
// when none does.
void setWrapCorner(TriangleRecord& tri, const MeshTriangle& face) {
    const int32_t vertex[3] = {face.vertex0, face.vertex1, face.vertex2};
    int corner = 0;
    for (int j = 0; j < 3; ++j)
        if (vertex[j] == face.anchor) corner = j;
    copyCorner(tri, wrapCorner, corner);
}

// One screen coordinate of a camera-space point, 16.16: the centre plus the point scaled by its depth.
int32_t projectAxis(float centre, float along, float depth) {
    const double a = along, z = depth;
    return truncToInt32((centre + a * projectionScale / z) * fixedOne);
}

}  // namespace

void projectCorner(TriangleCorner& corner, float cx, float cy) {
    corner.screenX = projectAxis(cx, corner.x, corner.z);
    corner.screenY = projectAxis(cy, corner.y, corner.z);
}

ScreenPoint projectPoint(const Point4& point, float cx, float cy) {
    return {projectAxis(cx, point.x, point.z), projectAxis(cy, point.y, point.z)};
}

void clipNearPlane(TriangleRecord& tri) {
    const bool outside[3] = {tri.corner[0].z < nearZ, tri.corner[1].z < nearZ, tri.corner[2].z < nearZ};
    const int outsideCount = outside[0] + outside[1] + outside[2];

    if (outsideCount == 2) {
        // a and b outside, c inside; both move towards c.
        int a, b, c;
        if (!outside[2]) { a = 0; b = 1; c = 2; }
        else if (!outside[1]) { a = 0; b = 2; c = 1; }
        else { a = 2; b = 1; c = 0; }
        clipCorner(tri, a, a, c, clipFraction(tri.corner[a].z, tri.corner[c].z));
        clipCorner(tri, b, b, c, clipFraction(tri.corner[b].z, tri.corner[c].z));
        tri.corner[a].z = nearZ;
        tri.corner[b].z = nearZ;
    } else if (outsideCount == 1) {
        // a outside: a' on a-b replaces a, a'' on a-c goes to the split corner; both from a's
        // values before the clip, so the split corner is made first.
        int a, b, c;
        if (outside[0]) { a = 0; b = 1; c = 2; }
        else if (outside[1]) { a = 1; b = 0; c = 2; }
        else { a = 2; b = 1; c = 0; }
        const float t1 = clipFraction(tri.corner[a].z, tri.corner[b].z);
        const float t2 = clipFraction(tri.corner[a].z, tri.corner[c].z);
        clipCorner(tri, splitCorner, a, c, t2);
        clipCorner(tri, a, a, b, t1);
        tri.corner[a].z = nearZ;
        tri.corner[splitCorner].z = nearZ;
        tri.secondTriangle = true;
        tri.a = a;
        tri.b = b;
    }
}

namespace {

// prepareFace's work, built into drawFace: a call a face costs more than its bookkeeping.
[[gnu::always_inline]] inline void prepareFaceInline(const Renderer& render, const Scene& scene,
                                                     const SortedFace& sorted, TriangleRecord& tri) {
    const MeshTriangle& face = *sorted.face;
    const int32_t* shades = scene.vertexShades;
    const int32_t vertex[3] = {face.vertex0, face.vertex1, face.vertex2};
    for (int k = 0; k < 3; ++k) tri.shade[k] = shades[vertex[k]];
    for (int k = 0; k < 4; ++k) tri.texCoord[k] = {face.uv[2 * k], face.uv[2 * k + 1]};
    tri.textureOffset = face.textureOffset;
    tri.secondTriangle = false;

    const SceneObject& owner = scene.objectRecords[face.owner];
    tri.blendMode = owner.blendMode;
    if (sorted.rows.clipped) {
        for (int k = 0; k < 3; ++k) {
            const Point4& p = scene.viewPoints[vertex[k]];
            tri.corner[k].x = p.x;
            tri.corner[k].y = p.y;
            tri.corner[k].z = p.z;
        }
        clipNearPlane(tri);
        for (int k = 0; k < 3; ++k) projectCorner(tri.corner[k], owner.centerX, owner.centerY);
    } else {
        // Unclipped corners are the view points themselves, already projected around this centre.
        for (int k = 0; k < 3; ++k) {
            const ScreenPoint& screen = render.screenPoints[vertex[k]];
            tri.corner[k].screenX = screen.x;
            tri.corner[k].screenY = screen.y;
        }
    }
    setWrapCorner(tri, face);
}

}  // namespace

void prepareFace(const Renderer& render, const Scene& scene, const SortedFace& sorted, TriangleRecord& tri) {
    prepareFaceInline(render, scene, sorted, tri);
}

void prepareSecondTriangle(const Scene& scene, const SortedFace& sorted, TriangleRecord& tri) {
    // The second triangle (a'', a', c): a' moves to slot b, a'' takes slot a.
    const MeshTriangle& face = *sorted.face;
    const SceneObject& owner = scene.objectRecords[face.owner];
    tri.secondTriangle = false;
    projectCorner(tri.corner[splitCorner], owner.centerX, owner.centerY);
    copyCorner(tri, tri.b, tri.a);
    copyCorner(tri, tri.a, splitCorner);
    setWrapCorner(tri, face);
}

SpanSource spanSourceOf(const Renderer& render, const uint16_t* textureBank, const TriangleRecord& tri) {
    return {textureBank + tri.textureOffset / 2, render.gouraudTable, render.renderPitch, render.loops};
}

void drawFace(const Renderer& render, const Scene& scene, const uint16_t* textureBank, const SortedFace& sorted,
              TriangleRecord& tri, EdgeRecord* edges, RowBand band, uint32_t* rowWork) {
    prepareFaceInline(render, scene, sorted, tri);
    const SpanSource source = spanSourceOf(render, textureBank, tri);
    scanTriangle(tri, edges, source, render.renderTarget, band, rowWork);
    if (tri.secondTriangle) {
        prepareSecondTriangle(scene, sorted, tri);
        scanTriangle(tri, edges, source, render.renderTarget, band, rowWork);
    }
}

