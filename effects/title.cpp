// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void titleStep(Demo&) {}
void fadeInLogo(Demo&) {}
void drawEndPicture(Demo&) {}
