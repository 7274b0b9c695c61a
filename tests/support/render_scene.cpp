// Small hand-built scenes for the transform, normal and renderer tests.
#include "support/render_scene.h"

RenderScene::RenderScene(const std::vector<TestMesh>& meshes)
    : demo_(std::make_unique<Demo>()), objects_(objectCount), counts_(objectCount) {
    int totalPoints = 0, totalTriangles = 0;
    for (const TestMesh& m : meshes) {
        totalPoints += static_cast<int>(m.points.size());
        totalTriangles += static_cast<int>(m.triangles.size());
    }
    objectPoints_.resize(totalPoints);
    viewPoints_.resize(totalPoints);
    normals_.resize(totalPoints);
    shades_.resize(totalPoints);
    triangles_.resize(totalTriangles);
    indices_.resize(totalTriangles);
    faceNodes_.resize(totalTriangles + 1);
    buckets_.resize(depthBucketCount);
    gouraud_.resize(gouraudColours * gouraudLevels);
    textureBank_.resize((textureSlots + 1) * textureSlotTexels);   // a zero guard slot first
    target_.assign(screenPixels, 0);

    Scene& scene = demo_->scene;
    scene.objectRecords = objects_.data();
    scene.objectCounts = counts_.data();
    scene.totalPoints = totalPoints;
    scene.totalTriangles = totalTriangles;
    scene.objectPoints = objectPoints_.data();
    scene.viewPoints = viewPoints_.data();
    scene.vertexNormals = normals_.data();
    scene.vertexShades = shades_.data();
    scene.triangles = triangles_.data();
    scene.triangleIndices = indices_.data();
    scene.faceNodes = faceNodes_.data();

    int pointBase = 0, triangleBase = 0;
    for (int i = 0; i < objectCount; ++i) {
        SceneObject& o = objects_[i];
        o.centerX = 160.0f;
        o.centerY = 100.0f;
        const TestMesh* m = i < static_cast<int>(meshes.size()) ? &meshes[i] : nullptr;
        const int points = m ? static_cast<int>(m->points.size()) : 0;
        const int triangles = m ? static_cast<int>(m->triangles.size()) : 0;
        counts_[i] = {points, triangles};
        scene.meshBuffers[i] = {normals_.data() + pointBase,  shades_.data() + pointBase,
                                faceNodes_.data() + 1 + triangleBase, objectPoints_.data() + pointBase,
                                triangles_.data() + triangleBase, indices_.data() + triangleBase,
                                viewPoints_.data() + pointBase, points, triangles};
        for (int p = 0; p < points; ++p) objectPoints_[pointBase + p] = m->points[p];
        for (int t = 0; t < triangles; ++t) {
            const auto& c = m->triangles[t];
            MeshTriangle& f = triangles_[triangleBase + t];
            f.vertex0 = c[0] + pointBase;
            f.vertex1 = c[1] + pointBase;
            f.vertex2 = c[2] + pointBase;
            f.anchor = f.vertex0;
            f.owner = i;
            indices_[triangleBase + t] = {{c[0], c[1], c[2], c[0]}};
        }
        pointBase += points;
        triangleBase += triangles;
    }

    Renderer& render = demo_->render;
    render.gouraudTable = gouraud_.data();
    render.depthBuckets = buckets_.data();
    render.triangleRecord = &triangleRecord_;
    render.edgeRecords = edgeRecords_;
    render.renderTarget = target_.data();
    render.renderPitch = screenWidth;
    demo_->assets.textureBank = textureBank_.data() + textureSlotTexels;
    buildGouraudTable(render);
}

SpanSource RenderScene::spanSource() const {
    const Renderer& render = demo_->render;
    return {demo_->assets.textureBank + render.triangleRecord->textureOffset / 2, render.gouraudTable,
            render.renderPitch};
}

void RenderScene::scanTriangleRecord() {
    Renderer& render = demo_->render;
    scanTriangle(*render.triangleRecord, render.edgeRecords, spanSource(), render.renderTarget);
}

void RenderScene::setTexture(int object, int t, std::array<std::array<int, 2>, 3> uv, int slot) {
    MeshTriangle& f = triangle(object, t);
    for (int k = 0; k < 3; ++k) {
        f.uv[2 * k] = uv[k][0] * fixedOne;
        f.uv[2 * k + 1] = uv[k][1] * fixedOne;
    }
    f.uv[6] = f.uv[0];
    f.uv[7] = f.uv[1];
    f.textureOffset = slot * textureSlotBytes;
}
