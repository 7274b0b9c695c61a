// State of the polygon renderer: shade table, depth buckets, the triangle being drawn, target.
#pragma once

#include <cstdint>

#include "scene/mesh.h"

struct Demo;
struct TriangleRecord;
struct EdgeRecord;

constexpr int depthBucketCount = 1100;
constexpr float nearZ = 120.0f;
constexpr int gouraudLevels = 32;
constexpr int gouraudColours = 32768;

struct Renderer {
    uint16_t* gouraudTable = nullptr;       // gouraudColours x gouraudLevels, (colour << 5) | level
    FaceNode** depthBuckets = nullptr;      // depthBucketCount heads
    TriangleRecord* triangleRecord = nullptr;
    EdgeRecord* edgeRecords = nullptr;      // three per triangle
    uint16_t* renderTarget = nullptr;
    int32_t renderPitch = 0;
};

void buildGouraudTable(Demo& demo);
void clearDepthBuckets(Demo& demo);
void sortFaces(Demo& demo);
void drawDepthBuckets(Demo& demo);
