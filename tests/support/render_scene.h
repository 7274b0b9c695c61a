// Small hand-built scenes for the transform, normal and renderer tests: every array a Demo
// points at, owned here, laid out the way the start-up loader lays out the real ones.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "render/scan.h"
#include "render/span.h"
#include "render/triangle.h"
#include "shell/demo.h"
#include "shell/numeric.h"

struct TestMesh {
    std::vector<Point4> points;
    std::vector<std::array<int, 3>> triangles;   // object-relative corner indices
};

class RenderScene {
public:
    // Objects 0..meshes.size()-1 get the meshes, the others are empty. All records start with
    // centre (160, 100), every switch off; the gouraud table is built; the target is 320x200.
    explicit RenderScene(const std::vector<TestMesh>& meshes = {});

    Demo& demo() { return *demo_; }
    SceneObject& object(int i) { return objects_[i]; }
    // Triangle t of object i and its global index.
    MeshTriangle& triangle(int object, int t) { return demo_->scene.meshBuffers[object].triangles[t]; }
    uint16_t* textureSlot(int slot) { return demo_->assets.textureBank + slot * textureSlotTexels; }
    uint16_t* guardSlot() { return textureBank_.data(); }
    std::vector<uint16_t>& target() { return target_; }
    uint16_t pixel(int x, int y) const { return target_[y * screenWidth + x]; }
    uint16_t gouraud(int colour, int level) const { return gouraud_[gouraudIndex(colour, level)]; }

    // What the spans of the triangle record read: its texture in the bank, the shade table and
    // the target's pitch, as the renderer hands them to the scan.
    SpanSource spanSource() const;
    // Scans the triangle record into the render target.
    void scanTriangleRecord();

    // Gives a triangle its four (u, v) pairs in whole texels and a texture slot.
    void setTexture(int object, int t, std::array<std::array<int, 2>, 3> uv, int slot);

private:
    std::unique_ptr<Demo> demo_;
    std::vector<SceneObject> objects_;
    std::vector<ObjectCounts> counts_;
    std::vector<Point4> objectPoints_, viewPoints_, normals_;
    std::vector<int32_t> shades_;
    std::vector<MeshTriangle> triangles_;
    std::vector<TriangleIndices> indices_;
    std::vector<FaceNode> faceNodes_;
    std::vector<FaceNode*> buckets_;
    std::vector<uint16_t> gouraud_, textureBank_, target_;
    TriangleRecord triangleRecord_{};
    EdgeRecord edgeRecords_[3]{};
};
