// The run every host drives: start-up, begin, the frame, the end; and the exit routine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/demo.h"
#include "run/music.h"
#include "run/step_records.h"

// Carries one Demo from creation to exit. The chunky buffer is shared state: start-up attaches it
// to both shell and renderer, drawFrame fills it, and the host reads it back. File, memory and
// music failures all end in exitDemo, which hands the blocks back before ending the run, so code
// after such a call is not reached.
void DemoDeleter::operator()(Demo* demo) const { delete demo; }

DemoHandle makeDemo(const PlatformHooks& platform) {
    DemoHandle demo(new Demo);
    demo->platform = platform;
    return demo;
}

float ticksFromElapsed(int32_t elapsedMs) {
    // 50 ms gives 2.5 ticks, so a part of 400 ticks lasts 8 seconds.
    return static_cast<float>(static_cast<double>(elapsedMs) * 0.05);
}

float ticksSince(const ClockSource& clock, uint32_t start) {
    return ticksFromElapsed(static_cast<int32_t>(readClock(clock) - start));
}

void startUp(Demo& demo) {
    useLoops(demo, demo.platform.loops);
    loadAssets(demo);
    // Must follow loadAssets, whose first stage allocates and attaches the buffer written here.
    clearChunkyBuffer(demo);
}

void useLoops(Demo& demo, LoopSet loops) {
    // A host that asks for a set the processor lacks gets the widest it has, never a fault.
    if (!processorRuns(loops)) loops = widestLoopSet();
    demo.render.loops = loops;
    demo.effects.water.loops = loops;
    demo.effects.sprite.loops = loops;
}

int startRunMusic(Demo& demo) {
    return startMusic(demo.platform.sound, demo.platform.failures) ? exitSuccess : exitMemory;
}

void beginFrames(Demo& demo) { demo.shell.counter.secondStart = readClock(demo.platform.clock); }

int beginRun(Demo& demo) {
    const int status = startRunMusic(demo);
    // A failed start leaves the counter untouched, since no frame will follow.
    if (status == exitSuccess) beginFrames(demo);
    return status;
}

void finishRun(Demo& demo, int status) {
    if (status != exitSuccess) exitDemo(demo, status == exitMemory ? "memory error" : "run ended", status);
    // Reached only with exitSuccess, because exitDemo does not return.
    stopMusic(demo.platform.sound);
    exitDemo(demo, "Program terminated successfully", exitSuccess);
}

void attachChunkyBuffer(Demo& demo, uint16_t* buffer) {
    demo.shell.chunkyBuffer = buffer;
    demo.render.renderTarget = buffer;
    demo.render.renderPitch = screenWidth;
}

void clearChunkyBuffer(Demo& demo) {
    std::memset(demo.shell.chunkyBuffer, 0, chunkyBufferBytes);
}

const uint16_t* chunkyBuffer(const Demo& demo) { return demo.shell.chunkyBuffer; }
const ClockSource& runClock(const Demo& demo) { return demo.platform.clock; }
float partNumber(const Demo& demo) { return demo.sequence.partNumber; }
float partClock(const Demo& demo) { return demo.sequence.partClock; }

void drawFrame(Demo& demo, float ticks) {
    sequenceStep(demo, ticks);
    // Counting before drawing lets a newly completed rate show in this same frame.
    countFrame(demo.shell.counter, demo.platform.clock);
    drawFrameRate(demo.shell.counter, demo.assets.digitFont, demo.shell.chunkyBuffer);
}

void exitDemo(Demo& demo, const char* reason, int status) {
    // The reason names the cause for the reader of the calling code; nothing is printed here.
    (void)reason;
    releaseBlocks(demo);
    endRun(demo.platform, status);
}

void releaseBlocks(Demo& demo) {
    // Calls the overload that takes the registry; the file image is released separately below.
    releaseBlocks(demo.blocks, demo.platform);
    // The image of an object file whose parsing failed.
    releaseMemory(demo.platform, demo.assets.fileImage);
    // Cleared so that a second release cannot hand back the same image twice.
    demo.assets.fileImage = nullptr;
}

void releaseRun(Demo& demo) {
    releaseBlocks(demo);
    releaseMemory(demo.platform, demo.shell.chunkyBuffer);
    // Both pointers to the buffer are dropped together, so neither outlives the memory and
    // chunkyBuffer returns null again.
    demo.render.renderTarget = nullptr;
    demo.shell.chunkyBuffer = nullptr;
}

void failFile(Demo& demo, const char* path, const char* problem) {
    // The report comes first because exitDemo prints nothing and its reason is discarded.
    reportFailure(demo.platform.failures, FailureKind::file, "%s: %s", path, problem);
    exitDemo(demo, "file error", exitFile);
}

void failMemory(Demo& demo, const char* what) {
    reportFailure(demo.platform.failures, FailureKind::memory, "%s", what);
    exitDemo(demo, "memory error", exitMemory);
}

StepRecords stepRecordsOf(Demo& demo) {
    return {demo.assets, demo.scene, demo.render, demo.effects, demo.random, demo.shell.chunkyBuffer};
}
