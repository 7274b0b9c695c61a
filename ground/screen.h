// The chunky buffer's shape and the texture bank's slots, which every drawing subsystem shares.
#pragma once

#include <cstddef>

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;
constexpr int screenPixels = screenWidth * screenHeight;
constexpr size_t chunkyBufferBytes = screenPixels * 2;

// The texture bank: 25 slots of 256x256 RGB565 texels.
constexpr int textureSlots = 25;
constexpr int textureSlotTexels = 256 * 256;
constexpr int textureSlotBytes = textureSlotTexels * 2;
