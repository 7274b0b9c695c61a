// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void clearDepthBuckets(Demo&) {}
void sortFaces(Demo&) {}
void drawDepthBuckets(Demo&) {}
