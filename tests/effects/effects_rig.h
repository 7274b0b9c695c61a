// A fresh demo with just the blocks the screen effects read and write, owned by the test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/demo.h"

struct EffectsRig {
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();
    std::vector<uint16_t> chunky = std::vector<uint16_t>(screenPixels);
    // The texture bank with its guard slot in front, as start-up lays it out.
    std::vector<uint16_t> bankWithGuard = std::vector<uint16_t>((textureSlots + 1) * textureSlotTexels);
    std::vector<int32_t> heightsA = std::vector<int32_t>(heightFieldValues);
    std::vector<int32_t> heightsB = std::vector<int32_t>(heightFieldValues);
    std::vector<SceneObject> objects = std::vector<SceneObject>(objectCount);
    std::vector<uint16_t> titlePictures = std::vector<uint16_t>(384000);
    std::vector<uint32_t> fade = std::vector<uint32_t>(screenPixels);
    std::vector<uint16_t> endPicture = std::vector<uint16_t>(screenPixels);
    std::vector<uint8_t> names = std::vector<uint8_t>(5 * 64000);

    EffectsRig() {
        Demo& d = *demo;
        d.shell.chunkyBuffer = chunky.data();
        d.assets.textureBank = bankWithGuard.data() + textureSlotTexels;
        d.effects.water.waterHeightsA = heightsA.data();
        d.effects.water.waterHeightsB = heightsB.data();
        d.scene.objectRecords = objects.data();
        d.assets.titlePictures = titlePictures.data();
        d.assets.logoPicture = titlePictures.data() + 96000;
        d.assets.fadePicture = fade.data();
        d.assets.endPicture = endPicture.data();
        d.assets.nameSprites = names.data();
    }

    uint16_t* bank() { return demo->assets.textureBank; }
    uint16_t* slot(int n) { return bank() + n * textureSlotTexels; }
    void ticks(float frameTicks) { demo->shell.frameTicks = frameTicks; }

    // The effects' steps on the rig's records, as the script calls them.
    void waterStep() {
        Demo& d = *demo;
        ::waterStep(d.effects.water, d.scene, d.assets.textureBank, d.shell.frameTicks, d.random);
    }
    void nameSpriteStep() {
        Demo& d = *demo;
        ::nameSpriteStep(d.effects.sprite, d.scene, d.assets.nameSprites, d.shell.chunkyBuffer, d.shell.frameTicks,
                         d.random);
    }
    void drawNameSprite() { ::drawNameSprite(demo->effects.sprite, demo->assets.nameSprites, demo->shell.chunkyBuffer); }
    bool fadeInLogo() {
        Demo& d = *demo;
        return ::fadeInLogo(d.sequence.partClock, d.shell.frameTicks, d.assets.fadePicture, d.shell.chunkyBuffer);
    }
};

// Fills a block with a fixed pseudo-random pattern, so that any misplaced element shows.
template <typename T>
void fillPattern(std::vector<T>& block, uint32_t seed) {
    uint32_t state = seed;
    for (T& value : block) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<T>(state >> 8);
    }
}
