// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void clearNormals(Demo&) {}
void accumulateFaceNormals(Demo&) {}
void normalizeNormals(Demo&) {}
void shadeVertices(Demo&) {}
