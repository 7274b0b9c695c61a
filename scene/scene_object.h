// The 128-slot float record through which the script and the effects steer one 3D object.
#pragma once

#include <cstddef>

// Every slot is a 32-bit float at a fixed slot number; a switch is on for any value but 0.0.
// Unnamed slots are not read by anything.
struct SceneObject {
    float rotation[9];       //  0..8  primary rotation, 3x3 row-major
    float angleZRad;         //  9
    float angleYRad;         // 10
    float angleXRad;         // 11
    float active;            // 12  switch: animated, transformed, shaded, culled and drawn
    float angleZ;            // 13  degrees, applied first
    float angleY;            // 14
    float angleX;            // 15  applied last
    float morphSelect;       // 16  start-up switch of the morph key fill
    float lit;               // 17  switch: dynamic lighting and the lit transform path
    float orbitAngleZ;       // 18
    float orbitAngleY;       // 19
    float orbitAngleX;       // 20
    float offsetX;           // 21
    float offsetY;           // 22
    float offsetZ;           // 23
    float orbitAngleZRad;    // 24
    float orbitAngleYRad;    // 25
    float orbitAngleXRad;    // 26
    float orbitRotation[9];  // 27..35
    float lightAngleZRad;    // 36
    float lightAngleYRad;    // 37
    float lightAngleXRad;    // 38
    float lightDirX;         // 39
    float lightDirY;         // 40
    float lightDirZ;         // 41
    float lightAngleZ;       // 42
    float lightAngleY;       // 43
    float lightAngleX;       // 44
    float orbit;             // 45  switch
    float morphing;          // 46  switch
    float spinZ;             // 47  degrees per tick
    float spinY;             // 48
    float spinX;             // 49
    float orbitSpinZ;        // 50
    float orbitSpinY;        // 51
    float orbitSpinX;        // 52
    float lightSpinZ;        // 53
    float lightSpinY;        // 54
    float lightSpinX;        // 55
    float centerX;           // 56  screen column of the projection centre
    float centerY;           // 57  screen row of the projection centre
    float blendMode;         // 58  2.0 selects the additive filler
    float translate;         // 59  switch
    float unused60;          // 60
    float wander;            // 61  switch: key paths drive the offsets
    float unused62;          // 62
    float unused63;          // 63
    float morphKeyTime0;     // 64
    float morphKeyTime1;     // 65
    float morphKeyTime2;     // 66
    float morphKeyTime3;     // 67
    float morphClock;        // 68
    float morphShape;        // 69
    float morphShapeLast;    // 70
    float morphShapeFirst;   // 71
    float unused72;          // 72
    float unused73;          // 73
    float morphGapBase;      // 74
    float morphGapRange;     // 75
    float unused76[52];      // 76..127
};

#define SCENE_SLOT(field, number) static_assert(offsetof(SceneObject, field) == (number) * sizeof(float))
static_assert(sizeof(SceneObject) == 128 * sizeof(float));
SCENE_SLOT(rotation, 0);
SCENE_SLOT(angleZRad, 9);
SCENE_SLOT(angleXRad, 11);
SCENE_SLOT(active, 12);
SCENE_SLOT(angleZ, 13);
SCENE_SLOT(angleX, 15);
SCENE_SLOT(morphSelect, 16);
SCENE_SLOT(lit, 17);
SCENE_SLOT(orbitAngleZ, 18);
SCENE_SLOT(offsetX, 21);
SCENE_SLOT(offsetZ, 23);
SCENE_SLOT(orbitAngleZRad, 24);
SCENE_SLOT(orbitRotation, 27);
SCENE_SLOT(lightAngleZRad, 36);
SCENE_SLOT(lightDirX, 39);
SCENE_SLOT(lightDirZ, 41);
SCENE_SLOT(lightAngleZ, 42);
SCENE_SLOT(lightAngleX, 44);
SCENE_SLOT(orbit, 45);
SCENE_SLOT(morphing, 46);
SCENE_SLOT(spinZ, 47);
SCENE_SLOT(orbitSpinZ, 50);
SCENE_SLOT(lightSpinZ, 53);
SCENE_SLOT(lightSpinX, 55);
SCENE_SLOT(centerX, 56);
SCENE_SLOT(centerY, 57);
SCENE_SLOT(blendMode, 58);
SCENE_SLOT(translate, 59);
SCENE_SLOT(wander, 61);
SCENE_SLOT(morphKeyTime0, 64);
SCENE_SLOT(morphKeyTime3, 67);
SCENE_SLOT(morphClock, 68);
SCENE_SLOT(morphShape, 69);
SCENE_SLOT(morphShapeLast, 70);
SCENE_SLOT(morphShapeFirst, 71);
SCENE_SLOT(morphGapBase, 74);
SCENE_SLOT(morphGapRange, 75);
#undef SCENE_SLOT

// A switch is on for any value other than 0.0.
inline bool isOn(float slot) { return slot != 0.0f; }
