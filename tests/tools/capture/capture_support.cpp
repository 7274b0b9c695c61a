// Helpers of the capture tests: whole runs in this process and reading back what they wrote.
#include "capture_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

int captureInProcess(const CaptureOptions& options) {
    std::filesystem::path start = std::filesystem::current_path();
    int status = runCapture(options);
    // Failing statuses reach this line too, because the status is only held until the return; an
    // exception thrown by runCapture would skip it.
    std::filesystem::current_path(start);
    return status;
}

// Gives an empty list, without a failure, when the file cannot be opened, so callers check the
// number of lines.
std::vector<LogLine> readLog(const std::string& path) {
    std::vector<LogLine> lines;
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        LogLine line;
        unsigned long long hash = 0;
        long long frame = 0;
        // The result counts converted fields, so a line cut short gives less than 5. The hash is
        // read as hexadecimal without a 0x prefix.
        if (std::sscanf(text.c_str(), "%lld\t%lf\t%lf\t%lf\t%llx", &frame, &line.frameTicks, &line.partNumber,
                        &line.partClock, &hash) != 5) {
            // The failure is recorded but not thrown: the lines before the bad one are still
            // returned.
            ADD_FAILURE() << path << ": unreadable log line \"" << text << "\"";
            break;
        }
        line.frame = frame;
        line.hash = hash;
        lines.push_back(line);
    }
    return lines;
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A missing file and an empty one both give an empty string.
    text << file.rdbuf();
    return text.str();
}

std::string freshDirectory(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
