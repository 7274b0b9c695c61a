// The allocator the platform hands the core at start-up.
#pragma once

#include "ground/platform_hooks.h"

// Where the system has POSIX calls, blocks of a page or more are mapped with all their pages
// present and zero, in one system call; smaller ones come from calloc. A first touch of each page
// of a fresh mapping would instead fault once per page, and on a virtual machine a fault costs
// about 10 µs (a capture's start-up took 90 ms instead of 72). Blocks come zero-filled; release
// gives back either kind. On Windows the table is empty: the C runtime's calloc and free.
Allocator startUpAllocator();
