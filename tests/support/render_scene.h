// Small scenes for the transform, normal and renderer tests, in a demo laid out by start-up's
// block layout and set up by start-up's mesh set-up.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "render/scan.h"
#include "render/span.h"
#include "render/triangle.h"
#include "run/demo.h"
#include "ground/numeric.h"
#include "support/laid_out_demo.h"

struct TestMesh {
    std::vector<Point4> points;
    std::vector<std::array<int, 3>> triangles;   // object-relative corner indices
};

class RenderScene {
public:
    // Objects 0..meshes.size()-1 get the meshes, the others are empty. All records start with
    // centre (160, 100), every switch off; the gouraud table is built; the target is the chunky
    // buffer.
    explicit RenderScene(const std::vector<TestMesh>& meshes = {});

    Demo& demo() { return *demo_; }
    SceneObject& object(int i) { return demo_->scene.objectRecords[i]; }
    // Triangle t of object i and its global index.
    MeshTriangle& triangle(int object, int t) { return demo_->scene.meshBuffers[object].triangles[t]; }
    uint16_t* textureSlot(int slot) { return demo_->assets.textureBank + slot * textureSlotTexels; }
    uint16_t* guardSlot() { return demo_->assets.textureBank - textureSlotTexels; }
    std::span<uint16_t> target() { return {demo_->render.renderTarget, screenPixels}; }
    uint16_t pixel(int x, int y) const { return demo_->render.renderTarget[y * screenWidth + x]; }
    uint16_t gouraud(int colour, int level) const { return demo_->render.gouraudTable[gouraudIndex(colour, level)]; }

    // What the spans of the triangle record read: its texture in the bank, the shade table and
    // the target's pitch, as the renderer hands them to the scan.
    SpanSource spanSource() const;
    // Scans the triangle record into the render target.
    void scanTriangleRecord();

    // Gives a triangle its four (u, v) pairs in whole texels and a texture slot.
    void setTexture(int object, int t, std::array<std::array<int, 2>, 3> uv, int slot);

private:
    LaidOutDemo demo_;
};
