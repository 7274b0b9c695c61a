// The triangles' texture data ("data/3ddataNN"): one 64-byte record per triangle of an object.
#pragma once

#include <cstdint>

#include "ground/platform_hooks.h"
#include "ground/problem.h"
#include "scene/mesh.h"

// The texture data of a triangle whose 3ddata file is not exactly the right size: corners at
// texels (2, 2), (200, 200), (0, 200), (2, 2) of the third texture slot; bytes 20..63 zero.
constexpr TriangleAttributeRecord defaultAttributeRecord = {{0x01, 0x00, 0x01, 0x00, 0x64, 0x00, 0x64, 0x00, 0x00,
                                                            0x00, 0x64, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04}};

// Reads the records of an object's `triangles` triangles from the file at path when it holds
// exactly that many, otherwise fills every one with the default record; every record is written,
// whatever the block held before. A texture offset that does not start a whole texture inside
// the bank is a file problem.
Problem readTriangleAttributes(const FileAccess& files, const char* path, TriangleAttributeRecord* records,
                               int32_t triangles);
