// Small scenes for the transform, normal and renderer tests, in the scene's and renderer's own
// records (no Demo) set up by start-up's mesh set-up; and the same in a laid-out demo for the
// script's tests.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "render/scan.h"
#include "render/span.h"
#include "render/triangle.h"
#include "ground/numeric.h"
#include "run/demo.h"
#include "support/laid_out_demo.h"
#include "support/scene_records.h"

struct TestMesh {
    std::vector<Point4> points;
    std::vector<std::array<int, 3>> triangles;   // object-relative corner indices
};

class RenderScene {
public:
    // Objects 0..meshes.size()-1 get the meshes, the others are empty. All records start with
    // centre (160, 100), every switch off; the gouraud table is built; the target is 320x200.
    explicit RenderScene(const std::vector<TestMesh>& meshes = {});
    // The same scene in a demo laid out by start-up's block layout, drawing into its chunky
    // buffer: for the script's tests, which step the whole demo.
    struct InDemo {};
    RenderScene(const std::vector<TestMesh>& meshes, InDemo);

    Scene& scene() { return *scene_; }
    Renderer& render() { return *render_; }
    uint16_t* textureBank() { return textureBank_; }
    // The laid-out demo of a scene made InDemo.
    Demo& demo() { return *demo_; }
    SceneObject& object(int i) { return scene().objectRecords[i]; }
    // Triangle t of object i and its global index.
    MeshTriangle& triangle(int object, int t) { return scene().meshBuffers[object].triangles[t]; }
    uint16_t* textureSlot(int slot) { return textureBank() + slot * textureSlotTexels; }
    uint16_t* guardSlot() { return textureBank() - textureSlotTexels; }
    std::span<uint16_t> target() { return {render_->renderTarget, screenPixels}; }
    uint16_t pixel(int x, int y) const { return render_->renderTarget[y * screenWidth + x]; }
    uint16_t gouraud(int colour, int level) const { return render_->gouraudTable[gouraudIndex(colour, level)]; }

    // What the spans of the triangle record read: its texture in the bank, the shade table and
    // the target's pitch, as the renderer hands them to the scan.
    SpanSource spanSource() const;
    // Scans the triangle record into the render target.
    void scanTriangleRecord();

    // Gives a triangle its four (u, v) pairs in whole texels and a texture slot.
    void setTexture(int object, int t, std::array<std::array<int, 2>, 3> uv, int slot);

private:
    // The records alone, or a whole laid-out demo (InDemo); the pointers lead into one of them.
    std::unique_ptr<SceneRecords> records_;
    LaidOutDemo demo_;
    Scene* scene_;
    Renderer* render_;
    uint16_t* textureBank_;
};
