// tunnel-icon: the demo's icon from the title picture of a run directory's data set, as a .ico
// for the Windows programs, as C++ pixels for the Linux window and, when a fourth path is given, as
// the web page's small favicon. With --xprop
// it prints one size as an X window's _NET_WM_ICON reads in xprop (width, height, ARGB words), so
// that a check can see that a window shows this icon.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/common/safe_write.h"
#include "tools/icon/icon.h"
#include "tunnel_version.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tunnel-icon %s\n", TUNNEL_VERSION);
        return 0;
    }
    const bool xprop = argc == 4 && std::strcmp(argv[1], "--xprop") == 0;
    const int xpropSize = xprop ? std::atoi(argv[3]) : 0;
    if (argc < 4 || argc > (xprop ? 4 : 5) || (xprop && (xpropSize < 1 || xpropSize > 256))) {
        std::fprintf(stderr, "usage: tunnel-icon <run-dir> <icon.ico> <pixels.cpp> [<favicon.ico>] | --xprop <run-dir> <size> | --version\n");
        return 2;
    }
    const std::string logoPath = std::string(argv[xprop ? 2 : 1]) + "/data/zellogo2";
    std::ifstream in(logoPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!in.good() && !in.eof()) why = "cannot be read";
    std::vector<uint32_t> logo = why.empty() ? icon::logoPixels(bytes, why) : std::vector<uint32_t>{};
    if (logo.empty()) {
        std::fprintf(stderr, "tunnel-icon: %s: %s\n", logoPath.c_str(), why.empty() ? "cannot be read" : why.c_str());
        return 1;
    }
    if (xprop) {
        const icon::Picture picture = icon::iconPicture(logo, xpropSize);
        std::printf("%d, %d", xpropSize, xpropSize);
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            const uint8_t* p = &picture.rgba[i];
            std::printf(", %lu", (unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2]);
        }
        std::printf("\n");
        return 0;
    }
    std::vector<icon::Picture> pictures;
    for (int size : icon::icoSizes) pictures.push_back(icon::iconPicture(logo, size));
    const std::vector<uint8_t> ico = icon::icoFile(pictures);
    const std::string source = icon::pixelsSource(icon::iconPicture(logo, icon::windowIconSize));
    if (!toolfiles::replaceFile(argv[2], ico.data(), ico.size(), why) ||
        !toolfiles::replaceFile(argv[3], source.data(), source.size(), why)) {
        std::fprintf(stderr, "tunnel-icon: %s\n", why.c_str());
        return 1;
    }
    if (argc == 5) {
        std::vector<icon::Picture> small;
        for (int size : icon::faviconSizes) small.push_back(icon::iconPicture(logo, size));
        const std::vector<uint8_t> favicon = icon::icoFile(small, 0);
        if (!toolfiles::replaceFile(argv[4], favicon.data(), favicon.size(), why)) {
            std::fprintf(stderr, "tunnel-icon: %s\n", why.c_str());
            return 1;
        }
    }
    return 0;
}
