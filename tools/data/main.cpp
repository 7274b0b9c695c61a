// tunnel-data: writes the demo's complete data directory into the given run directory.
#include <cstdio>
#include <exception>

#include "tools/data/data_set.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tunnel-data <run-dir>\n");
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
