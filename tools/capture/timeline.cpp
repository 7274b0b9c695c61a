// Virtual time: the tick schedule, the millisecond clock the frames read, and video frame times.
#include <cmath>
#include <filesystem>
#include <system_error>
#include <fstream>

#include "tools/capture/capture.h"

float TickSchedule::ticksFor(int64_t frame) const {
    if (frame == 0) return 0.0f;
    return fromFile ? lines[static_cast<size_t>(frame)] : constant;
}

namespace {

// A bad line quoted by its start, so that a long one does not flood the terminal.
std::string quotedStart(const std::string& line) {
    constexpr size_t shown = 40;
    std::string text = line.substr(0, shown);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "\"" + text + (line.size() > shown ? "\"..." : "\"");
}

}  // namespace

bool loadTickFile(const std::string& path, TickSchedule& schedule, std::string& why) {
    // Only a regular file: a device such as /dev/zero never ends, and a FIFO without a writer
    // would wait for ever.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        why = path + ": cannot be opened: " + error.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        why = path + ": not a regular file; --tick-file reads a text file of one number a line";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = path + ": cannot be opened";
        return false;
    }
    schedule.fromFile = true;
    schedule.lines.clear();
    std::string line;
    int64_t number = 0;       // lines read; the one being read is line number + 1, as an editor counts
    int64_t firstBlank = -1;  // blank lines are allowed only at the end of the file
    while (true) {
        // One line of at most maxTickLineBytes, read a character at a time so that a file without
        // line ends is never held whole.
        line.clear();
        int c = 0;
        while ((c = file.get()) != std::char_traits<char>::eof() && c != '\n' && line.size() <= maxTickLineBytes)
            line.push_back(static_cast<char>(c));
        if (c == std::char_traits<char>::eof() && line.empty()) break;
        ++number;
        if (line.size() > maxTickLineBytes) {
            why = path + ": line " + std::to_string(number) + " is longer than " + std::to_string(maxTickLineBytes) +
                  " bytes: " + quotedStart(line);
            return false;
        }
        // A byte-order mark, as some editors write, before the first line.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const bool blank = line.find_first_not_of(" \t\r") == std::string::npos;
        if (blank) {
            if (firstBlank < 0) firstBlank = number;
            continue;
        }
        if (firstBlank >= 0) {
            why = path + ": line " + std::to_string(firstBlank) + " is empty";
            return false;
        }
        float ticks = 0.0f;
        if (line.find('\0') != std::string::npos || !parseTickValue(line.c_str(), ticks)) {
            why = path + ": line " + std::to_string(number) + " is not a finite number of ticks, 0 or more: " +
                  quotedStart(line);
            return false;
        }
        // The first line belongs to the first frame, which always runs with 0 ticks.
        schedule.lines.push_back(number == 1 ? 0.0f : ticks);
    }
    if (file.bad()) {
        why = path + ": read error";
        return false;
    }
    if (schedule.lines.empty()) {
        why = path + ": the file is empty";
        return false;
    }
    return true;
}

void advanceClock(VirtualClock& clock, float frameTicks) {
    clock.tickSum += static_cast<double>(frameTicks);
    // The 32-bit clock wraps like a system tick count.
    clock.now = static_cast<uint32_t>(static_cast<uint64_t>(tickSumMilliseconds(clock.tickSum)));
}

int64_t tickSumMilliseconds(double tickSum) {
    double milliseconds = std::floor(20.0 * tickSum);
    // Far beyond any real run; keeps the conversion defined.
    if (milliseconds >= 9.0e18) return INT64_MAX;
    return static_cast<int64_t>(milliseconds);
}

ClockSource virtualClockSource(VirtualClock& clock) {
    ClockSource source;
    source.context = &clock;
    source.now = [](void* context) { return static_cast<VirtualClock*>(context)->now; };
    return source;
}

int64_t videoFramesBefore(int64_t milliseconds) {
    constexpr int64_t frameMilliseconds = 1000 / videoFramesPerSecond;
    if (milliseconds <= 0) return 0;
    return (milliseconds - 1) / frameMilliseconds + 1;
}
