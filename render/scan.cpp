// Scan conversion: long edge, short edges, segment plan and the row walk into the span filler.
#include "render/scan.h"

#include <algorithm>

#include "render/span.h"
#include "ground/rgb565.h"

#if TUNNEL_X86_LOOPS
#include "render/lanes256.h"
#include "render/lanes512.h"
#endif

namespace {

// The 16.16 step of one attribute over rows: a 32-bit division when the difference fits 32 bits
// (the common case), the 64-bit one otherwise; both truncate toward zero alike.
inline int64_t stepOver(int32_t from, int32_t to, int32_t rows) {
    const int64_t difference = int64_t{to} - from;
    if (difference == static_cast<int32_t>(difference)) return static_cast<int32_t>(difference) / rows;
    return difference / rows;
}

// setUpEdge's work, built into the triangle's scan: a call an edge costs as much as its
// bookkeeping.
[[gnu::always_inline]] inline void setUpEdgeInline(EdgeRecord& edge, const TriangleRecord& triangle, int start,
                                                   int end, RowBand band) {
    const TriangleCorner& top = triangle.corner[start];
    const TriangleCorner& bottom = triangle.corner[end];
    int32_t ys = top.screenY >> fixedShift;
    const int32_t ye = bottom.screenY >> fixedShift;
    if (ye < band.first || ys > band.end) return;   // wholly above or below the band

    // Corners on different rows lie less than 2^16 rows apart, so the row count fits 32 bits.
    const int32_t rows = static_cast<int32_t>(int64_t{ye} - ys);
    const int64_t dx = stepOver(top.screenX, bottom.screenX, rows);
    const int64_t du = stepOver(triangle.texCoord[start].u, triangle.texCoord[end].u, rows);
    const int64_t dv = stepOver(triangle.texCoord[start].v, triangle.texCoord[end].v, rows);
    const int64_t dshade = stepOver(triangle.shade[start], triangle.shade[end], rows);
    int64_t x = top.screenX;
    int64_t u = triangle.texCoord[start].u;
    int64_t v = triangle.texCoord[start].v;
    int64_t shade = triangle.shade[start];

    if (ys < band.first) {          // jump to the band's first row, as if stepped there
        const int64_t skipped = int64_t{band.first} - ys;
        x += skipped * dx;
        u += skipped * du;
        v += skipped * dv;
        shade += skipped * dshade;
        ys = band.first;
    }

    edge.rows = std::min(ye, band.end) - ys;
    edge.x = x;
    edge.u = static_cast<int32_t>(u);
    edge.v = static_cast<int32_t>(v);
    edge.shade = static_cast<int32_t>(shade);
    edge.dx = dx;
    edge.du = static_cast<int32_t>(du);
    edge.dv = static_cast<int32_t>(dv);
    edge.dshade = static_cast<int32_t>(dshade);
}

}  // namespace

void setUpEdge(EdgeRecord& edge, const TriangleRecord& triangle, int start, int end, RowBand band) {
    setUpEdgeInline(edge, triangle, start, end, band);
}

namespace {

// The running values of one side of the spans.
struct EdgeWalker {
    int64_t x;
    int32_t u, v, shade;
    int64_t dx;
    int32_t du, dv, dshade;

    explicit EdgeWalker(const EdgeRecord& e)
        : x(e.x), u(e.u), v(e.v), shade(e.shade), dx(e.dx), du(e.du), dv(e.dv), dshade(e.dshade) {}
    // Every walked x lies between the edge's corners, so it fits 32 bits.
    SpanEnd value() const { return {static_cast<int32_t>(x), u, v, shade}; }
    void step() {
        x += dx;
        u += du;
        v += dv;
        shade += dshade;
    }
};

// What a row costs to draw besides its pixels, counted in pixels: the span's set-up.
constexpr uint32_t spanWork = 8;

// Walks the rows of one segment, left and right fixed, and returns the row after its last.
template <SpanFiller filler, bool countWork, typename Loops>
inline uint16_t* walkSegment(const SpanSource& source, uint16_t* row, uint32_t*& rowWork, EdgeWalker& left,
                             EdgeWalker& right, int32_t rows) {
    for (int32_t r = rows; r > 0; --r) {
        const SpanEnd l = left.value(), rr = right.value();
        fillSpan<filler, Loops>(source, row, l, rr);
        if constexpr (countWork) {
            const int32_t width = (rr.x >> fixedShift) - (l.x >> fixedShift);
            *rowWork++ += spanWork + static_cast<uint32_t>(std::clamp(width, 0, source.pitch));
        }
        row += source.pitch;
        left.step();
        right.step();
    }
    return row;
}

// Walks one or two segments: the long edge on one side, each segment's short edge on the other.
// Each segment's walk is built for the side its long edge is on: with the two walkers fixed, the
// compiler keeps them apart instead of going through a reference chosen at run time.
template <SpanFiller filler, bool countWork, typename Loops>
inline void walkRows(const SpanSource& triangleSource, uint16_t* row, uint32_t* rowWork, const EdgeRecord& longEdge,
                     const EdgeRecord* const* shortEdges, int segments, bool longEdgeOnLeft) {
    // A copy of its own, which no pixel loop called can reach: its fields stay at hand through
    // the rows instead of being read again after each span.
    const SpanSource source = triangleSource;
    EdgeWalker longSide(longEdge);
    for (int s = 0; s < segments; ++s) {
        EdgeWalker shortSide(*shortEdges[s]);
        const int32_t rows = shortEdges[s]->rows;
        if (longEdgeOnLeft)
            row = walkSegment<filler, countWork, Loops>(source, row, rowWork, longSide, shortSide, rows);
        else
            row = walkSegment<filler, countWork, Loops>(source, row, rowWork, shortSide, longSide, rows);
    }
}

// The row walk with one set's pixel loops.
template <SpanFiller filler, bool countWork, typename Loops>
void walkSegments(const SpanSource& source, uint16_t* row, uint32_t* rowWork, const EdgeRecord& longEdge,
                  const EdgeRecord* const* shortEdges, int segments, bool longEdgeOnLeft) {
    walkRows<filler, countWork, Loops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
}

#if TUNNEL_X86_LOOPS
// The avx2 set's row walk is built for AVX2 with the 8-lane loops inlined, and the avx512 set's
// for AVX-512 with its word instructions with the 16-lane loops inlined, so that no span pays a
// call: a few per cent of the frame, measured in one process against a walk calling them.
struct Avx2Loops {
    TUNNEL_AVX2 static void opaque(const OpaqueRun& run) { fillOpaque8(run); }
    TUNNEL_AVX2 static void additive(const AdditiveRun& run) { fillAdditive8(run); }
};

template <SpanFiller filler, bool countWork>
[[gnu::flatten]] TUNNEL_AVX2 void walkSegments8(const SpanSource& source, uint16_t* row, uint32_t* rowWork,
                                                const EdgeRecord& longEdge, const EdgeRecord* const* shortEdges,
                                                int segments, bool longEdgeOnLeft) {
    walkRows<filler, countWork, Avx2Loops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
}

struct Avx512Loops {
    TUNNEL_AVX512 static void opaque(const OpaqueRun& run) { fillOpaque16(run); }
    TUNNEL_AVX512 static void additive(const AdditiveRun& run) { fillAdditive16(run); }
};

template <SpanFiller filler, bool countWork>
[[gnu::flatten]] TUNNEL_AVX512 void walkSegments16(const SpanSource& source, uint16_t* row, uint32_t* rowWork,
                                                        const EdgeRecord& longEdge, const EdgeRecord* const* shortEdges,
                                                        int segments, bool longEdgeOnLeft) {
    walkRows<filler, countWork, Avx512Loops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
}
#endif

// The walk for the triangle's filler and the source's loop set, with or without counting each
// row's work.
template <SpanFiller filler>
void walkSegments(const SpanSource& source, uint16_t* row, uint32_t* rowWork, const EdgeRecord& longEdge,
                  const EdgeRecord* const* shortEdges, int segments, bool longEdgeOnLeft) {
    switch (source.loops) {
#if TUNNEL_X86_LOOPS
    case LoopSet::avx512:
        if (rowWork != nullptr)
            walkSegments16<filler, true>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        else
            walkSegments16<filler, false>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        return;
    case LoopSet::avx2:
        if (rowWork != nullptr)
            walkSegments8<filler, true>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        else
            walkSegments8<filler, false>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        return;
#endif
#if TUNNEL_NEON_LOOPS
    case LoopSet::neon:
        if (rowWork != nullptr)
            walkSegments<filler, true, NeonLoops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        else
            walkSegments<filler, false, NeonLoops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        return;
#endif
    default:
        if (rowWork != nullptr)
            walkSegments<filler, true, ScalarLoops>(source, row, rowWork, longEdge, shortEdges, segments, longEdgeOnLeft);
        else
            walkSegments<filler, false, ScalarLoops>(source, row, rowWork, longEdge, shortEdges, segments,
                                                     longEdgeOnLeft);
    }
}

}  // namespace

void scanTriangle(const TriangleRecord& triangle, EdgeRecord* edges, const SpanSource& source, uint16_t* target,
                  RowBand band, uint32_t* rowWork) {
    for (int i = 0; i < 3; ++i) edges[i].rows = missingEdge;

    // Edge i runs from corner i to corner i + 1; corner 3 closes the cycle.
    const TriangleCorner* c = triangle.corner;
    const int32_t minY = std::min({c[0].screenY, c[1].screenY, c[2].screenY});
    const int32_t maxY = std::max({c[0].screenY, c[1].screenY, c[2].screenY});
    // A triangle wholly above or below the band has no edge there.
    if ((maxY >> fixedShift) < band.first || (minY >> fixedShift) > band.end) return;
    // One wholly left or right of the target fills no span: every x walked lies between its
    // corners. The near plane's clip leaves such triangles beside the screen.
    const int32_t minX = std::min({c[0].screenX, c[1].screenX, c[2].screenX});
    const int32_t maxX = std::max({c[0].screenX, c[1].screenX, c[2].screenX});
    if (maxX < 0 || minX >= source.pitch << fixedShift) return;

    bool down[3];
    int downCount = 0;
    for (int i = 0; i < 3; ++i) {
        down[i] = c[i].screenY < c[i + 1].screenY;
        downCount += down[i];
    }
    if (downCount == 0) return;   // all corners at one y

    // Two down edges: the up edge is the long one, on the left. One: the down edge, on the right.
    const bool longEdgeOnLeft = downCount == 2;
    int longEdge = 0;
    for (int i = 0; i < 3; ++i)
        if (down[i] != longEdgeOnLeft) longEdge = i;
    const int s1 = longEdge == 0 ? 1 : 0;
    const int s2 = longEdge == 2 ? 1 : 2;

    auto upper = [&](int e) { return down[e] ? e : e + 1; };
    auto lower = [&](int e) { return down[e] ? e + 1 : e; };
    auto flat = [&](int e) { return (c[e].screenY >> fixedShift) == (c[e + 1].screenY >> fixedShift); };

    int upperShort = s1, lowerShort = s2;
    if (!flat(s1) && !flat(s2)) {
        if (c[upper(s2)].screenY < c[upper(s1)].screenY) std::swap(upperShort, lowerShort);
    } else if (flat(s1) && !flat(s2)) {
        std::swap(upperShort, lowerShort);
    }

    if (!flat(longEdge)) setUpEdgeInline(edges[longEdgeRecord], triangle, upper(longEdge), lower(longEdge), band);
    if (!flat(upperShort)) setUpEdgeInline(edges[upperEdgeRecord], triangle, upper(upperShort), lower(upperShort), band);
    if (!flat(lowerShort)) setUpEdgeInline(edges[lowerEdgeRecord], triangle, upper(lowerShort), lower(lowerShort), band);

    const bool valid0 = edges[longEdgeRecord].rows != missingEdge;
    const bool valid1 = edges[upperEdgeRecord].rows != missingEdge;
    const bool valid2 = edges[lowerEdgeRecord].rows != missingEdge;
    const EdgeRecord* shortEdges[2];
    int segments = 0;
    if (!valid0) return;
    if (valid1) shortEdges[segments++] = &edges[upperEdgeRecord];
    if (valid2) shortEdges[segments++] = &edges[lowerEdgeRecord];
    if (segments == 0) return;

    // The long edge starts at the top corner, so its first row is the walk's first row.
    const int32_t firstRow = std::max(minY >> fixedShift, band.first);
    uint16_t* row = target + static_cast<ptrdiff_t>(firstRow) * source.pitch;
    uint32_t* work = rowWork != nullptr ? rowWork + firstRow : nullptr;

    // The filler is chosen once for the whole triangle.
    if (triangle.blendMode == blendAdditive)
        walkSegments<SpanFiller::additive>(source, row, work, edges[longEdgeRecord], shortEdges, segments,
                                           longEdgeOnLeft);
    else
        walkSegments<SpanFiller::opaque>(source, row, work, edges[longEdgeRecord], shortEdges, segments,
                                         longEdgeOnLeft);
}
