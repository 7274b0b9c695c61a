// Mesh builders: grids of sphere and torus topology, the tunnel, discs, gems and small solids.
#include "tools/data/builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace datamaker {

namespace {

// The texel span of grid cell `index` of `cells` along one texture axis.
std::pair<float, float> cellSpan(int index, int cells, int tiles, bool mirror) {
    // The cell count must be a multiple of the tile count, because a cell crossing a tile edge
    // would need two separate texel spans.
    if (tiles < 1 || cells % tiles != 0) throw std::runtime_error("grid cells do not split into whole texture tiles");
    int per = cells / tiles;
    int tile = index / per;
    int cell = index % per;
    // Cell 5 of 8 with 2 tiles is cell 1 of tile 1, four cells to a tile, so it spans 63.75 to
    // 127.5. Mirrored, the odd tile runs backwards and the span becomes 191.25 to 127.5;
    // neighbouring tiles then meet at the same texel instead of jumping from 255 to 0.
    float a = 255.0f * float(cell) / float(per);
    float b = 255.0f * float(cell + 1) / float(per);
    if (mirror && tile % 2 == 1) return {255.0f - a, 255.0f - b};
    return {a, b};
}

// Winds a closed mesh to be seen from outside (or from inside).
void orientClosed(Mesh& mesh, bool inside) {
    // One sign decides for the whole mesh, so the builders must wind all their polygons alike
    // before calling this. A positive volume is kept for an outside view and reversed for an
    // inside one.
    double volume = signedVolume6(mesh, mesh.points);
    if ((volume > 0) == inside) reverseWinding(mesh);
}

// A closed solid from shared corner points and faces, turned into flat facets: each face gets
// its own points so the vertex normals stay those of the face. Faces are texture mapped onto a
// disc of the texture.
Mesh facetedSolid(const std::vector<Vec3>& corners, const std::vector<std::vector<int>>& faces) {
    // The solids are convex: each face is wound to face away from the centre.
    Mesh shared;
    shared.points = corners;
    Vec3 centre;
    for (const Vec3& c : corners) centre = centre + c * (1.0f / float(corners.size()));
    for (const auto& face : faces) {
        Polygon polygon;
        Vec3 middle;
        for (int index : face) {
            polygon.corners.push_back({index, 0, 0});
            middle = middle + corners[index] * (1.0f / float(face.size()));
        }
        Vec3 p0 = corners[face[0]];
        // The normal comes from the first three corners, so they must not lie on one line. If it
        // points towards the centre, the face's corner order is reversed; callers may therefore
        // list a face in either direction, but its corners must follow its outline.
        Vec3 n = cross(corners[face[1]] - p0, corners[face[2]] - p0);
        if (dot(n, middle - centre) < 0) std::reverse(polygon.corners.begin(), polygon.corners.end());
        shared.polygons.push_back(polygon);
    }

    // The second pass copies the points once per face: a cube's 8 corners become 6 * 4 = 24
    // points. Sharing them would blend the normals of adjoining faces.
    Mesh mesh;
    for (const Polygon& face : shared.polygons) {
        Polygon polygon;
        int n = int(face.corners.size());
        for (int k = 0; k < n; ++k) {
            // The corners are spread evenly on a circle of radius 110 about texel 128, so
            // coordinates stay within 18 to 238. The first corner sits at 45 degrees, about
            // (205.8, 205.8), which makes a four-cornered face an upright square in the texture.
            float angle = 2.0f * pi * float(k) / float(n) + pi * 0.25f;
            mesh.points.push_back(shared.points[face.corners[k].point]);
            polygon.corners.push_back({int(mesh.points.size()) - 1, 128.0f + 110.0f * std::sin(angle),
                                       128.0f + 110.0f * std::cos(angle)});
        }
        mesh.polygons.push_back(polygon);
    }
    return mesh;
}

// A positive angle turns +x towards +z: a quarter turn takes (1, 0, 0) to (0, 0, 1).
Vec3 rotateAboutY(Vec3 p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

}  // namespace

// Latitude is counted from the -y pole, not from the equator: 0 gives (0, -1, 0), pi / 2 lies on
// the equator and pi gives (0, 1, 0).
Vec3 sphereDirection(float latitude, float longitude) {
    float s = std::sin(latitude);
    return {s * std::cos(longitude), -std::cos(latitude), s * std::sin(longitude)};
}

// The order is one pole, the rings, then the other pole, and sphereGrid's indices rely on it. With
// 3 rings of 8 segments there are 26 points, the rings at latitudes of 45, 90 and 135 degrees.
// Each pole is sampled once, at longitude 0, so a shape should give the same pole point for every
// longitude.
std::vector<Vec3> sphereGridPoints(int rings, int segments, const SphereShape& shape) {
    std::vector<Vec3> points;
    points.push_back(shape(0.0f, 0.0f));
    for (int ring = 1; ring <= rings; ++ring) {
        float latitude = pi * float(ring) / float(rings + 1);
        for (int j = 0; j < segments; ++j) points.push_back(shape(latitude, 2.0f * pi * float(j) / float(segments)));
    }
    points.push_back(shape(pi, 0.0f));
    return points;
}

Mesh sphereGrid(int rings, int segments, const SphereShape& shape, UvLayout layout, bool inside) {
    Mesh mesh;
    mesh.points = sphereGridPoints(rings, segments, shape);
    // Rings count from 1 because point 0 is the pole. The remainder joins the last column to the
    // first: with 8 segments at(2, 8) is at(2, 0), point 9.
    auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
    int bottom = 1 + rings * segments;
    // The two polar bands count as texture rows, so layout.rowTiles must divide rings + 1, and
    // layout.columnTiles must divide segments; otherwise cellSpan throws. At least one ring is
    // needed.
    int bands = rings + 1;
    for (int band = 0; band < bands; ++band) {
        auto [u0, u1] = cellSpan(band, bands, layout.rowTiles, layout.mirrorRows);
        for (int j = 0; j < segments; ++j) {
            auto [v0, v1] = cellSpan(j, segments, layout.columnTiles, layout.mirrorColumns);
            Polygon polygon;
            // At a pole the quad shrinks to a triangle whose tip takes the middle of the column's
            // span. Its corners run the same way round as the quads', which orientClosed needs.
            if (band == 0) {
                polygon.corners = {{0, u0, (v0 + v1) * 0.5f}, {at(1, j + 1), u1, v1}, {at(1, j), u1, v0}};
            } else if (band == bands - 1) {
                polygon.corners = {{at(rings, j), u0, v0}, {at(rings, j + 1), u0, v1}, {bottom, u1, (v0 + v1) * 0.5f}};
            } else {
                polygon.corners = {{at(band, j), u0, v0},
                                   {at(band, j + 1), u0, v1},
                                   {at(band + 1, j + 1), u1, v1},
                                   {at(band + 1, j), u1, v0}};
            }
            mesh.polygons.push_back(polygon);
        }
    }
    orientClosed(mesh, inside);
    return mesh;
}

Mesh torusGrid(int around, int tube, const TorusShape& shape, UvLayout layout) {
    Mesh mesh;
    for (int a = 0; a < around; ++a)
        for (int b = 0; b < tube; ++b)
            mesh.points.push_back(shape(2.0f * pi * float(a) / float(around), 2.0f * pi * float(b) / float(tube)));
    // Both directions wrap, so the grid has no poles and no doubled seam points: at(around, b) is
    // at(0, b). Texture spans do not wrap, so the last cell still ends at its own texel.
    auto at = [&](int a, int b) { return (a % around) * tube + (b % tube); };
    for (int a = 0; a < around; ++a) {
        auto [u0, u1] = cellSpan(a, around, layout.rowTiles, layout.mirrorRows);
        for (int b = 0; b < tube; ++b) {
            auto [v0, v1] = cellSpan(b, tube, layout.columnTiles, layout.mirrorColumns);
            Polygon polygon;
            polygon.corners = {{at(a, b), u0, v0}, {at(a + 1, b), u1, v0}, {at(a + 1, b + 1), u1, v1}, {at(a, b + 1), u0, v1}};
            mesh.polygons.push_back(polygon);
        }
    }
    orientClosed(mesh, false);
    return mesh;
}

SphereShape roundSphere(float radius) {
    // The parameters are captured by value because the returned shape is called after this
    // function has ended. The other shape makers do the same.
    return [=](float lat, float lon) { return sphereDirection(lat, lon) * radius; };
}

SphereShape blobSphere(float radius, float bumps) {
    return [=](float lat, float lon) {
        // The longitude term is multiplied by sin(3 * lat), which vanishes at both poles, so each
        // pole is a single point. With bumps 0.2 the factor is 1.1 at the poles and swings between
        // 0.9 and 1.3 round the equator.
        float r = 1.0f + bumps * std::sin(3.0f * lat) * std::cos(3.0f * lon) + 0.5f * bumps * std::cos(4.0f * lat);
        return sphereDirection(lat, lon) * (radius * r);
    };
}

SphereShape spikyStar(float radius, float spike, int sharpness) {
    // The twelve corners of an icosahedron.
    const float g = 1.61803399f;
    // The four sign choices, each in three cyclic arrangements of 0, 1 and g, give the twelve
    // corners, scaled to unit length so that the dot product below is a cosine.
    std::vector<Vec3> corners;
    for (float a : {-1.0f, 1.0f})
        for (float b : {-g, g}) {
            corners.push_back(normalized({0, a, b}));
            corners.push_back(normalized({a, b, 0}));
            corners.push_back(normalized({b, 0, a}));
        }
    return [=](float lat, float lon) {
        Vec3 d = sphereDirection(lat, lon);
        // best is the cosine of the angle to the nearest corner. It reaches 1 at a corner, where
        // the factor is 0.75 + spike, and a higher sharpness makes it fall off faster: with spike
        // 1 and sharpness 8, a cosine of 0.9 gives about 1.18.
        float best = 0;
        for (const Vec3& c : corners) best = std::max(best, dot(d, c));
        float r = 0.75f + spike * std::pow(best, float(sharpness));
        return d * (radius * r);
    };
}

SphereShape hornTorus(float radius) {
    return [=](float lat, float lon) {
        float tube = radius * 0.5f;
        // Latitude is stretched to a full circle round the tube, from pi down to -pi. Both poles
        // therefore land at the origin, where the hole has closed to a point, and latitude pi / 2
        // lies on the outer rim at the full radius.
        float alpha = pi - 2.0f * lat;
        float ring = tube + tube * std::cos(alpha);
        return Vec3{ring * std::cos(lon), -tube * std::sin(alpha) * 1.3f, ring * std::sin(lon)};
    };
}

SphereShape roundedCube(float radius, float exponent) {
    return [=](float lat, float lon) {
        Vec3 d = sphereDirection(lat, lon);
        // Dividing by this norm puts the point where |x|^e + |y|^e + |z|^e equals radius^e. An
        // exponent of 2 gives a sphere and larger ones approach a cube: with 8 the surface is at
        // radius along the axes but about 1.51 * radius along the diagonals.
        float n = std::pow(std::pow(std::fabs(d.x), exponent) + std::pow(std::fabs(d.y), exponent) +
                               std::pow(std::fabs(d.z), exponent),
                           1.0f / exponent);
        return d * (radius / n);
    };
}

SphereShape diamondShape(float radius) {
    return [=](float lat, float lon) {
        Vec3 d = sphereDirection(lat, lon);
        // The same norm as in roundedCube, with exponent 1.25 and its inverse 0.8. Being below 2
        // it draws the diagonals in, to about 0.72 * radius before the stretch in y, while the
        // axes keep the full radius.
        float n = std::pow(std::pow(std::fabs(d.x), 1.25f) + std::pow(std::fabs(d.y), 1.25f) +
                               std::pow(std::fabs(d.z), 1.25f),
                           0.8f);
        Vec3 p = d * (radius / n);
        p.y *= 1.25f;
        return p;
    };
}

SphereShape flowerShape(float radius, int petals) {
    return [=](float lat, float lon) {
        float s = std::sin(lat);
        // The squared sine fades the petals out towards the poles, so longitude no longer matters
        // there. On the equator the factor swings between 0.6 and 1.4.
        float r = 1.0f + 0.4f * s * s * std::cos(float(petals) * lon);
        Vec3 p = sphereDirection(lat, lon) * (radius * r);
        p.y *= 0.7f;
        return p;
    };
}

SphereShape twistedShape(const SphereShape& base, float turns) {
    return [=](float lat, float lon) {
        Vec3 p = base(lat, lon);
        // The angle is in radians and grows with height: turns = 2 at y = 0.5 turns the point by 1
        // radian. Points on the y axis stay put, so poles lying there remain single points.
        return rotateAboutY(p, turns * p.y);
    };
}

TorusShape plainTorus(float major, float minor) {
    return [=](float a, float b) {
        // b = 0 is the outer edge at major + minor and b = pi the inner one at major - minor, so a
        // hole remains only while minor is smaller than major.
        float ring = major + minor * std::cos(b);
        return Vec3{ring * std::cos(a), minor * std::sin(b), ring * std::sin(a)};
    };
}

TorusShape twistedTorus(float major, float minor, int lobes) {
    return [=](float a, float b) {
        // The tube's radius varies from 0.65 to 1.35 times minor. Adding 3 * a makes the lobes
        // wind round the ring, and as both factors are whole numbers the surface meets itself
        // after a full turn of a or b.
        float r = minor * (1.0f + 0.35f * std::cos(float(lobes) * b + 3.0f * a));
        float ring = major + r * std::cos(b);
        return Vec3{ring * std::cos(a), r * std::sin(b), ring * std::sin(a)};
    };
}

TorusShape torusKnot(float scale, float tubeRadius, int p, int q) {
    auto curve = [=](float t) {
        // The distance from the y axis runs from 1 to 3, so scale / 3 puts the curve's outermost
        // points at scale; the tube's radius comes on top. Whole p and q make the curve close
        // after 2 * pi.
        float r = 2.0f + std::cos(float(q) * t);
        return Vec3{r * std::cos(float(p) * t), std::sin(float(q) * t) * 1.2f, r * std::sin(float(p) * t)} * (scale / 3.0f);
    };
    return [=](float a, float b) {
        const float h = 0.001f;
        Vec3 c = curve(a);
        Vec3 tangent = normalized(curve(a + h) - curve(a - h));
        Vec3 bend = curve(a + h) - c * 2.0f + curve(a - h);
        Vec3 binormal = normalized(cross(tangent, bend));
        Vec3 normal = cross(binormal, tangent);
        // normal and binormal are unit vectors at right angles to the tangent, so b traces a
        // circle of tubeRadius across the curve.
        return c + (normal * std::cos(b) + binormal * std::sin(b)) * tubeRadius;
    };
}

Mesh tunnel(float nearZ, float farZ, float nearRadius, float farRadius, int rings, int segments, int ribs,
            UvLayout layout) {
    Mesh mesh;
    for (int k = 0; k <= rings; ++k) {
        float s = float(k) / float(rings);
        float z = nearZ + (farZ - nearZ) * s;
        // The ribs vary the straight taper by up to 15 percent. A whole number of waves fits the
        // length, so the first and last circles keep nearRadius and farRadius.
        float radius = (nearRadius + (farRadius - nearRadius) * s) * (1.0f + 0.15f * std::sin(2.0f * pi * float(ribs) * s));
        for (int j = 0; j < segments; ++j) {
            float angle = 2.0f * pi * float(j) / float(segments);
            mesh.points.push_back({radius * std::cos(angle), radius * std::sin(angle), z});
        }
    }
    int tip = int(mesh.points.size());
    // The far end closes in a point one ring step beyond farZ: from 0 to -100 with 10 rings the
    // tip lies at -110. The near end stays open.
    mesh.points.push_back({0, 0, farZ + (farZ - nearZ) / float(rings)});
    auto at = [&](int k, int j) { return k * segments + (j % segments); };
    // The cap is one more texture row after the wall's, so layout.rowTiles must divide rings + 1:
    // 15 rings allow 4 tiles.
    int bands = rings + 1;
    for (int k = 0; k < bands; ++k) {
        auto [u0, u1] = cellSpan(k, bands, layout.rowTiles, layout.mirrorRows);
        for (int j = 0; j < segments; ++j) {
            auto [v0, v1] = cellSpan(j, segments, layout.columnTiles, layout.mirrorColumns);
            Polygon polygon;
            if (k == rings)
                polygon.corners = {{at(k, j), u0, v0}, {at(k, j + 1), u0, v1}, {tip, u1, (v0 + v1) * 0.5f}};
            else
                polygon.corners = {{at(k, j), u0, v0}, {at(k, j + 1), u0, v1}, {at(k + 1, j + 1), u1, v1}, {at(k + 1, j), u1, v0}};
            mesh.polygons.push_back(polygon);
        }
    }
    // Seen from inside: the wall normals point towards the axis.
    double outward = 0;
    // The mesh is open at the near end, so the winding is judged by whether the normals point away
    // from the z axis, summed over all polygons. Their z part is left out because it says nothing
    // about that.
    for (const Polygon& polygon : mesh.polygons) {
        const Vec3& p0 = mesh.points[polygon.corners[0].point];
        Vec3 n = cross(mesh.points[polygon.corners[1].point] - p0, mesh.points[polygon.corners[2].point] - p0);
        outward += double(n.x * p0.x + n.y * p0.y);
    }
    if (outward > 0) reverseWinding(mesh);
    return mesh;
}

Mesh flatDisc(float radius, int segments) {
    Mesh mesh;
    mesh.points.push_back({0, 0, 0});
    for (int j = 0; j < segments; ++j) {
        float angle = 2.0f * pi * float(j) / float(segments);
        mesh.points.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    auto texel = [&](int index) {
        const Vec3& p = mesh.points[index];
        // The first texture coordinate follows y and the second x. The centre maps to 127.5 on
        // both, and the rim touches 0 and 255, so the disc shows the largest circle that fits the
        // texture.
        return Corner{index, 127.5f + 127.5f * p.y / radius, 127.5f + 127.5f * p.x / radius};
    };
    for (int j = 0; j < segments; ++j) {
        Polygon polygon;
        polygon.corners = {texel(0), texel(1 + j), texel(1 + (j + 1) % segments)};
        mesh.polygons.push_back(polygon);
    }
    // Facing the eye, which looks down the object's -z from +z.
    const Polygon& first = mesh.polygons[0];
    Vec3 p0 = mesh.points[first.corners[0].point];
    Vec3 n = cross(mesh.points[first.corners[1].point] - p0, mesh.points[first.corners[2].point] - p0);
    if (n.z < 0) reverseWinding(mesh);
    return mesh;
}

Mesh cutGem(float radius, int sides) {
    std::vector<Vec3> corners;
    std::vector<std::vector<int>> faces;
    for (int j = 0; j < sides; ++j) {  // girdle
        float a = 2.0f * pi * float(j) / float(sides);
        corners.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
    }
    for (int j = 0; j < sides; ++j) {  // table rim
        // The half step sets each table corner midway between two girdle corners, and the crown
        // becomes a zigzag of triangles. Indices 0 to sides - 1 are the girdle, the next sides are
        // the table rim, and the tip comes last: 17 points for 8 sides.
        float a = 2.0f * pi * (float(j) + 0.5f) / float(sides);
        corners.push_back({radius * 0.6f * std::cos(a), -radius * 0.42f, radius * 0.6f * std::sin(a)});
    }
    int tip = int(corners.size());
    corners.push_back({0, radius * 0.95f, 0});
    std::vector<int> table;
    // Faces are listed here without regard to their direction, since facetedSolid turns each one
    // outwards.
    for (int j = 0; j < sides; ++j) table.push_back(sides + j);
    faces.push_back(table);
    for (int j = 0; j < sides; ++j) {
        int next = (j + 1) % sides;
        faces.push_back({j, next, sides + j});                  // crown, upward triangles
        faces.push_back({sides + j, next, sides + next});       // crown, downward triangles
        faces.push_back({j, tip, next});                        // pavilion
    }
    return facetedSolid(corners, faces);
}

Mesh tetrahedron(float radius) {
    // A corner (r, r, r) lies r * sqrt(3) from the centre, so this puts the corners at exactly
    // radius. cube does the same.
    float r = radius / std::sqrt(3.0f);
    return facetedSolid({{r, r, r}, {r, -r, -r}, {-r, r, -r}, {-r, -r, r}}, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
}

Mesh cube(float radius) {
    float r = radius / std::sqrt(3.0f);
    std::vector<Vec3> c;
    // The bits of i choose the signs of x, y and z: corner 5, binary 101, is (r, -r, r). The faces
    // below must go round the edge, hence 0, 1, 3, 2; the order 0, 1, 2, 3 would cross over.
    for (int i = 0; i < 8; ++i) c.push_back({i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r});
    return facetedSolid(c, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
}

Mesh octahedron(float radius) {
    float r = radius;
    return facetedSolid({{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}},
                        {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

Mesh pyramid(float radius) {
    // Only the apex lies at radius; the base corners, at 0.7 * radius on each axis, are about 1.21
    // * radius from the origin.
    float r = radius * 0.7f;
    return facetedSolid({{-r, r, -r}, {r, r, -r}, {r, r, r}, {-r, r, r}, {0, -radius, 0}},
                        {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});
}

Mesh prism(float radius, int sides) {
    std::vector<Vec3> c;
    for (int j = 0; j < sides; ++j) {
        float a = 2.0f * pi * float(j) / float(sides);
        // Corners are stored in pairs, the even index at -radius and the odd one at +radius in y,
        // so side j joins pairs j and j + 1. The edges of the ends lie about 1.41 * radius from
        // the origin.
        c.push_back({radius * std::cos(a), -radius, radius * std::sin(a)});
        c.push_back({radius * std::cos(a), radius, radius * std::sin(a)});
    }
    std::vector<std::vector<int>> faces;
    std::vector<int> top, bottom;
    for (int j = 0; j < sides; ++j) {
        int next = (j + 1) % sides;
        faces.push_back({2 * j, 2 * next, 2 * next + 1, 2 * j + 1});
        top.push_back(2 * j);
        // Lists the odd corners backwards, 7, 5, 3, 1 for four sides, opposite to the other end's
        // order.
        bottom.push_back(2 * (sides - 1 - j) + 1);
    }
    faces.push_back(top);
    faces.push_back(bottom);
    return facetedSolid(c, faces);
}

void transformPoints(Mesh& mesh, const std::function<Vec3(Vec3)>& move) {
    // Only the points change. The corner order stays as it was, so a move that mirrors the mesh
    // would also flip the side its faces are seen from.
    for (Vec3& p : mesh.points) p = move(p);
}

}  // namespace datamaker
