// Opening, measuring and reading data files through the platform's file access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/byte_reader.h"

struct Demo;

// Every function below ends the demo with "file error" (67) and one line naming the file when the
// file cannot be opened, measured or read as asked; an open file is closed before that.

// Opens a data file; returns its handle.
int openDataFile(Demo& demo, const char* path);
// Size in bytes of an open file.
int64_t dataFileSize(Demo& demo, int handle, const char* path);
// Reads exactly `bytes` bytes from the current position of an open file.
void readDataFile(Demo& demo, int handle, const char* path, void* into, size_t bytes);
void closeDataFile(Demo& demo, int handle);

// Reads the first `bytes` bytes of a file into a block; a file may be longer than that.
void readFixedFile(Demo& demo, const char* path, void* into, size_t bytes);
// Opens a file, takes its size and closes it.
int64_t measureDataFile(Demo& demo, const char* path);
// Reads a whole file (not empty, at most wholeFileLimit bytes) into the temporary file image
// (Assets::fileImage), replacing the previous one; an allocation failure is "memory error" (66).
ByteView readWholeFile(Demo& demo, const char* path);
// Releases the temporary file image.
void releaseFileImage(Demo& demo);
