// tunnel-capture: runs the demo without a window under virtual time and writes its frames.
#include <cstdio>
#include <string>

#include "tools/capture/capture.h"

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string why;
    if (!parseOptions(argc, argv, options, why)) {
        std::fprintf(stderr, "tunnel-capture: %s (tunnel-capture --help lists the options)\n", why.c_str());
        return captureExitUsage;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    return runCapture(options);
}
