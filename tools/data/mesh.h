// Polygon meshes as the data maker builds them: points, polygons with per-corner texels, one texture slot each.
#pragma once

#include <string>
#include <vector>

namespace datamaker {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Vec3 a);
Vec3 normalized(Vec3 a);

// One polygon corner: a point index and its texel coordinates. u selects the texture row,
// v the column; both lie in 0..255.
struct Corner {
    int point = 0;
    float u = 0, v = 0;
};

struct Polygon {
    std::vector<Corner> corners;
    int slot = 2;  // texture slot of the bank the polygon is painted from
};

// Point coordinates are in file units: the demo multiplies them by 40 when it loads them.
// Polygons are wound clockwise seen from their visible side, as LightWave keeps them: for each
// fan triangle (c0, ck, ck+1), (ck - c0) x (ck+1 - c0) points out of the visible side.
struct Mesh {
    std::string surface;  // LightWave surface name
    float red = 0.8f, green = 0.8f, blue = 0.8f;  // surface colour for other tools
    std::vector<Vec3> points;
    std::vector<Polygon> polygons;
};

// Triangles the demo cuts from the polygons (fans): n - 2 per polygon of n corners.
int triangleCount(const Mesh& mesh);

// Six times the signed volume enclosed, summed over the fan triangles: positive when a closed
// mesh is wound to be seen from outside, negative when it is wound to be seen from inside.
double signedVolume6(const Mesh& mesh, const std::vector<Vec3>& points);

void reverseWinding(Mesh& mesh);

// Sets every polygon's texture slot.
void paintSlot(Mesh& mesh, int slot);

// Appends other's points and polygons to mesh.
void appendMesh(Mesh& mesh, const Mesh& other);

}  // namespace datamaker
