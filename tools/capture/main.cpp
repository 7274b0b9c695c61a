// tunnel-capture: runs the demo without a window under virtual time and writes its frames.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/capture/capture.h"
#include "tunnel_version.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // The start-up lines on standard output are the same bytes as on Linux: no "\r" before "\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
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
    if (options.version) {
        std::printf("tunnel-capture %s\n", TUNNEL_VERSION);
        return 0;
    }
    return runCapture(options);
}
