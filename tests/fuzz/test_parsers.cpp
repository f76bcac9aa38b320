// The readers' fuzz inputs as tests of the normal suite: each seed corpus
// and every input that ever found a fault in a reader (the regression
// directories), through the same checks as the fuzz targets.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/inputs.hpp"

#include "parsers.hpp"

namespace {

namespace fs = std::filesystem;

struct Reader {
    const char *name;
    std::string (*check)(const uint8_t *, size_t);
};

const Reader readers[] = {{"load", zfuzz::checkLoad}, {"bench", zfuzz::checkBench}};

std::string run(const Reader &reader, const fs::path &input) {
    const std::vector<uint8_t> bytes = zt::bytesOf(input);
    return reader.check(bytes.data(), bytes.size());
}

void PrintTo(const Reader &r, std::ostream *os) { *os << r.name; }

class ReaderFuzzInputs : public ::testing::TestWithParam<Reader> {};

TEST_P(ReaderFuzzInputs, SeedCorpusRunsClean) {
    const fs::path dir = fs::path(ZORLE_FUZZ_DIR) / (std::string("corpus-") + GetParam().name);
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    const auto inputs = zt::inputsIn(dir);
    ASSERT_GE(inputs.size(), 5u) << "the seed corpus is missing";
    for (const fs::path &input : inputs) EXPECT_EQ(run(GetParam(), input), "") << input.filename();
}

TEST_P(ReaderFuzzInputs, RegressionsRunClean) {
    const fs::path dir = fs::path(ZORLE_FUZZ_DIR) / (std::string("regressions-") + GetParam().name);
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no input has found a fault in this reader: " << dir;
    const auto inputs = zt::inputsIn(dir);
    ASSERT_FALSE(inputs.empty()) << dir;
    for (const fs::path &input : inputs) EXPECT_EQ(run(GetParam(), input), "") << input.filename();
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderFuzzInputs, ::testing::ValuesIn(readers),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
