// The AIGER fuzz target's inputs as tests of the normal suite: its seed
// corpus, which must reach both forms accepted and refused, and every input
// that ever found a fault (fuzz/aiger/regressions/, one test each, beside
// the README that the directory always holds).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/inputs.hpp"

#include "check.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(ZORLE_FUZZ_AIGER_DIR) / "corpus";
const fs::path regressions = fs::path(ZORLE_FUZZ_AIGER_DIR) / "regressions";

std::string run(const fs::path &input, zfuzz::AigerOutcome *outcome = nullptr) {
    const std::vector<uint8_t> bytes = zt::bytesOf(input);
    return zfuzz::checkAiger(bytes.data(), bytes.size(), outcome);
}

TEST(AigerFuzzCorpus, EveryInputRunsClean) {
    const auto inputs = zt::inputsIn(corpus);
    ASSERT_GE(inputs.size(), 10u) << "the seed corpus is missing";
    std::map<zfuzz::AigerOutcome, int> outcomes;
    for (const fs::path &input : inputs) {
        zfuzz::AigerOutcome outcome;
        EXPECT_EQ(run(input, &outcome), "") << input.filename();
        ++outcomes[outcome];
    }
    for (const auto o : {zfuzz::AigerOutcome::Ascii, zfuzz::AigerOutcome::Binary, zfuzz::AigerOutcome::RefusedAscii,
                         zfuzz::AigerOutcome::RefusedBinary})
        EXPECT_GT(outcomes[o], 0) << "the corpus no longer reaches outcome " << int(o);
}

class AigerFuzzRegression : public ::testing::TestWithParam<fs::path> {};

TEST(AigerFuzzRegressions, DirectoryIsThere) {
    ASSERT_TRUE(fs::is_directory(regressions)) << regressions << " is missing";
    EXPECT_TRUE(fs::is_regular_file(regressions / "README.md")) << "the directory says what it holds";
    RecordProperty("inputs", std::to_string(zt::inputsIn(regressions).size()));
}

TEST_P(AigerFuzzRegression, RunsClean) { EXPECT_EQ(run(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Inputs, AigerFuzzRegression, ::testing::ValuesIn(zt::inputsIn(regressions)),
                         zt::inputTestName);
// Until an input finds a fault, DirectoryIsThere stands for the empty set.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AigerFuzzRegression);

} // namespace
