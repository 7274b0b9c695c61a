// Helpers of the capture tests: whole runs in this process and reading back what they wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/capture.h"

// One line of a capture log.
struct LogLine {
    int64_t frame = 0;
    double frameTicks = 0.0;
    double partNumber = 0.0;
    double partClock = 0.0;
    uint64_t hash = 0;
};

// Runs a capture in this process and comes back to the directory it started from.
int captureInProcess(const CaptureOptions& options);

std::vector<LogLine> readLog(const std::string& path);
std::string readText(const std::string& path);

// A fresh, empty directory below the test temporary directory.
std::string freshDirectory(const std::string& name);
