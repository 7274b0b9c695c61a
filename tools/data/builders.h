// Mesh builders: parametric grids (sphere and torus topology), the tunnel, flat and faceted shapes.
#pragma once

#include <functional>

#include "tools/data/mesh.h"

namespace datamaker {

constexpr float pi = 3.14159265358979f;

// How a grid's texture is laid out: the rows (u) and the columns (v) of the grid cells are split
// into tiles; each tile spans the texture's 0..255 once, and with mirroring every second tile
// runs backwards, so even non-repeating pictures meet without a seam.
struct UvLayout {
    int rowTiles = 1;
    int columnTiles = 1;
    bool mirrorRows = false;
    bool mirrorColumns = false;
};

// A closed surface of sphere topology given by latitude (0 at the top, pi at the bottom) and
// longitude (0..2 pi). The top is -y, because the screen's y grows downwards.
using SphereShape = std::function<Vec3(float latitude, float longitude)>;

// Point on the unit sphere at (latitude, longitude).
Vec3 sphereDirection(float latitude, float longitude);

// Topology shared by every shape of one morphing object: point 0 is the top pole, then `rings`
// rings of `segments` points from the top down, then the bottom pole. Seen from outside unless
// `inside`. The winding is checked against the enclosed volume of the first shape.
Mesh sphereGrid(int rings, int segments, const SphereShape& shape, UvLayout layout, bool inside = false);

// The points of another shape on the same grid (for morph targets).
std::vector<Vec3> sphereGridPoints(int rings, int segments, const SphereShape& shape);

// A closed surface of torus topology: `around` steps of the main circle, `tube` steps around
// the tube; the shape takes both angles (0..2 pi).
using TorusShape = std::function<Vec3(float around, float tube)>;
Mesh torusGrid(int around, int tube, const TorusShape& shape, UvLayout layout);

// Sphere-topology shapes, all of radius about `radius`.
SphereShape roundSphere(float radius);
SphereShape blobSphere(float radius, float bumps);           // gently lumpy sphere
SphereShape spikyStar(float radius, float spike, int sharpness);  // spikes on the 12 icosahedron corners
SphereShape hornTorus(float radius);                         // a torus whose hole closes at the centre
SphereShape roundedCube(float radius, float exponent);       // superellipsoid, corners rounded
SphereShape diamondShape(float radius);                      // octahedron with softened edges
SphereShape flowerShape(float radius, int petals);           // petals round the equator
SphereShape twistedShape(const SphereShape& base, float turns);  // twisted about the vertical axis

// Torus-topology shapes.
TorusShape plainTorus(float major, float minor);
TorusShape twistedTorus(float major, float minor, int lobes);  // tube with a lobed, twisting section
TorusShape torusKnot(float scale, float tubeRadius, int p, int q);

// The tunnel: a ribbed funnel along z seen from inside, open at the near end (+z), closed by a
// cone whose point lies one ring beyond the far end.
Mesh tunnel(float nearZ, float farZ, float nearRadius, float farRadius, int rings, int segments, int ribs,
            UvLayout layout);

// A flat disc in the xy plane facing the eye (+z), texture mapped straight across it.
Mesh flatDisc(float radius, int segments);

// Faceted cut gem (every facet its own points, so facets stay flat in the shading).
Mesh cutGem(float radius, int sides);

// Small solids for the objects never shown.
Mesh tetrahedron(float radius);
Mesh cube(float radius);
Mesh octahedron(float radius);
Mesh pyramid(float radius);
Mesh prism(float radius, int sides);

// Moves every point.
void transformPoints(Mesh& mesh, const std::function<Vec3(Vec3)>& move);

}  // namespace datamaker
