// The fuzz target's inputs as tests of the normal suite: the committed seed
// corpus, and every input that ever found a fault (fuzz/regressions/, one
// test each, beside the README that the directory always holds), run
// through the same program of calls as the fuzzer.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/inputs.hpp"

#include "program.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path regressions = fs::path(ZORLE_FUZZ_DIR) / "regressions";

std::string run(const fs::path &input, zfuzz::Figures *figures = nullptr) {
    const std::vector<uint8_t> bytes = zt::bytesOf(input);
    return zfuzz::runProgram(bytes.data(), bytes.size(), figures);
}

// The corpus as one test; it must also go on making the package collect,
// grow its blocks and meet cache conflicts, or it no longer tests them.
TEST(FuzzCorpus, EveryInputRunsClean) {
    const auto inputs = zt::inputsIn(fs::path(ZORLE_FUZZ_DIR) / "corpus");
    ASSERT_GE(inputs.size(), 10u) << "the seed corpus is missing";
    int64_t calls = 0, collections = 0, grown = 0, overwrites = 0, hits = 0;
    for (const fs::path &input : inputs) {
        zfuzz::Figures f;
        EXPECT_EQ(run(input, &f), "") << input.filename();
        calls += f.calls;
        collections += f.collections;
        grown += f.blocks > 1;
        overwrites += f.iteOverwrites;
        hits += f.iteHits;
    }
    EXPECT_GT(collections, static_cast<int64_t>(inputs.size())) << "fewer than one collection per input";
    EXPECT_GT(grown, 0) << "no input made the package allocate a further block";
    EXPECT_GT(overwrites, 0);
    EXPECT_GT(hits, 0);
    RecordProperty("calls", std::to_string(calls));
}

class FuzzRegression : public ::testing::TestWithParam<fs::path> {};

// The replay below has an instance per input; with the directory gone it
// would have none and say nothing.
TEST(FuzzRegressions, DirectoryIsThere) {
    ASSERT_TRUE(fs::is_directory(regressions)) << regressions << " is missing";
    EXPECT_TRUE(fs::is_regular_file(regressions / "README.md")) << "the directory says what it holds";
    RecordProperty("inputs", std::to_string(zt::inputsIn(regressions).size()));
}

TEST_P(FuzzRegression, RunsClean) { EXPECT_EQ(run(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, ::testing::ValuesIn(zt::inputsIn(regressions)), zt::inputTestName);
// No input has found a fault yet; DirectoryIsThere stands for the empty set.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

} // namespace
