// State of the screen effects: the water ripple, the title pictures and the name sprite.
#pragma once

#include <cstdint>

struct Demo;

constexpr int heightFieldValues = 81920;  // 320 rows of 256

struct Water {
    int32_t* waterHeightsA = nullptr;
    int32_t* waterHeightsB = nullptr;
    int32_t* currentField = nullptr;
    int32_t* previousField = nullptr;
    int waterSourceSlot = 9;
    int waterTargetSlot = 21;
    float dropTimer = 0.0f;
    float waterDepthStep = 2.0f;
    bool waterFirstCall = true;
    // Per texture row of the last step, the lowest and highest column read (kept for workers).
    int32_t rowLowest[256] = {};
    int32_t rowHighest[256] = {};
};

struct Title {
    int32_t slideRows = 0;
};

struct NameSprite {
    int32_t spriteX = 0;
    int32_t spriteY = 0;
    int32_t spriteFrame = 0;
    float spriteTimer = 0.0f;
};

struct Effects {
    Water water;
    Title title;
    NameSprite sprite;
};

void waterStep(Demo& demo);
void titleStep(Demo& demo);
void fadeInLogo(Demo& demo);
void drawEndPicture(Demo& demo);
void nameSpriteStep(Demo& demo);
// Blends frame spriteFrame at spriteX, spriteY into the chunky buffer, clipped to the screen.
void drawNameSprite(Demo& demo);
