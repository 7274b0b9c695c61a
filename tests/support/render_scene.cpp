// Small scenes for the transform, normal and renderer tests.
#include "support/render_scene.h"

namespace {

// Turns lists of small meshes into a scene ready to transform and draw. The mesh sizes become
// object counts, which size the blocks of either a SceneRecords or a laid-out Demo; both
// constructors then run the same mesh set-up through scene_ and render_, so later calls need not
// know which one owns the memory.
std::vector<ObjectCounts> countsOf(const std::vector<TestMesh>& meshes) {
    std::vector<ObjectCounts> counts;
    for (const TestMesh& m : meshes) {
        counts.push_back({static_cast<int32_t>(m.points.size()), static_cast<int32_t>(m.triangles.size())});
    }
    return counts;
}

// Start-up's set-up of the meshes in the scene's records, every centre at (160, 100), and the
// shade table.
void setUpTestMeshes(Scene& scene, Renderer& render, const std::vector<TestMesh>& meshes) {
    // Running bases place the meshes back to back in the shared arrays: after a mesh of 4 points,
    // the next one's points start at 4. Corner indices stay object-relative.
    int pointBase = 0, triangleBase = 0;
    for (const TestMesh& m : meshes) {
        for (const Point4& p : m.points) scene.objectPoints[pointBase++] = p;
        // The fourth index repeats the first corner, so (0, 1, 2) is stored as 0, 1, 2, 0.
        for (const auto& c : m.triangles) scene.objectTriangles[triangleBase++] = {{
            static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]), static_cast<int16_t>(c[2]),
            static_cast<int16_t>(c[0])}};
    }
    // Start-up's set-up: the mesh views and global corners, and the triangles' owners (with
    // all-zero texture data).
    setUpMeshBuffers(scene);
    applyTriangleAttributes(scene);
    for (int i = 0; i < objectCount; ++i) {
        scene.objectRecords[i].centerX = 160.0f;
        scene.objectRecords[i].centerY = 100.0f;
    }
    buildGouraudTable(render);
}

}  // namespace

RenderScene::RenderScene(const std::vector<TestMesh>& meshes)
    : records_(std::make_unique<SceneRecords>(countsOf(meshes))),
      scene_(&records_->scene),
      render_(&records_->render),
      textureBank_(records_->textureBank()) {
    setUpTestMeshes(*scene_, *render_, meshes);
}

RenderScene::RenderScene(const std::vector<TestMesh>& meshes, InDemo)
    : demo_(laidOutDemo(countsOf(meshes))),
      scene_(&demo_->scene),
      render_(&demo_->render),
      textureBank_(demo_->assets.textureBank) {
    setUpTestMeshes(*scene_, *render_, meshes);
}

SpanSource RenderScene::spanSource() const {
    const Renderer& render = *render_;
    // textureOffset counts bytes while the bank pointer steps in 16-bit texels, hence the halving.
    return {textureBank_ + render.triangleRecord->textureOffset / 2, render.gouraudTable, render.renderPitch};
}

void RenderScene::scanTriangleRecord() {
    Renderer& render = *render_;
    scanTriangle(*render.triangleRecord, render.edgeRecords, spanSource(), render.renderTarget);
}

void RenderScene::setTexture(int object, int t, std::array<std::array<int, 2>, 3> uv, int slot) {
    MeshTriangle& f = triangle(object, t);
    for (int k = 0; k < 3; ++k) {
        // Texture coordinates are stored in fixed point, u at even places and v at odd ones:
        // corner 2 fills uv[4] and uv[5].
        f.uv[2 * k] = uv[k][0] * fixedOne;
        f.uv[2 * k + 1] = uv[k][1] * fixedOne;
    }
    // The fourth pair repeats the first, matching the repeated corner index.
    f.uv[6] = f.uv[0];
    f.uv[7] = f.uv[1];
    f.textureOffset = slot * textureSlotBytes;
}
