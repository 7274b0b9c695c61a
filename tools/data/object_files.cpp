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
    // "abc" takes 4 bytes with its terminator and needs no more; "abcd" takes 5 and gets a second
    // zero.
    if ((name.size() + 1) % 2 != 0) out.u8(0);
}

// Runs before the writers narrow point indices to 16 bits, so an index that would wrap or point
// nowhere throws instead of reaching the file. The limit keeps the highest index at 32766, which
// fits a signed 16-bit value too.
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

LwobWriter::LwobWriter() {
    out_.tag("FORM");
    // Placeholder at offset 4; finish() fills it in once the total length is known.
    out_.be32(0);
    out_.tag("LWOB");
}

// Opens a chunk; returns the position of its length word for patching.
size_t LwobWriter::beginChunk(const char (&tag)[5]) {
    out_.tag(tag);
    // Taken after the tag, so it marks the length word itself, as endChunk expects.
    size_t at = out_.size();
    out_.be32(0);
    return at;
}

// The extra 4 leaves the length word out of its own count. For two points in PNTS the word is at
// 16 and the buffer ends at 44, giving 44 - 16 - 4 = 24 bytes. No pad byte follows, because every
// chunk body written here has an even length.
void LwobWriter::endChunk(size_t lengthAt) { out_.patchBe32(lengthAt, uint32_t(out_.size() - lengthAt - 4)); }

void LwobWriter::points(const std::vector<Vec3>& points) {
    size_t at = beginChunk("PNTS");
    for (const Vec3& p : points) {
        out_.beFloat(p.x);
        out_.beFloat(p.y);
        out_.beFloat(p.z);
    }
    endChunk(at);
}

void LwobWriter::surfaceNames(const std::vector<std::string>& names) {
    size_t at = beginChunk("SRFS");
    for (const std::string& name : names) evenPaddedName(out_, name);
    endChunk(at);
}

void LwobWriter::polygons(const std::vector<std::vector<uint16_t>>& polygons, uint16_t surface) {
    size_t at = beginChunk("POLS");
    for (const std::vector<uint16_t>& polygon : polygons) {
        out_.be16(uint16_t(polygon.size()));
        for (uint16_t point : polygon) out_.be16(point);
        out_.be16(surface);
    }
    endChunk(at);
}

// The parts inside SURF carry 16-bit lengths, unlike the 32-bit ones of the chunks, and those
// lengths are fixed, so they need no patching.
void LwobWriter::surface(const std::string& name, float red, float green, float blue) {
    size_t at = beginChunk("SURF");
    evenPaddedName(out_, name);
    out_.tag("COLR");
    out_.be16(4);
    out_.u8(colourByte(red));
    out_.u8(colourByte(green));
    out_.u8(colourByte(blue));
    out_.u8(0);
    out_.tag("FLAG");
    out_.be16(2);
    out_.be16(0x0004);  // smoothing
    out_.tag("DIFF");
    out_.be16(2);
    out_.be16(205);  // 80 % diffuse, in 1/256
    endChunk(at);
}

// Counts everything after the length word, the LWOB tag included. The buffer is moved out, so this
// must be the last call on the writer.
Bytes LwobWriter::finish() {
    out_.patchBe32(4, uint32_t(out_.size() - 8));
    return out_.take();
}

Bytes writeLwob(const Mesh& mesh) {
    checkIndices(mesh);
    if (mesh.surface.empty()) throw std::runtime_error("object without a surface name");
    LwobWriter out;
    out.points(mesh.points);
    out.surfaceNames({mesh.surface});
    // With n points the chunks up to here take 28 + 12 n bytes plus the padded name, so the padded
    // name must be a multiple of four. "Sphere" pads to 8 and passes; "Torus" pads to 6 and
    // throws.
    if (out.size() % 4 != 0)
        throw std::runtime_error(mesh.surface + ": surface name leaves POLS off a four-byte boundary");
    std::vector<std::vector<uint16_t>> polygons;
    for (const Polygon& polygon : mesh.polygons) {
        std::vector<uint16_t>& points = polygons.emplace_back();
        for (const Corner& corner : polygon.corners) points.push_back(uint16_t(corner.point));
    }
    out.polygons(polygons, 1);  // the one surface of SRFS
    out.surface(mesh.surface, mesh.red, mesh.green, mesh.blue);
    return out.finish();
}

// Stores the fans already cut into triangles, after a point count and a triangle count.
// triangleCount must agree with the loop below: a polygon of 5 corners gives 3 triangles in both.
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
            // The first corner is repeated as a fourth index, making each triangle 8 bytes.
            out.le16(uint16_t(polygon.corners[0].point));
        }
    }
    return out.take();
}

// Cuts the fans in the same order as writeRawObject, so record n belongs to triangle n there.
// Changing the order in one of them would put texels on the wrong triangles.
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
            // The slot is stored as a byte offset into the texture bank, not as a number.
            out.be32(uint32_t(polygon.slot * textureSlotBytes));
            // Four corners of 4 bytes and the offset make 20 bytes; zeros fill the rest of the
            // record.
            for (int i = 20; i < triangleRecordBytes; ++i) out.u8(0);
        }
    }
    return out.take();
}

}  // namespace datamaker
