// libFuzzer's entry points for the targets over the data set: standard output closed, the
// target set up once, and each input's file replaced around the target's run of it.
#include "fuzz_platform.h"

namespace {

DataSet* data = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceStandardOutput();
    data = &setUpTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const ReplacedFile replaced(*data, input, size);
    if (replaced.chosen()) runInput(replaced);
    return 0;
}
