// STUB: placeholder entry so the build links; replaced by the real entry and frame loop.
#include "shell/demo.h"

int main() { return 0; }
