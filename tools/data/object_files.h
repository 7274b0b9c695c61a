// Writers for the object files (LightWave LWOB or the raw layout) and their 3ddata records.
#pragma once

#include "tools/data/byte_writer.h"
#include "tools/data/mesh.h"

namespace datamaker {

constexpr int textureSlotBytes = 256 * 256 * 2;
constexpr int triangleRecordBytes = 64;
constexpr int texelScale = 128;  // texel coordinates are stored in 1/128 texel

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
