// Small mesh helpers shared by the builders and the writers.
#include "tools/data/mesh.h"

#include <algorithm>
#include <cmath>

namespace datamaker {

// Vector lengths and whole-mesh operations that treat a polygon as a fan around its first corner
// or change its winding, slot or point indices in place.
float length(Vec3 a) { return std::sqrt(dot(a, a)); }

// A zero vector comes back unchanged instead of being divided by zero.
Vec3 normalized(Vec3 a) {
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : a;
}

int triangleCount(const Mesh& mesh) {
    int count = 0;
    for (const Polygon& polygon : mesh.polygons) count += std::max(0, int(polygon.corners.size()) - 2);
    return count;
}

// Sums p0 . (p1 x p2), six times the tetrahedron each triangle forms with the origin. Points are a
// separate argument, so the same polygons can be measured with another shape's points.
double signedVolume6(const Mesh& mesh, const std::vector<Vec3>& points) {
    double sum = 0;
    for (const Polygon& polygon : mesh.polygons) {
        const Vec3& p0 = points[polygon.corners[0].point];
        for (size_t k = 1; k + 1 < polygon.corners.size(); ++k) {
            const Vec3& p1 = points[polygon.corners[k].point];
            const Vec3& p2 = points[polygon.corners[k + 1].point];
            sum += double(dot(p0, cross(p1, p2)));
        }
    }
    return sum;
}

void reverseWinding(Mesh& mesh) {
    for (Polygon& polygon : mesh.polygons) std::reverse(polygon.corners.begin(), polygon.corners.end());
}

void paintSlot(Mesh& mesh, int slot) {
    for (Polygon& polygon : mesh.polygons) polygon.slot = slot;
}

void appendMesh(Mesh& mesh, const Mesh& other) {
    // Taken before the insertion: with 8 points present, the other mesh's point 0 becomes point 8.
    int base = int(mesh.points.size());
    mesh.points.insert(mesh.points.end(), other.points.begin(), other.points.end());
    for (Polygon polygon : other.polygons) {
        for (Corner& corner : polygon.corners) corner.point += base;
        mesh.polygons.push_back(polygon);
    }
}

}  // namespace datamaker
