// The progress line the capture keeps on standard error during long runs.
#include <cinttypes>
#include <cstdio>

#include "tools/capture/capture.h"

std::string formatProgress(int64_t done, int64_t total, bool totalEstimated, double framesPerSecond,
                           int barWidth) {
    std::string bar(static_cast<size_t>(barWidth), '-');
    if (total > 0) {
        // Rounded down, so the last cell fills only at the end: 50 of 200 in 30 cells gives 7. A
        // count past the total is held to barWidth, which keeps the loop inside the bar.
        int64_t filled = done >= total ? barWidth : done * barWidth / total;
        for (int64_t i = 0; i < filled; ++i) bar[static_cast<size_t>(i)] = '#';
    }
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %6" PRId64 "/%s%" PRId64 " frames  %.0f fps", bar.c_str(),
                  done, totalEstimated ? "~" : "", total, framesPerSecond);
    return text;
}
