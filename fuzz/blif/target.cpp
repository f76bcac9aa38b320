// target.cpp -- the libFuzzer entry point of the BLIF reader and writer:
// every input is a model file (check.hpp); a fault ends the run as a
// crash, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string fault = zfuzz::checkBlif(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "zorle blif fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
