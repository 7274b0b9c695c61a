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
    float blendMode;         // 58  blendAdditive (2.0) selects the additive filler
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

// The slot numbers by name: the script and the tests can speak of a slot either way.
enum SceneSlot : int {
    slotRotation = 0,
    slotAngleZRad = 9,
    slotAngleYRad = 10,
    slotAngleXRad = 11,
    slotActive = 12,
    slotAngleZ = 13,
    slotAngleY = 14,
    slotAngleX = 15,
    slotMorphSelect = 16,
    slotLit = 17,
    slotOrbitAngleZ = 18,
    slotOrbitAngleY = 19,
    slotOrbitAngleX = 20,
    slotOffsetX = 21,
    slotOffsetY = 22,
    slotOffsetZ = 23,
    slotOrbitAngleZRad = 24,
    slotOrbitAngleYRad = 25,
    slotOrbitAngleXRad = 26,
    slotOrbitRotation = 27,
    slotLightAngleZRad = 36,
    slotLightAngleYRad = 37,
    slotLightAngleXRad = 38,
    slotLightDirX = 39,
    slotLightDirY = 40,
    slotLightDirZ = 41,
    slotLightAngleZ = 42,
    slotLightAngleY = 43,
    slotLightAngleX = 44,
    slotOrbit = 45,
    slotMorphing = 46,
    slotSpinZ = 47,
    slotSpinY = 48,
    slotSpinX = 49,
    slotOrbitSpinZ = 50,
    slotOrbitSpinY = 51,
    slotOrbitSpinX = 52,
    slotLightSpinZ = 53,
    slotLightSpinY = 54,
    slotLightSpinX = 55,
    slotCenterX = 56,
    slotCenterY = 57,
    slotBlendMode = 58,
    slotTranslate = 59,
    slotWander = 61,
    slotMorphKeyTime0 = 64,
    slotMorphKeyTime1 = 65,
    slotMorphKeyTime2 = 66,
    slotMorphKeyTime3 = 67,
    slotMorphClock = 68,
    slotMorphShape = 69,
    slotMorphShapeLast = 70,
    slotMorphShapeFirst = 71,
    slotMorphGapBase = 74,
    slotMorphGapRange = 75,
};

#define SCENE_SLOT(field, number) static_assert(offsetof(SceneObject, field) == (number) * sizeof(float))
static_assert(sizeof(SceneObject) == 128 * sizeof(float));
SCENE_SLOT(rotation, slotRotation);
SCENE_SLOT(angleZRad, slotAngleZRad);
SCENE_SLOT(angleYRad, slotAngleYRad);
SCENE_SLOT(angleXRad, slotAngleXRad);
SCENE_SLOT(active, slotActive);
SCENE_SLOT(angleZ, slotAngleZ);
SCENE_SLOT(angleY, slotAngleY);
SCENE_SLOT(angleX, slotAngleX);
SCENE_SLOT(morphSelect, slotMorphSelect);
SCENE_SLOT(lit, slotLit);
SCENE_SLOT(orbitAngleZ, slotOrbitAngleZ);
SCENE_SLOT(orbitAngleY, slotOrbitAngleY);
SCENE_SLOT(orbitAngleX, slotOrbitAngleX);
SCENE_SLOT(offsetX, slotOffsetX);
SCENE_SLOT(offsetY, slotOffsetY);
SCENE_SLOT(offsetZ, slotOffsetZ);
SCENE_SLOT(orbitAngleZRad, slotOrbitAngleZRad);
SCENE_SLOT(orbitAngleYRad, slotOrbitAngleYRad);
SCENE_SLOT(orbitAngleXRad, slotOrbitAngleXRad);
SCENE_SLOT(orbitRotation, slotOrbitRotation);
SCENE_SLOT(lightAngleZRad, slotLightAngleZRad);
SCENE_SLOT(lightAngleYRad, slotLightAngleYRad);
SCENE_SLOT(lightAngleXRad, slotLightAngleXRad);
SCENE_SLOT(lightDirX, slotLightDirX);
SCENE_SLOT(lightDirY, slotLightDirY);
SCENE_SLOT(lightDirZ, slotLightDirZ);
SCENE_SLOT(lightAngleZ, slotLightAngleZ);
SCENE_SLOT(lightAngleY, slotLightAngleY);
SCENE_SLOT(lightAngleX, slotLightAngleX);
SCENE_SLOT(orbit, slotOrbit);
SCENE_SLOT(morphing, slotMorphing);
SCENE_SLOT(spinZ, slotSpinZ);
SCENE_SLOT(spinY, slotSpinY);
SCENE_SLOT(spinX, slotSpinX);
SCENE_SLOT(orbitSpinZ, slotOrbitSpinZ);
SCENE_SLOT(orbitSpinY, slotOrbitSpinY);
SCENE_SLOT(orbitSpinX, slotOrbitSpinX);
SCENE_SLOT(lightSpinZ, slotLightSpinZ);
SCENE_SLOT(lightSpinY, slotLightSpinY);
SCENE_SLOT(lightSpinX, slotLightSpinX);
SCENE_SLOT(centerX, slotCenterX);
SCENE_SLOT(centerY, slotCenterY);
SCENE_SLOT(blendMode, slotBlendMode);
SCENE_SLOT(translate, slotTranslate);
SCENE_SLOT(wander, slotWander);
SCENE_SLOT(morphKeyTime0, slotMorphKeyTime0);
SCENE_SLOT(morphKeyTime1, slotMorphKeyTime1);
SCENE_SLOT(morphKeyTime2, slotMorphKeyTime2);
SCENE_SLOT(morphKeyTime3, slotMorphKeyTime3);
SCENE_SLOT(morphClock, slotMorphClock);
SCENE_SLOT(morphShape, slotMorphShape);
SCENE_SLOT(morphShapeLast, slotMorphShapeLast);
SCENE_SLOT(morphShapeFirst, slotMorphShapeFirst);
SCENE_SLOT(morphGapBase, slotMorphGapBase);
SCENE_SLOT(morphGapRange, slotMorphGapRange);
#undef SCENE_SLOT

// A switch is on for any value other than 0.0.
inline bool isOn(float slot) { return slot != 0.0f; }
