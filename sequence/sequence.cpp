// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void sequenceStep(Demo&) {}
void changePart(Demo&, int) {}
