// A scene and a renderer with their blocks, taken by their own block functions, and what they
// draw with (a texture bank, a target): the records the scene and renderer tests need, no Demo.
#pragma once

#include <memory>
#include <vector>

#include "ground/blocks.h"
#include "ground/random.h"
#include "ground/screen.h"
#include "render/render.h"
#include "scene/scene.h"

class SceneRecords {
public:
    // Blocks sized for objects 0..counts.size()-1 having the given point and triangle counts and
    // the others none, the counts in scene.objectCounts; every block zero-filled.
    explicit SceneRecords(const std::vector<ObjectCounts>& counts = {});
    ~SceneRecords();
    SceneRecords(const SceneRecords&) = delete;
    SceneRecords& operator=(const SceneRecords&) = delete;

    Scene scene;
    Renderer render;
    Random random;
    // Slot 0 of the bank's textureSlots; a zero guard slot lies just before it.
    uint16_t* textureBank() { return textureStorage.data() + textureSlotTexels; }
    // A 320x200 target, zero-filled.
    std::vector<uint16_t> target = std::vector<uint16_t>(screenPixels, 0);
    // The registry of the blocks, released with the records, and the platform they come from
    // (its allocator must stay the C runtime's; a test may set its file access).
    BlockRegistry blocks;
    PlatformHooks platform;

private:
    std::vector<uint16_t> textureStorage = std::vector<uint16_t>(size_t{textureSlots + 1} * textureSlotTexels, 0);
};
