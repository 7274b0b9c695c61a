// Writers for the object files (LightWave LWOB or the raw layout) and their 3ddata records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/data/byte_writer.h"
#include "tools/data/mesh.h"

namespace datamaker {

constexpr int textureSlotBytes = 256 * 256 * 2;
constexpr int triangleRecordBytes = 64;
constexpr int texelScale = 128;  // texel coordinates are stored in 1/128 texel

// The chunks of a LightWave object file (FORM/LWOB, big-endian), written as they are given and
// in the order they are called: writeLwob checks a mesh and writes it with them, and the tests
// build unusual and damaged files with them.
class LwobWriter {
public:
    LwobWriter();  // FORM, its length to come, LWOB
    // PNTS: x, y, z of every point.
    void points(const std::vector<Vec3>& points);
    // SRFS: the surface names, each null-terminated and padded to an even length.
    void surfaceNames(const std::vector<std::string>& names);
    // POLS: each polygon's corner count, its point indices and its surface (from 1).
    void polygons(const std::vector<std::vector<uint16_t>>& polygons, uint16_t surface);
    // SURF: a surface's name, colour (COLR), smoothing (FLAG) and 80 % diffuse (DIFF).
    void surface(const std::string& name, float red, float green, float blue);
    size_t size() const { return out_.size(); }
    // The file, with FORM's length filled in.
    Bytes finish();

private:
    size_t beginChunk(const char (&tag)[5]);
    void endChunk(size_t lengthAt);
    ByteWriter out_;
};

// A LightWave object file: FORM/LWOB with PNTS, SRFS, POLS and SURF chunks, big-endian,
// surface names null-terminated and padded to an even length. The demo looks for chunk tags at
// multiples of four bytes, so the surface name is checked to keep POLS on such an offset.
Bytes writeLwob(const Mesh& mesh);

// The raw little-endian layout: point count, triangle count, points (x, y, z, w) and fan
// triangles as four 16-bit indices (the fourth repeats the first).
Bytes writeRawObject(const Mesh& mesh);

// One 64-byte record per fan triangle, in the order the demo cuts them: corner texels of the
// three corners and of the polygon's first corner (big-endian, 1/128 texel), then the byte
// offset of the texture slot.
Bytes writeTriangleData(const Mesh& mesh);

}  // namespace datamaker
