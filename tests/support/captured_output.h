// Standard output or standard error of a stretch of code, gathered in an unnamed temporary file:
// nothing is left on disk even when the capture is begun in a death test's child that exits
// before it ends.
#pragma once

#include <cstdio>
#include <string>

class StreamCapture {
public:
    // From here on, the stream (stdout or stderr) goes to the capture.
    explicit StreamCapture(std::FILE* stream);
    ~StreamCapture();  // restores the stream if finish was not called
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Restores the stream and returns what was written meanwhile.
    std::string finish();

private:
    std::FILE* stream_;
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

class StdoutCapture : public StreamCapture {
public:
    StdoutCapture() : StreamCapture(stdout) {}
};

class StderrCapture : public StreamCapture {
public:
    StderrCapture() : StreamCapture(stderr) {}
};
