// Read-only data-file access over POSIX descriptors, handed to the core at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ground/platform_hooks.h"

// Regular files only, size from fstat of the open descriptor, reads looped until complete.
// Descriptors are the handles; the table needs no context.
FileAccess posixFileAccess();

// A module file's bytes for the module loaders, read whole through the core's data-file reader
// (readWholeFile) over posixFileAccess: a regular file, not empty, of at most wholeFileLimit
// bytes. Returns false with the reader's problem in why.
bool readModuleBytes(const char* path, std::vector<uint8_t>& bytes, std::string& why);
