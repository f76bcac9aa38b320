// The BLIF fuzz target's inputs as tests of the normal suite: its seed
// corpus, which must reach models with and without latches and refusals,
// and every input that ever found a fault (fuzz/blif/regressions/, one
// test each, beside the README that the directory always holds).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/inputs.hpp"

#include "check.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(ZORLE_FUZZ_BLIF_DIR) / "corpus";
const fs::path regressions = fs::path(ZORLE_FUZZ_BLIF_DIR) / "regressions";

std::string run(const fs::path &input, zfuzz::BlifOutcome *outcome = nullptr) {
    const std::vector<uint8_t> bytes = zt::bytesOf(input);
    return zfuzz::checkBlif(bytes.data(), bytes.size(), outcome);
}

TEST(BlifFuzzCorpus, EveryInputRunsClean) {
    const auto inputs = zt::inputsIn(corpus);
    ASSERT_GE(inputs.size(), 8u) << "the seed corpus is missing";
    std::map<zfuzz::BlifOutcome, int> outcomes;
    for (const fs::path &input : inputs) {
        zfuzz::BlifOutcome outcome;
        EXPECT_EQ(run(input, &outcome), "") << input.filename();
        ++outcomes[outcome];
    }
    for (const auto o :
         {zfuzz::BlifOutcome::Refused, zfuzz::BlifOutcome::Combinational, zfuzz::BlifOutcome::Sequential})
        EXPECT_GT(outcomes[o], 0) << "the corpus no longer reaches outcome " << int(o);
}

class BlifFuzzRegression : public ::testing::TestWithParam<fs::path> {};

TEST(BlifFuzzRegressions, DirectoryIsThere) {
    ASSERT_TRUE(fs::is_directory(regressions)) << regressions << " is missing";
    EXPECT_TRUE(fs::is_regular_file(regressions / "README.md")) << "the directory says what it holds";
}

TEST_P(BlifFuzzRegression, RunsClean) { EXPECT_EQ(run(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Inputs, BlifFuzzRegression, ::testing::ValuesIn(zt::inputsIn(regressions)), zt::inputTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BlifFuzzRegression);

} // namespace
