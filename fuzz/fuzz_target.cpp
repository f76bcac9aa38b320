// fuzz_target.cpp -- the libFuzzer entry point: every input is a program of
// package calls (program.hpp); a fault it finds ends the run as a crash, so
// that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string fault = zfuzz::runProgram(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "zorle fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
