// The part script: the order of the work within a frame, the part checks and every part change.
#include "run/sequence.h"

#include <initializer_list>

#include "run/demo.h"
#include "ground/rgb565.h"

namespace {

// How long each timed part lasts, in frame ticks.
constexpr float part2Length = 400.0f;
constexpr float bouncePartLength = 600.0f;  // parts 4 to 8
constexpr float part9Length = 1000.0f;

// The depth bounce sweeps the moving objects' offsetZ between these limits.
constexpr float bounceTop = 115.0f;
constexpr float bounceBottom = -60.0f;

// Part 7 shifts the second pair of path-driven objects to the right of the first.
constexpr float pathDriveShiftX = 150.0f;

// The first parts: part -1 ends only beyond its length; part 0's slide-in ends on the screen
// centre; part 1 holds.
constexpr float waitLength = 100.0f;
constexpr float holdLength = 400.0f;
constexpr float slideEndX = 160.0f;
constexpr float slideEndY = 100.0f;

bool inPart(const Demo& demo, int part) { return demo.sequence.partNumber == static_cast<float>(part); }

SceneObject& object(Demo& demo, int index) { return demo.scene.objectRecords[index]; }

void setCentre(SceneObject& o, float x, float y) {
    o.centerX = x;
    o.centerY = y;
}

// The settings shared by the unlit, rotating objects of parts 4 to 9: switched on, offset into
// the bounce range, centred, drawn with the given filler and translated.
void showCentred(SceneObject& o, float angleZ, float offsetZ, float blendMode) {
    o.active = 1.0f;
    o.angleZ = angleZ;
    o.angleX = -30.0f;
    o.offsetZ = offsetZ;
    setCentre(o, 160.0f, 100.0f);
    o.blendMode = blendMode;
    o.translate = 1.0f;
}

// The additive, lit pair objects of parts 4 and 7 (objects 12, 13, 20, 21).
void showLitPair(SceneObject& o, float offsetZ, float spin, float x, float y) {
    o.active = 1.0f;
    o.angleX = -30.0f;
    o.lit = 1.0f;
    o.offsetZ = offsetZ;
    o.orbit = 0.0f;
    o.spinY = spin;
    o.spinX = spin;
    setCentre(o, x, y);
    o.blendMode = blendAdditive;
    o.translate = 1.0f;
}

void switchOff(Demo& demo, std::initializer_list<int> objects) {
    for (int i : objects) object(demo, i).active = 0.0f;
}

// Part 0: the two morphing objects slide in from the lower right; the name carrier appears.
void enterPart0(Demo& demo) {
    SceneObject& o0 = object(demo, 0);
    o0.active = 1.0f;
    o0.lit = 1.0f;
    o0.morphing = 1.0f;
    o0.spinZ = o0.spinY = o0.spinX = 4.0f;
    o0.lightSpinY = -1.0f;
    setCentre(o0, 360.0f, 300.0f);

    SceneObject& o1 = object(demo, 1);
    o1.active = 1.0f;
    o1.lit = 1.0f;
    o1.offsetZ = 115.0f;
    o1.orbit = 1.0f;
    o1.morphing = 1.0f;
    o1.spinZ = o1.spinY = o1.spinX = 4.0f;
    o1.orbitSpinY = 4.0f;
    setCentre(o1, 360.0f, 300.0f);

    SceneObject& o19 = object(demo, 19);
    o19.active = 1.0f;
    o19.offsetZ = 99.0f;
    o19.spinZ = 2.0f;
    setCentre(o19, 50.0f, 140.0f);
    o19.blendMode = blendAdditive;
    o19.translate = 1.0f;
}

// Part 1: the slide-in ends exactly on the screen centre.
void enterPart1(Demo& demo) {
    setCentre(object(demo, 0), 160.0f, 100.0f);
    setCentre(object(demo, 1), 160.0f, 100.0f);
}

// Part 2: the morphing pair leaves; three objects in columns; the water reads another slot.
void enterPart2(Demo& demo) {
    for (int i : {0, 1}) {
        SceneObject& o = object(demo, i);
        o.active = 0.0f;
        o.lit = 0.0f;
        o.morphing = 0.0f;
    }
    demo.effects.water.waterSourceSlot = 17;
    const float columns[3] = {50.0f, 270.0f, 160.0f};  // objects 8, 9, 10
    for (int k = 0; k < 3; ++k) {
        SceneObject& o = object(demo, 8 + k);
        o.active = 1.0f;
        o.angleY = 40.0f;
        o.angleX = 160.0f;
        o.spinY = 3.0f;
        setCentre(o, columns[k], 100.0f);
    }
}

// Part 3: the columns and the water object leave, and the picture is cleared once.
void enterPart3(Demo& demo) {
    switchOff(demo, {8, 9, 10, 18});
    // The one clearing of the picture after start-up: later parts draw over a black screen.
    clearChunkyBuffer(demo);
}

// Part 4: the lit pair and the wandering morphing object, with one bouncing object.
void enterPart4(Demo& demo) {
    for (int i : {12, 13}) showLitPair(object(demo, i), 115.0f, 3.0f, 160.0f, 100.0f);

    SceneObject& o1 = object(demo, 1);
    o1.active = 1.0f;
    o1.lit = 1.0f;
    o1.offsetZ = 115.0f;
    o1.orbit = 0.0f;
    o1.morphing = 1.0f;
    o1.spinZ = o1.spinY = o1.spinX = 3.0f;
    o1.lightSpinY = -1.0f;
    o1.translate = 1.0f;
    o1.wander = 1.0f;

    SceneObject& o17 = object(demo, 17);
    showCentred(o17, -10.0f, 115.0f, blendOpaque);
    o17.spinY = 3.0f;
}

// Part 5: the objects of part 4 leave for the next two bouncing objects.
void enterPart5(Demo& demo) {
    switchOff(demo, {12, 13, 1, 17});
    for (int i : {16, 15}) {
        showCentred(object(demo, i), -20.0f, 115.0f, blendOpaque);
        object(demo, i).spinY = 3.0f;
    }
}

// Part 6: those of part 5 leave for the next three bouncing objects, one of them morphing.
void enterPart6(Demo& demo) {
    switchOff(demo, {15, 16});
    for (int i : {14, 11, 2}) {
        showCentred(object(demo, i), -20.0f, 115.0f, blendOpaque);
        object(demo, i).spinY = 3.0f;
    }
    object(demo, 2).morphing = 1.0f;
}

// Part 7: one spinning object and the two lit pairs the shared paths steer.
void enterPart7(Demo& demo) {
    switchOff(demo, {14, 11, 2});
    SceneObject& o6 = object(demo, 6);
    showCentred(o6, -10.0f, 115.0f, blendOpaque);
    o6.spinZ = 4.0f;
    o6.spinY = 4.0f;
    for (int i : {20, 21}) showLitPair(object(demo, i), 15.0f, 2.0f, 220.0f, 100.0f);
    for (int i : {12, 13}) showLitPair(object(demo, i), 15.0f, 4.0f, 100.0f, 100.0f);
}

// Part 8: the water object alone; the water reads another slot.
void enterPart8(Demo& demo) {
    switchOff(demo, {6, 12, 13, 20, 21});
    SceneObject& o18 = object(demo, 18);
    o18.active = 1.0f;
    o18.offsetZ = 100.0f;
    o18.spinZ = 4.0f;
    setCentre(o18, 160.0f, 100.0f);
    o18.blendMode = blendOpaque;
    o18.translate = 1.0f;
    demo.effects.water.waterSourceSlot = 23;
}

// Part 9: a spinning object and a lit morphing one; the water writes another slot.
void enterPart9(Demo& demo) {
    switchOff(demo, {18});
    SceneObject& o6 = object(demo, 6);
    showCentred(o6, -10.0f, 115.0f, blendOpaque);
    o6.spinZ = 2.0f;

    SceneObject& o3 = object(demo, 3);
    o3.active = 1.0f;
    o3.lit = 1.0f;
    o3.offsetZ = -115.0f;
    o3.morphing = 1.0f;
    o3.spinZ = 2.0f;
    o3.spinY = 2.0f;
    o3.lightSpinY = -1.0f;
    setCentre(o3, 160.0f, 100.0f);
    o3.blendMode = blendOpaque;
    o3.translate = 1.0f;
    demo.effects.water.waterTargetSlot = 20;
}

// Part 10: the end picture: the last objects leave.
void enterPart10(Demo& demo) {
    switchOff(demo, {3, 6});
}

// The settings made on entering each part from the one before it, by part number; the picture
// parts -4 to -1 change nothing in the scene.
using PartEntry = void (*)(Demo&);
constexpr PartEntry partEntries[] = {enterPart0, enterPart1, enterPart2, enterPart3, enterPart4, enterPart5,
                                     enterPart6, enterPart7, enterPart8, enterPart9, enterPart10};
constexpr int lastPart = 10;
static_assert(sizeof partEntries / sizeof partEntries[0] == lastPart + 1);

void enterPart(Demo& demo, int part) {
    if (part >= 0 && part <= lastPart) partEntries[part](demo);
}

// Adds this frame's ticks to the part clock and moves on once the part has lasted `length`.
void timePart(Demo& demo, float ticks, int part, float length) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += ticks;
    if (sequence.partClock >= length) changePart(demo, part + 1);
}

// Sweeps the moving objects' depth between the bounce limits; the tested object turns it.
void depthBounce(Demo& demo, float ticks, int tested, std::initializer_list<int> moving) {
    Sequence& sequence = demo.sequence;
    const float z = object(demo, tested).offsetZ;
    if (z >= bounceTop) sequence.bounceStep = -1.0f;
    if (z <= bounceBottom) sequence.bounceStep = 1.0f;
    for (int i : moving) object(demo, i).offsetZ += ticks * sequence.bounceStep;
}

// Part 7: the shared key paths steer the screen centres of the two lit pairs.
void pathDrive(Demo& demo, float ticks) {
    KeyPath* paths = demo.scene.sharedPaths;
    auto step = [&](KeyPath& path) { return stepSharedPath(path, ticks, demo.random); };
    const float x0 = step(paths[0]);
    object(demo, 12).centerX = x0;
    object(demo, 13).centerX = x0;
    const float y0 = step(paths[1]);
    object(demo, 12).centerY = y0;
    object(demo, 13).centerY = y0;
    const float x1 = step(paths[2]) + pathDriveShiftX;
    object(demo, 20).centerX = x1;
    object(demo, 21).centerX = x1;
    const float y1 = step(paths[3]);
    object(demo, 20).centerY = y1;
    object(demo, 21).centerY = y1;
}

// The morph runs only while one of the morphing objects is switched on with exactly 1.0.
bool morphGateOpen(const Demo& demo) {
    for (int i = 0; i < morphObjectCount; ++i) {
        if (demo.scene.objectRecords[i].active == 1.0f) return true;
    }
    return false;
}

// The rows of the objects' drawing that the frame shows: the title step that follows the drawing
// covers the whole screen while the logo fades in and while it stands, and all but the rows each
// half has slid up from while it slides. Nothing else runs between the two in those parts.
ShownRows objectRowsShown(const Demo& demo) {
    if (inPart(demo, -4) || inPart(demo, -3)) return {{}, 0};
    if (!inPart(demo, -2)) return allRowsShown;
    const int32_t s = slideShownRows(demo.effects.title);
    constexpr int32_t half = screenHeight / 2;
    if (s == 0) return {{}, 0};
    if (s == half) return allRowsShown;
    return {{{half - s, half}, {screenHeight - s, screenHeight}}, 2};
}

// Part -1: wait with the water alone.
void waitCheck(Demo& demo, float ticks) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += ticks;
    if (sequence.partClock > waitLength) changePart(demo, 0);
}

// Part 0: objects 0 and 1 slide in from 360, 300 toward the screen centre.
void slideInCheck(Demo& demo, float ticks) {
    SceneObject* objects = demo.scene.objectRecords;
    if (objects[0].centerX > slideEndX) {
        for (int i = 0; i < 2; ++i) {
            objects[i].centerX -= ticks;
            objects[i].centerY -= ticks;
        }
    }
    if (objects[0].centerX <= slideEndX || objects[0].centerY < slideEndY) changePart(demo, 1);
}

// Part 1: hold the morphing objects.
void holdCheck(Demo& demo, float ticks) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += ticks;
    if (sequence.partClock >= holdLength) changePart(demo, 2);
}

}  // namespace

void titleStep(Demo& demo, float ticks) {
    // Each check runs if the part is its own when it is reached, so a part started by an
    // earlier check has its own check run in the same frame.
    Sequence& sequence = demo.sequence;
    uint16_t* screen = demo.shell.chunkyBuffer;
    const uint16_t* logo = demo.assets.logoPicture;
    if (inPart(demo, -2) && splitSlide(demo.effects.title, sequence.partClock, ticks, logo, screen)) {
        changePart(demo, -1);
    }
    if (inPart(demo, -1)) waitCheck(demo, ticks);
    if (inPart(demo, 0)) slideInCheck(demo, ticks);
    if (inPart(demo, 1)) holdCheck(demo, ticks);
    if (inPart(demo, -4) && fadeInLogo(sequence.partClock, ticks, demo.assets.fadePicture, screen)) {
        changePart(demo, -3);
    }
    if (inPart(demo, -3) && stillLogo(sequence.partClock, ticks, logo, screen)) changePart(demo, -2);
}

void changePart(Demo& demo, int newPart) {
    Sequence& sequence = demo.sequence;
    sequence.partNumber = static_cast<float>(newPart);
    // Part 3 lasts no time at all, so part 4 keeps the clock it was handed (zero).
    if (newPart != 4) sequence.partClock = 0.0f;
    enterPart(demo, newPart);
}

void sequenceStep(Demo& demo, float ticks) {
    // Each check reads partNumber afresh, so a change made by one step is seen by the next.
    auto water = [&] {
        waterStep(demo.effects.water, demo.scene, demo.assets.textureBank, ticks, demo.random, demo.platform.workers);
    };
    if (demo.sequence.partNumber < 3.0f) water();
    if (inPart(demo, 3)) object(demo, 19).active = 0.0f;
    if (inPart(demo, 3)) changePart(demo, 4);
    if (inPart(demo, 2)) timePart(demo, ticks, 2, part2Length);
    if (inPart(demo, 4)) depthBounce(demo, ticks, 17, {17});
    if (inPart(demo, 4)) timePart(demo, ticks, 4, bouncePartLength);
    if (inPart(demo, 5)) depthBounce(demo, ticks, 16, {15, 16});
    if (inPart(demo, 5)) timePart(demo, ticks, 5, bouncePartLength);
    if (inPart(demo, 6)) depthBounce(demo, ticks, 14, {14, 11, 2});
    if (inPart(demo, 6)) timePart(demo, ticks, 6, bouncePartLength);
    if (inPart(demo, 7)) timePart(demo, ticks, 7, bouncePartLength);
    if (inPart(demo, 8)) timePart(demo, ticks, 8, bouncePartLength);
    if (inPart(demo, 9)) water();
    if (inPart(demo, 9)) timePart(demo, ticks, 9, part9Length);
    if (inPart(demo, 8)) water();
    if (inPart(demo, 7)) pathDrive(demo, ticks);
    if (inPart(demo, 10)) drawEndPicture(demo.assets.endPicture, demo.shell.chunkyBuffer);

    updateWander(demo.scene, ticks, demo.random);
    if (inPart(demo, 4)) {
        // Objects 12 and 13 ride with the wandering object 1 of the same frame.
        const SceneObject& leader = object(demo, 1);
        for (int i : {12, 13}) {
            SceneObject& o = object(demo, i);
            o.offsetX = leader.offsetX;
            o.offsetY = leader.offsetY;
            o.offsetZ = leader.offsetZ;
        }
    }
    if (morphGateOpen(demo)) updateMorph(demo.scene, ticks, demo.random);

    // While the other threads make the water's wave the pool is busy, and this thread moves and
    // sorts the objects alone. Objects move whether they are seen or not; a frame that shows none
    // of their drawing neither sorts nor draws them.
    const ShownRows shown = objectRowsShown(demo);
    transformObjects(demo.scene, ticks, demo.platform.workers);
    if (shown.count > 0) sortFaces(demo.render, demo.scene, demo.platform.workers);
    finishWater(demo.effects.water, demo.platform.workers);
    static_assert(renderColumns == screenWidth, "the sort files no face beside the target's columns");
    if (shown.count > 0) {
        drawSortedFaces(demo.render, demo.scene, demo.assets.textureBank, demo.platform.workers, shown);
    }

    if (demo.sequence.partNumber >= 0.0f && demo.sequence.partNumber <= 2.0f) {
        nameSpriteStep(demo.effects.sprite, demo.scene, demo.assets.nameSprites, demo.shell.chunkyBuffer, ticks,
                       demo.random);
    }
    if (demo.sequence.partNumber < 2.0f) titleStep(demo, ticks);
}
