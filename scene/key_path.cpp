// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

float hermiteStep(float, float, float, float, float, float, float, float, float) { return 0.0f; }
float stepKeyPath(Demo&, KeyPath&) { return 0.0f; }
float stepSharedPath(Demo&, KeyPath&) { return 0.0f; }
void updateWander(Demo&) {}
