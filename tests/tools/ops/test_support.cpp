// The variables a function depends on (zorle_support) and their positive
// cube (zorle_support_cube): against truth tables over 8 variables, and
// for constants.  The C++ functions are tested with the others in
// tests/cxx/test_tools.cpp, deep functions in tests/tools/test_deep.cpp,
// allocation failures in tests/tools/test_memory_failures.cpp.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Support : public zt::Package {};
using zt::Table;

TEST_F(Support, MatchesTruthTables) {
    zt::makeVariables();
    zt::RandomTables tables(99);
    for (int round = 0; round < 300; ++round) {
        const Table t = tables.next();
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Zorle_Variable> support(8);
        const int32_t n = zorle_support(zt::build(t), support.data(), 8);
        support.resize(static_cast<size_t>(n));
        std::vector<Zorle_Variable> expected;
        for (int v = 1; v <= zt::kMaxVars; ++v)
            if (zt::restrict(t, v, false) != zt::restrict(t, v, true)) expected.push_back(v);
        EXPECT_EQ(support, expected);
    }
}

TEST_F(Support, ConstantsAndTheCubeOfTwoVariables) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b");
    const Zorle_Edge f = zt::AND(a, b);
    EXPECT_EQ(zorle_support(zorle_termTrue, nullptr, 0), 0);
    EXPECT_EQ(zorle_support(f, nullptr, 0), 2);
    const Zorle_Variable both[] = {2, 1, 2};
    const Zorle_Edge ab = zorle_cube(both, 3);
    EXPECT_EQ(zorle_support_cube(zt::XOR(a, b)), ab);
    EXPECT_EQ(zorle_support_cube(zorle_termTrue), zorle_termTrue);
}

} // namespace
