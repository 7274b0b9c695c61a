// What each object of the demo looks like: meshes, texture slots and morph shapes.
#include "tools/data/objects.h"

#include <cmath>

#include "tools/data/builders.h"

namespace datamaker {

namespace {

// Texture slots of the bank (slot n + 1 holds "data/textureNN" with NN = n).
enum Slot : int {
    alienCellsSlot = 0,
    bronzeScalesSlot = 1,
    plasmaSlot = 2,
    techPanelsSlot = 3,
    nebulaSlot = 4,
    latticeSlot = 5,
    flareSlot = 6,
    glowGridSlot = 7,
    haloSlot = 8,
    marbleSlot = 10,
    copperSlot = 11,
    checkerSlot = 12,
    crystalSlot = 13,
    lavaSlot = 14,
    chromeSlot = 15,
    circuitSlot = 16,
    hotStarSlot = 18,
    neonSlot = 19,
    domeSlot = 20,    // rippled by the water in the last part
    tunnelSlot = 21,  // the water's target from the start
    goldSlot = 22,
    // Slots 9, 17 and 23 hold the pictures the water refracts; no object reads them directly.
};

// Grids of the morphing objects; every shape of an object uses its object's grid.
struct Grid {
    int rings, segments;
};
constexpr Grid centrepieceGrid{17, 24};  // object 0
constexpr Grid satelliteGrid{10, 14};    // object 1
constexpr Grid coreGrid{10, 16};         // object 2
constexpr Grid changelingGrid{20, 28};   // object 3

// Names the mesh's surface, gives it a colour for other tools and paints it from one slot.
Mesh finish(Mesh mesh, const char* surface, int slot, float red, float green, float blue) {
    mesh.surface = surface;
    mesh.red = red;
    mesh.green = green;
    mesh.blue = blue;
    paintSlot(mesh, slot);
    return mesh;
}

Vec3 rotateAboutX(Vec3 p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}

Vec3 rotateAboutY(Vec3 p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

// Three thin rings round the pulsing core, standing on the vertical axis a third of a turn
// apart like an armillary sphere, so they are never all seen edge-on at once.
Mesh orbitRings() {
    Mesh rings;
    const float radii[3] = {1.75f, 2.1f, 2.45f};
    const float turns[3] = {0.0f, pi / 3.0f, -pi / 3.0f};
    for (int i = 0; i < 3; ++i) {
        Mesh ring = torusGrid(40, 8, plainTorus(radii[i], 0.11f), {4, 1, false, false});
        transformPoints(ring, [&](Vec3 p) { return rotateAboutY(rotateAboutX(p, 0.5f * pi), turns[i]); });
        appendMesh(rings, ring);
    }
    return rings;
}

SphereShape twistedCube(float radius, float exponent, float turnsPerUnit) {
    return twistedShape(roundedCube(radius, exponent), turnsPerUnit);
}

}  // namespace

// The cast, in file units (x 40 on loading). The screen is covered in every scene: the opening
// runs inside the tunnel (18); the later scenes run inside large rooms around the camera (17, 16,
// 14, 6), wound to be seen from inside, so nothing leaves trails. Around them:
//   0, 1      lit morphing centrepiece (radius ~2) and its small satellite (~0.9)
//   19        a flat glowing flare facing the eye, drawn additively
//   8, 9, 10  three small shapes side by side: a twisted ring, a rounded dice, a cut gem
//   12, 13    additive glowing shell and halo, around the satellite and later on their own
//   15        a trefoil knot in the machine hall (16)
//   2, 11     the pulsing lava core and its rings in the lattice cage (14)
//   20, 21    additive hot star and neon ring under the sky dome (6)
//   3         the large gold morphing shape under the rippling dome
//   4, 5, 7, 22..28  small solids that are never shown; 27 and 28 in the raw layout
std::vector<DemoObject> buildObjects() {
    std::vector<DemoObject> objects(objectCount);
    auto set = [&](int index, Mesh mesh, bool raw = false) {
        objects[index].mesh = std::move(mesh);
        objects[index].raw = raw;
    };
    const UvLayout cells{3, 4, false, false};
    set(0, finish(sphereGrid(centrepieceGrid.rings, centrepieceGrid.segments, blobSphere(2.0f, 0.08f), cells),
                  "Centrepiece", alienCellsSlot, 0.5f, 0.9f, 0.4f));
    set(1, finish(sphereGrid(satelliteGrid.rings, satelliteGrid.segments, roundedCube(0.8f, 6.0f), {1, 2, false, false}),
                  "Moonlet", copperSlot, 0.9f, 0.5f, 0.3f));
    set(2, finish(sphereGrid(coreGrid.rings, coreGrid.segments, roundSphere(0.75f), {1, 2, false, false}), "CoreOrb",
                  lavaSlot, 1.0f, 0.4f, 0.1f));
    set(3, finish(sphereGrid(changelingGrid.rings, changelingGrid.segments, blobSphere(2.6f, 0.1f), {3, 4, false, false}),
                  "Changeling", goldSlot, 1.0f, 0.8f, 0.3f));
    set(4, finish(tetrahedron(0.8f), "Tetrahedron", marbleSlot, 0.9f, 0.9f, 0.9f));
    set(5, finish(cube(0.8f), "Hexahedron", marbleSlot, 0.9f, 0.9f, 0.9f));
    set(6, finish(sphereGrid(14, 24, roundSphere(12.0f), {1, 2, false, true}, true), "SkyDome", domeSlot, 0.2f, 0.4f, 0.6f));
    set(7, finish(octahedron(0.8f), "Octahedron", bronzeScalesSlot, 0.8f, 0.6f, 0.3f));
    set(8, finish(torusGrid(32, 12, twistedTorus(0.8f, 0.27f, 3), {2, 1, false, false}), "Twister", chromeSlot, 0.8f,
                  0.3f, 0.9f));
    set(9, finish(sphereGrid(12, 16, roundedCube(0.85f, 6.0f), {1, 4, false, false}), "RoundedDice", checkerSlot, 0.9f,
                  0.9f, 0.3f));
    set(10, finish(cutGem(1.05f, 8), "CutGem", crystalSlot, 0.4f, 0.5f, 1.0f));
    set(11, finish(orbitRings(), "OrbitRings", chromeSlot, 0.8f, 0.85f, 0.9f));
    set(12, finish(sphereGrid(12, 20, roundSphere(1.45f), {1, 2, false, false}), "LightShell", glowGridSlot, 0.2f, 0.6f,
                   1.0f));
    set(13, finish(torusGrid(36, 8, plainTorus(1.9f, 0.18f), {3, 1, false, false}), "GlowingHalo", haloSlot, 1.0f, 0.4f,
                   0.7f));
    set(14, finish(sphereGrid(14, 24, roundSphere(11.5f), {3, 4, false, false}, true), "LatticeCage", latticeSlot, 0.2f,
                   0.5f, 0.9f));
    set(15, finish(torusGrid(96, 10, torusKnot(2.0f, 0.3f, 2, 3), {6, 1, false, false}), "TrefoilKnot", circuitSlot,
                   0.2f, 0.6f, 0.3f));
    set(16, finish(sphereGrid(11, 16, roundedCube(11.0f, 4.0f), {4, 4, false, false}, true), "MachineHall", techPanelsSlot,
                   0.4f, 0.45f, 0.55f));
    set(17, finish(sphereGrid(14, 24, roundSphere(12.0f), {3, 4, false, false}, true), "StarSphere", nebulaSlot, 0.3f,
                   0.1f, 0.4f));
    set(18, finish(tunnel(12.75f, -8.0f, 6.0f, 2.2f, 29, 32, 8, {3, 4, true, true}), "TunnelWall", tunnelSlot, 0.3f,
                   0.6f, 0.9f));
    set(19, finish(flatDisc(1.8f, 16), "BrightFlare", flareSlot, 1.0f, 0.8f, 0.5f));
    set(20, finish(sphereGrid(12, 16, spikyStar(1.1f, 0.9f, 8), {1, 2, false, false}), "HotStar", hotStarSlot, 1.0f, 0.7f,
                   0.2f));
    set(21, finish(torusGrid(32, 10, twistedTorus(1.3f, 0.28f, 2), {2, 1, false, false}), "NeonCircle", neonSlot, 0.3f,
                   0.9f, 1.0f));
    set(22, finish(sphereGrid(6, 8, blobSphere(0.6f, 0.1f), {1, 1, false, false}), "Pebble", marbleSlot, 0.7f, 0.7f, 0.7f));
    set(23, finish(pyramid(0.8f), "Pyramid", bronzeScalesSlot, 0.8f, 0.6f, 0.3f));
    set(24, finish(prism(0.7f, 6), "Column", copperSlot, 0.9f, 0.5f, 0.3f));
    set(25, finish(torusGrid(16, 6, plainTorus(0.7f, 0.25f), {1, 1, false, false}), "SmallTorus", plasmaSlot, 0.8f, 0.3f,
                   0.9f));
    set(26, finish(cutGem(0.6f, 6), "SmallJewel", crystalSlot, 0.4f, 0.5f, 1.0f));
    set(27, finish(cube(0.8f), "RawCube", checkerSlot, 0.9f, 0.9f, 0.3f), true);
    set(28, finish(tetrahedron(0.8f), "RawTetrahedron", checkerSlot, 0.9f, 0.9f, 0.3f), true);
    return objects;
}

std::vector<MorphShape> buildMorphShapes() {
    auto shape = [](int object, Grid grid, const SphereShape& form) {
        return MorphShape{object, sphereGridPoints(grid.rings, grid.segments, form)};
    };
    return {
        shape(0, centrepieceGrid, blobSphere(2.0f, 0.08f)),
        shape(0, centrepieceGrid, hornTorus(2.4f)),
        shape(0, centrepieceGrid, spikyStar(1.85f, 0.55f, 8)),
        shape(1, satelliteGrid, roundedCube(0.8f, 6.0f)),
        shape(1, satelliteGrid, diamondShape(0.9f)),
        shape(1, satelliteGrid, twistedCube(0.8f, 4.0f, 1.2f)),
        shape(3, changelingGrid, blobSphere(2.6f, 0.1f)),
        shape(3, changelingGrid, twistedCube(2.3f, 5.0f, 0.45f)),
        shape(3, changelingGrid, hornTorus(3.1f)),
        shape(3, changelingGrid, spikyStar(2.5f, 0.55f, 10)),
        shape(2, coreGrid, roundSphere(0.75f)),
        shape(2, coreGrid, spikyStar(0.9f, 0.9f, 6)),
        // Spares for the last numbered files.
        shape(3, changelingGrid, flowerShape(2.5f, 7)),
        shape(3, changelingGrid, diamondShape(2.6f)),
        shape(2, coreGrid, roundedCube(0.8f, 4.0f)),
        shape(2, coreGrid, blobSphere(0.8f, 0.15f)),
    };
}

}  // namespace datamaker
