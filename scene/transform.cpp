// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

float wrapDegrees(float angle) { return angle; }
void transformObjects(Demo&) {}
