// fuzz_bench.cpp -- the libFuzzer entry point of the .bench reader: every
// input is read and checked (parsers.hpp); a fault it finds ends the run as
// a crash, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "parsers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string fault = zfuzz::checkBench(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "zorle fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
