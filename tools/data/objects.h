// The demo's 29 objects and the morph shapes of objects 0 to 3.
#pragma once

#include <vector>

#include "tools/data/mesh.h"

namespace datamaker {

constexpr int objectCount = 29;

struct DemoObject {
    Mesh mesh;
    bool raw = false;  // written in the raw little-endian layout instead of LightWave's
};

// Objects in object order (object i is "data/3dobjekt" numbered i + 1).
std::vector<DemoObject> buildObjects();

// A morph shape: the points of one object at file scale, in that object's point order.
struct MorphShape {
    int object = 0;
    std::vector<Vec3> points;
};

// Shapes 0 to 11 as the morph cycles use them (0..2 object 0, 3..5 object 1, 6..9 object 3,
// 10..11 object 2), followed by spare shapes for the last numbered animation files.
std::vector<MorphShape> buildMorphShapes();

}  // namespace datamaker
