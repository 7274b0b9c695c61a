// STUB: placeholder so every worktree links; its owner replaces this file.
#include "shell/demo.h"

void loadAnimations(Demo&) {}
const uint8_t* findShape(const Demo& demo, int) { return demo.scene.animationBank; }
void loadMorphKeys(Demo&, int) {}
void updateMorph(Demo&) {}
