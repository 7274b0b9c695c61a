// Read-only data-file access over POSIX descriptors, handed to the core at start-up.
#pragma once

#include "shell/platform_hooks.h"

// Regular files only, size from fstat of the open descriptor, reads looped until complete.
// Descriptors are the handles; the table needs no context.
FileAccess posixFileAccess();
