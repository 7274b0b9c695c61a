// Problems with a formatted text.
#include "ground/problem.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Both public makers format through here, since a variable argument list can only be passed on as
// a va_list; inFile then adds a path to its own copy. Text past 199 characters is cut and still
// terminated.
Problem makeProblem(Problem::Kind kind, const char* format, va_list values) {
    Problem problem;
    problem.kind = kind;
    std::vsnprintf(problem.text, sizeof problem.text, format, values);
    return problem;
}

}  // namespace

Problem fileProblem(const char* format, ...) {
    va_list values;
    va_start(values, format);
    Problem problem = makeProblem(Problem::file, format, values);
    va_end(values);
    return problem;
}

Problem memoryProblem(const char* format, ...) {
    va_list values;
    va_start(values, format);
    Problem problem = makeProblem(Problem::memory, format, values);
    va_end(values);
    return problem;
}

Problem inFile(const char* path, Problem problem) {
    // A path past 31 characters is cut too.
    std::snprintf(problem.path, sizeof problem.path, "%s", path);
    return problem;
}
