// State of the part script: the current part, its clock and the depth-bounce direction.
#pragma once

struct Demo;

struct Sequence {
    float partNumber = -4.0f;
    float partClock = 0.0f;
    float bounceStep = 0.0f;
};

// One frame of the script, advancing every animation by the frame's ticks.
void sequenceStep(Demo& demo, float ticks);

// Moves the script to newPart: partNumber := newPart, partClock := 0, then that change's
// object settings. Every part change goes through here.
void changePart(Demo& demo, int newPart);

// The parts before the scene takes over (-4 to 1): the title pictures and the checks that end
// the first parts.
void titleStep(Demo& demo, float ticks);
