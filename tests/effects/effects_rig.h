// A fresh demo laid out as start-up lays it out, with views of the blocks the screen effects
// read and write.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "support/laid_out_demo.h"

struct EffectsRig {
    LaidOutDemo demo = laidOutDemo();
    // Views of the blocks the effects read and write.
    std::span<uint16_t> chunky{demo->shell.chunkyBuffer, screenPixels};
    std::span<int32_t> heightsA{demo->effects.water.waterHeightsA, heightFieldValues};
    std::span<int32_t> heightsB{demo->effects.water.waterHeightsB, heightFieldValues};
    std::span<SceneObject> objects{demo->scene.objectRecords, objectCount};
    // The texture bank with its guard slot in front.
    std::span<uint16_t> bankWithGuard{demo->assets.textureBank - textureSlotTexels,
                                      size_t{textureSlots + 1} * textureSlotTexels};
    std::span<uint16_t> titlePictures{demo->assets.titlePictures, titlePicturePixels};
    std::span<uint32_t> fade{demo->assets.fadePicture, screenPixels};
    std::span<uint16_t> endPicture{demo->assets.endPicture, screenPixels};
    std::span<uint8_t> names{demo->assets.nameSprites, nameSpriteFrames * nameSpriteFrameBytes};

    uint16_t* bank() { return demo->assets.textureBank; }
    uint16_t* slot(int n) { return bank() + n * textureSlotTexels; }
    float frameTicks = 0.0f;  // the ticks the steps advance by, as the script passes them
    void ticks(float t) { frameTicks = t; }

    // The effects' steps on the rig's records, as the script calls them.
    void waterStep() {
        Demo& d = *demo;
        ::waterStep(d.effects.water, d.scene, d.assets.textureBank, frameTicks, d.random);
    }
    void nameSpriteStep() {
        Demo& d = *demo;
        ::nameSpriteStep(d.effects.sprite, d.scene, d.assets.nameSprites, d.shell.chunkyBuffer, frameTicks,
                         d.random);
    }
    void drawNameSprite() { ::drawNameSprite(demo->effects.sprite, demo->assets.nameSprites, demo->shell.chunkyBuffer); }
    bool fadeInLogo() {
        Demo& d = *demo;
        return ::fadeInLogo(d.sequence.partClock, frameTicks, d.assets.fadePicture, d.shell.chunkyBuffer);
    }
};

// A copy of a block, to compare whole.
template <typename T>
std::vector<T> copyOf(std::span<T> block) {
    return {block.begin(), block.end()};
}

// Fills a block with a fixed pseudo-random pattern, so that any misplaced element shows.
template <typename Block>
void fillPattern(Block&& block, uint32_t seed) {
    uint32_t state = seed;
    for (auto& value : block) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<std::remove_reference_t<decltype(value)>>(state >> 8);
    }
}
