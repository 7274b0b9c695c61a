// tunnel-music: writes the demo's module "galaxy.mod" into the directory given on the command line.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/music/galaxy.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tunnel-music <output directory>\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/galaxy.mod";
  try {
    const std::vector<std::uint8_t> bytes = music::writeMod(music::composeGalaxy());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "tunnel-music: cannot write %s\n", path.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tunnel-music: %s\n", e.what());
    return 1;
  }
  return 0;
}
