// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void setUpMeshBuffers(Demo&) {}
void resetObjects(Demo&) {}
void applyTriangleAttributes(Demo&) {}
