// Read-only data-file access over POSIX descriptors, handed to the core at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform_hooks.h"

// Regular files only, size from fstat of the open descriptor, reads looped until complete.
// Descriptors are the handles; the table needs no context.
FileAccess posixFileAccess();

// Reads a whole regular file of at most wholeFileLimit bytes through posixFileAccess, for the
// module loaders. Returns false with a reason in why.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& why);
