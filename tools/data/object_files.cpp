// LightWave, raw and triangle-attribute writers.
#include "tools/data/object_files.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace datamaker {

namespace {

// IFF strings: the characters, a terminating zero, and one more zero if that makes the length odd.
void evenPaddedName(ByteWriter& out, const std::string& name) {
    for (char c : name) out.u8(uint8_t(c));
    out.u8(0);
    if ((name.size() + 1) % 2 != 0) out.u8(0);
}


// Opens a chunk; returns the position of its length word for patching.
size_t beginChunk(ByteWriter& out, const char (&tag)[5]) {
    out.tag(tag);
    size_t at = out.size();
    out.be32(0);
    return at;
}

void endChunk(ByteWriter& out, size_t lengthAt) { out.patchBe32(lengthAt, uint32_t(out.size() - lengthAt - 4)); }

void checkIndices(const Mesh& mesh) {
    if (mesh.points.size() > 32767) throw std::runtime_error(mesh.surface + ": too many points for 16-bit indices");
    for (const Polygon& polygon : mesh.polygons) {
        if (polygon.corners.size() < 3) throw std::runtime_error(mesh.surface + ": polygon with fewer than three corners");
        for (const Corner& corner : polygon.corners)
            if (corner.point < 0 || corner.point >= int(mesh.points.size()))
                throw std::runtime_error(mesh.surface + ": polygon corner outside the point list");
    }
}

uint16_t fileTexel(float texel) {
    float clamped = std::clamp(texel, 0.0f, 255.0f);
    return uint16_t(std::lround(clamped * texelScale));
}

uint8_t colourByte(float channel) { return uint8_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Bytes writeLwob(const Mesh& mesh) {
    checkIndices(mesh);
    if (mesh.surface.empty()) throw std::runtime_error("object without a surface name");
    ByteWriter out;
    out.tag("FORM");
    out.be32(0);
    out.tag("LWOB");

    size_t at = beginChunk(out, "PNTS");
    for (const Vec3& p : mesh.points) {
        out.beFloat(p.x);
        out.beFloat(p.y);
        out.beFloat(p.z);
    }
    endChunk(out, at);

    at = beginChunk(out, "SRFS");
    evenPaddedName(out, mesh.surface);
    endChunk(out, at);

    if (out.size() % 4 != 0)
        throw std::runtime_error(mesh.surface + ": surface name leaves POLS off a four-byte boundary");
    at = beginChunk(out, "POLS");
    for (const Polygon& polygon : mesh.polygons) {
        out.be16(uint16_t(polygon.corners.size()));
        for (const Corner& corner : polygon.corners) out.be16(uint16_t(corner.point));
        out.be16(1);  // the one surface of SRFS
    }
    endChunk(out, at);

    at = beginChunk(out, "SURF");
    evenPaddedName(out, mesh.surface);
    out.tag("COLR");
    out.be16(4);
    out.u8(colourByte(mesh.red));
    out.u8(colourByte(mesh.green));
    out.u8(colourByte(mesh.blue));
    out.u8(0);
    out.tag("FLAG");
    out.be16(2);
    out.be16(0x0004);  // smoothing
    out.tag("DIFF");
    out.be16(2);
    out.be16(205);  // 80 % diffuse, in 1/256
    endChunk(out, at);

    out.patchBe32(4, uint32_t(out.size() - 8));
    return out.take();
}

Bytes writeRawObject(const Mesh& mesh) {
    checkIndices(mesh);
    ByteWriter out;
    out.le32(uint32_t(mesh.points.size()));
    out.le32(uint32_t(triangleCount(mesh)));
    for (const Vec3& p : mesh.points) {
        out.leFloat(p.x);
        out.leFloat(p.y);
        out.leFloat(p.z);
        out.leFloat(0.0f);
    }
    for (const Polygon& polygon : mesh.polygons) {
        for (size_t k = 1; k + 1 < polygon.corners.size(); ++k) {
            out.le16(uint16_t(polygon.corners[0].point));
            out.le16(uint16_t(polygon.corners[k].point));
            out.le16(uint16_t(polygon.corners[k + 1].point));
            out.le16(uint16_t(polygon.corners[0].point));
        }
    }
    return out.take();
}

Bytes writeTriangleData(const Mesh& mesh) {
    ByteWriter out;
    for (const Polygon& polygon : mesh.polygons) {
        if (polygon.slot < 0 || polygon.slot > 24) throw std::runtime_error(mesh.surface + ": texture slot outside the bank");
        for (size_t k = 1; k + 1 < polygon.corners.size(); ++k) {
            const Corner* corners[4] = {&polygon.corners[0], &polygon.corners[k], &polygon.corners[k + 1],
                                        &polygon.corners[0]};
            for (const Corner* corner : corners) {
                out.be16(fileTexel(corner->u));
                out.be16(fileTexel(corner->v));
            }
            out.be32(uint32_t(polygon.slot * textureSlotBytes));
            for (int i = 20; i < triangleRecordBytes; ++i) out.u8(0);
        }
    }
    return out.take();
}

}  // namespace datamaker
