// Start-up: the named stages that allocate every block, read every data file and set up the
// subsystems, in the order of their allocations, files and printed lines.
#pragma once

#include <cstddef>

#include "ground/problem.h"

struct Demo;

// Start-up's loading, as named stages run in order.
void loadAssets(Demo& demo);

// Start-up's stage that loads the animation bank (loadAnimationBank), a problem ending the demo.
void loadAnimations(Demo& demo);

// The kinds of data file whose bytes start-up parses (every other file is read whole into a block
// of a fixed size), as bits.
enum ParsedFile : unsigned {
    noParsedFile = 0,
    objectFiles = 1u << 0,     // "data/3dobjektNN.lwob"
    attributeFiles = 1u << 1,  // "data/3ddataNN"
    animationFiles = 1u << 2,  // "data/3danim" and its numbered files
};

// One stage of loadAssets, and the kinds of parsed file whose bytes what it makes (and whether it
// fails) can depend on, directly or through what earlier stages made. Every stage writes all that
// it makes, whatever its blocks held before. So a harness that replaces one data file can start
// from a whole start-up and run again only the stages that depend on that file's kind; the stages
// that depend on none (the fixed-size files, the texture and picture conversion, the shade table)
// never need to run again.
struct StartUpStage {
    const char* name;
    void (*run)(Demo& demo);
    unsigned dependsOn;  // ParsedFile
};
constexpr int startUpStageCount = 16;
extern const StartUpStage startUpStages[startUpStageCount];

// Ends the demo when there is a problem with the file at path (or with the file the problem
// names itself): "memory error" (66) or "file error" (67).
void failOnProblem(Demo& demo, const char* path, const Problem& problem);
// readFilePrefix at start-up.
void readFixedFile(Demo& demo, const char* path, void* into, size_t bytes);
