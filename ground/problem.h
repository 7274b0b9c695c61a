// What went wrong while reading a data file or allocating a block, in words for the user; only
// start-up turns a problem into an exit.
#pragma once

// A memory problem ends the demo with "memory error" (66), a file problem with "file error" (67).
// Converts to true when there is one.
struct Problem {
    enum Kind { none, file, memory };
    Kind kind = none;
    char text[200] = {};
    // The file it is in, when the step that found it read several; empty otherwise (the caller
    // knows the file).
    char path[32] = {};
    explicit operator bool() const { return kind != none; }
};

// A problem with a printf-style text, checked like printf's (mingw's C++ runtime formats the
// C99 way, which its plain printf attribute does not know).
#if defined(__MINGW32__)
#define PROBLEM_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define PROBLEM_FORMAT __attribute__((format(printf, 1, 2)))
#endif
Problem fileProblem(const char* format, ...) PROBLEM_FORMAT;
Problem memoryProblem(const char* format, ...) PROBLEM_FORMAT;
#undef PROBLEM_FORMAT
// The problem, marked as being in the file at path.
Problem inFile(const char* path, Problem problem);
