// The object file reader: LightWave objects and the raw layout, in a counting and a reading pass.
#pragma once

#include "assets/file_reader.h"
#include "scene/mesh.h"
#include "ground/byte_reader.h"

// Triangle indices are stored in 16 bits, so no index above this can be kept.
constexpr uint32_t largestPointIndex = 32767;

// Counting pass for one object file: its point and triangle counts into counts; a LightWave
// object's two counts are printed.
Problem countObjectFile(ByteView image, ObjectCounts& counts);

// Reading pass for one object file: its points into points[0 ..], its triangles (indices
// relative to the object) into triangles[0 ..]; a LightWave object's two counts are printed.
// The counts must equal those of the counting pass, which sized both arrays.
Problem readObjectFile(ByteView image, ObjectCounts counted, Point4* points, ObjectTriangle* triangles);
