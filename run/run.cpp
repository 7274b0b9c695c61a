// Start-up, the per-frame work shared by demo and capture, and the exit routine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/demo.h"

float ticksFromElapsed(int32_t elapsedMs) {
    return static_cast<float>(static_cast<double>(elapsedMs) * 0.05);
}

void startUp(Demo& demo) {
    loadAssets(demo);
    clearChunkyBuffer(demo);
}

void clearChunkyBuffer(Demo& demo) {
    std::memset(demo.shell.chunkyBuffer, 0, chunkyBufferBytes);
}

void copyChunkyBuffer(const Demo& demo, void* surfaceMemory) {
    std::memcpy(surfaceMemory, demo.shell.chunkyBuffer, chunkyBufferBytes);
}

void drawFrame(Demo& demo) {
    sequenceStep(demo);
    countFrame(demo.shell.counter, demo.platform.clock);
    drawFrameRate(demo.shell.counter, demo.assets.digitFont, demo.shell.chunkyBuffer);
}

void exitDemo(Demo& demo, const char* reason, int status) {
    // The reason names the cause for the reader of the calling code; nothing is printed here.
    (void)reason;
    releaseBlocks(demo);
    endRun(demo.platform, status);
}

void releaseBlocks(Demo& demo) { releaseBlocks(demo.blocks, demo.platform); }

void failFile(Demo& demo, const char* path, const char* problem) {
    std::fprintf(stderr, "%s: %s\n", path, problem);
    exitDemo(demo, "file error", exitFile);
}

void failMemory(Demo& demo, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    exitDemo(demo, "memory error", exitMemory);
}
