// The object file reader: LightWave objects and the raw layout, in a counting and a reading pass.
#pragma once

#include "assets/byte_reader.h"
#include "scene/mesh.h"

struct Demo;

// Triangle indices are stored in 16 bits, so no index above this can be kept.
constexpr uint32_t largestPointIndex = 32767;

// Counting pass for one object file: prints a LightWave object's point and triangle counts,
// adds both to Scene::totalPoints and Scene::totalTriangles and returns them.
ObjectCounts countObjectFile(Demo& demo, const char* path, ByteView image);

// Reading pass for object `object`: appends its points and triangles at the running ends
// (Assets::pointsRead, Assets::trianglesRead), prints a LightWave object's two counts and fills
// its ObjectCounts entry. The counts must equal those of the counting pass.
void readObjectFile(Demo& demo, const char* path, ByteView image, int object);
