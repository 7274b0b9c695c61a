// tunnel-data: writes the demo's complete data directory into the given run directory.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/data/data_set.h"
#include "tunnel_version.h"

// Checks the arguments, builds the complete data set in memory and only then starts writing it. A
// wrong argument count returns 2; a std::exception from building or writing becomes one line on
// stderr and status 1.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tunnel-data %s\n", TUNNEL_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: tunnel-data <run-dir> | --version\n");
        return 2;
    }
    try {
        datamaker::writeDataSet(datamaker::makeDataSet(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tunnel-data: %s\n", error.what());
        return 1;
    }
    return 0;
}
