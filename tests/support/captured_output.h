// Standard output of a stretch of code, gathered in an unnamed temporary file: nothing is left
// on disk even when the capture is begun in a death test's child that exits before it ends.
#pragma once

#include <cstdio>
#include <string>

class StdoutCapture {
public:
    StdoutCapture();   // from here on, standard output goes to the capture
    ~StdoutCapture();  // restores standard output if finish was not called
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns what was written meanwhile.
    std::string finish();

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
