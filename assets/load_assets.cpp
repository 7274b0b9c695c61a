// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void nextFileName(char*) {}
void loadAssets(Demo&) {}
