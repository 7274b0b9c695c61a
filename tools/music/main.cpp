// tunnel-music: writes the demo's module "galaxy.mod" into the directory given on the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/common/safe_write.h"
#include "tools/music/galaxy.h"
#include "tunnel_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("tunnel-music %s\n", TUNNEL_VERSION);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: tunnel-music <output directory> | --version\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/galaxy.mod";
  try {
    const std::vector<std::uint8_t> bytes = music::writeMod(music::composeGalaxy());
    // Through a fresh temporary and a rename: a "galaxy.mod" symlink is replaced, not written through.
    std::string why;
    if (!toolfiles::replaceFile(path, bytes.data(), bytes.size(), why)) {
      std::fprintf(stderr, "tunnel-music: %s\n", why.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tunnel-music: %s\n", e.what());
    return 1;
  }
  return 0;
}
