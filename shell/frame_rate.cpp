// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void countFrame(Demo&) {}
void drawFrameRate(Demo&) {}
void drawDigit(Demo&, int, int) {}
