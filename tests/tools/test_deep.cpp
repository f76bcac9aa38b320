// Functions of a million levels, made by find-or-add, through every tool
// that walks a graph: the counts of every kind, random assignments, cubes,
// the support, saving (and loading back) and drawing.  Each runs on a
// thread whose stack is exactly 8 MiB, a process's usual main stack, so a
// walk that recursed once per level would end in a signal.
// ZORLE_DEEP_LEVELS sets another depth (at least 100).
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "support/threads.hpp"

#include "support/package.hpp"
#include "zorle_tools.h"

namespace {

int32_t levels() {
    const char *given = std::getenv("ZORLE_DEEP_LEVELS");
    return given != nullptr ? std::max(std::atoi(given), 100) : 1000000;
}

// x0 .. x(n-1) in this order, and three functions with one node per level:
// the conjunction (its depth on the then side), the disjunction (on the
// else side) and the parity (on both).
class ToolsDeep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        n = levels();
        zt::start({.block = 1048573, .ite = 65521, .eax = 0});
        std::vector<Zorle_Variable> v;
        for (int32_t i = 0; i < n; ++i) v.push_back(Zorle_GetVariable(zt::var(("x" + std::to_string(i)).c_str())));
        conj = disj = parity = zorle_termTrue;
        for (int32_t i = n - 1; i >= 0; --i) {
            const Zorle_Variable x = v[static_cast<size_t>(i)];
            conj = Zorle_FoaNode(x, zorle_termFalse, conj);
            disj = i == n - 1 ? zorleVariableTable.table[x].term : Zorle_FoaNode(x, disj, zorle_termTrue);
            parity = i == n - 1 ? zorleVariableTable.table[x].term : Zorle_FoaNode(x, parity, Zorle_NOT(parity));
        }
    }
    static void TearDownTestSuite() {
        Zorle_Exit();
        zt::restoreDefaults();
    }

    static int32_t n;
    static Zorle_Edge conj, disj, parity;
};
int32_t ToolsDeep::n = 0;
Zorle_Edge ToolsDeep::conj, ToolsDeep::disj, ToolsDeep::parity;

TEST_F(ToolsDeep, DoubleCountsAndLogarithms) {
    zt::onEightMiBStack([] {
        EXPECT_EQ(zorle_sat_count(conj, n), 1.0);
        EXPECT_EQ(zorle_sat_count(Zorle_NOT(disj), n), 1.0);
        EXPECT_EQ(zorle_sat_count(disj, n), std::ldexp(1.0, n) - 1.0) << "2^n - 1, rounded";
        EXPECT_EQ(zorle_sat_count(conj, n - 1), -1.0) << "x(n-1) lies outside";
        EXPECT_EQ(zorle_sat_count_log2(conj, n), 0.0);
        EXPECT_EQ(zorle_sat_count_log2(parity, n), n - 1.0);
        EXPECT_NEAR(zorle_sat_count_log2(disj, n), n, 1e-9);
        EXPECT_TRUE(std::isnan(zorle_sat_count_log2(parity, n - 1)));
    });
}

TEST_F(ToolsDeep, ExactCounts) {
    zt::onEightMiBStack([] {
        uint64_t count = 0;
        EXPECT_EQ(zorle_sat_count_exact(conj, n, &count), 1);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(zorle_sat_count_exact(Zorle_NOT(conj), n, &count), 0) << "2^n - 1 does not fit";
        mpz_class exact;
        ASSERT_EQ(zorle_sat_count_mpz(exact.get_mpz_t(), Zorle_NOT(conj), n), 1);
        mpz_class expected;
        mpz_ui_pow_ui(expected.get_mpz_t(), 2, static_cast<unsigned long>(n));
        EXPECT_EQ(exact, expected - 1);
    });
}

TEST_F(ToolsDeep, RandomAssignments) {
    zt::onEightMiBStack([] {
        std::vector<unsigned char> values(static_cast<size_t>(n));
        ASSERT_EQ(zorle_sat_random(conj, n, 1, values.data()), 1);
        EXPECT_EQ(std::count(values.begin(), values.end(), 1), n);
        ASSERT_EQ(zorle_sat_random(parity, n, 2, values.data()), 1);
        EXPECT_EQ(std::count(values.begin(), values.end(), 1) % 2, 1);
        ASSERT_EQ(zorle_sat_random(Zorle_NOT(disj), n, 3, values.data()), 1);
        EXPECT_EQ(std::count(values.begin(), values.end(), 0), n);
    });
}

TEST_F(ToolsDeep, Cubes) {
    struct Seen {
        int64_t cubes = 0;
        bool wellFormed = true;
    };
    // The disjunction's cubes, else sides first: x0 .. x(k-1) are 0 and xk
    // is 1, for k from n - 1 down to 0.
    const auto visit = [](const signed char *cube, int32_t nvars, void *data) {
        Seen &seen = *static_cast<Seen *>(data);
        const int64_t k = nvars - 1 - seen.cubes++;
        if (k < 0 || cube[k] != 1 || (k > 0 && cube[k - 1] != 0) || (k + 1 < nvars && cube[k + 1] != -1))
            seen.wellFormed = false;
        return 0;
    };
    zt::onEightMiBStack([&] {
        Seen seen;
        EXPECT_EQ(zorle_for_each_cube(disj, n, visit, &seen), n);
        EXPECT_EQ(seen.cubes, n);
        EXPECT_TRUE(seen.wellFormed);
        const auto allOnes = [](const signed char *cube, int32_t nvars, void *) {
            return std::count(cube, cube + nvars, 1) == nvars ? 0 : 1;
        };
        EXPECT_EQ(zorle_for_each_cube(conj, n, allOnes, nullptr), 1);
        EXPECT_EQ(zorle_for_each_cube(conj, n - 1, allOnes, nullptr), -1);
    });
}

TEST_F(ToolsDeep, Support) {
    zt::onEightMiBStack([] {
        std::vector<Zorle_Variable> vars(static_cast<size_t>(n));
        ASSERT_EQ(zorle_support(parity, vars.data(), n), n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(Zorle_GetIthVariableName(vars[static_cast<size_t>(i)]), "x" + std::to_string(i));
        EXPECT_EQ(zorle_support_cube(disj), conj) << "the positive cube of every variable";
    });
}

TEST_F(ToolsDeep, SavedAndLoadedBack) {
    zt::onEightMiBStack([] {
        FILE *file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        const Zorle_Edge functions[] = {conj, disj, parity};
        ASSERT_EQ(zorle_save(file, functions, nullptr, 3), 1);
        std::rewind(file);
        zorle_loaded loaded;
        ASSERT_EQ(zorle_load(file, &loaded), 1) << loaded.error;
        std::fclose(file);
        ASSERT_EQ(loaded.count, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.functions[i], functions[i]) << "function " << i;
        zorle_loaded_free(&loaded);
    });
}

// A FILE that keeps only the number of lines and of circles written to it.
struct LineCounter {
    int64_t lines = 0, circles = 0;
    std::string tail; // the end of the last line, to find "shape=circle"

    static ssize_t write(void *cookie, const char *data, size_t size) {
        auto &c = *static_cast<LineCounter *>(cookie);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n') {
                c.tail += data[i];
                continue;
            }
            ++c.lines;
            if (c.tail.find("[shape=circle") != std::string::npos) ++c.circles;
            c.tail.clear();
        }
        return static_cast<ssize_t>(size);
    }
};

TEST_F(ToolsDeep, Drawn) {
    zt::onEightMiBStack([] {
        LineCounter counter;
        FILE *out = fopencookie(&counter, "w", cookie_io_functions_t{nullptr, LineCounter::write, nullptr, nullptr});
        ASSERT_NE(out, nullptr);
        const Zorle_Edge functions[] = {conj, disj, parity};
        ASSERT_EQ(zorle_dot(out, functions, nullptr, 3), 1);
        std::fclose(out);
        // Three nodes on every level but the last, which holds x(n-1) alone:
        // the header, the square, three lines per circle, two per function,
        // the functions' rank, one rank per level of three, the closing brace.
        const int64_t circles = 3 * (int64_t{n} - 1) + 1;
        EXPECT_EQ(counter.circles, circles);
        EXPECT_EQ(counter.lines, 1 + 1 + 3 * circles + 2 * 3 + 1 + (n - 1) + 1);
    });
}

} // namespace

namespace {

// The tools' cached recursions: quantification of a set, relational
// product, vector composition, restriction and composition of one
// variable, and the operations with a limit.
TEST_F(ToolsDeep, CachedOperations) {
    zt::onEightMiBStack([] {
        // The variable at the bottom: x(n-1).
        const Zorle_Edge bottom = zt::var(("x" + std::to_string(n - 1)).c_str());
        const Zorle_Variable xb = Zorle_GetVariable(bottom);
        // Exists x(n-1): the conjunction of the others; forall of the
        // disjunction likewise; and the parity loses its dependence.
        const Zorle_Edge withoutLast = zorle_exists(nullptr, conj, bottom);
        EXPECT_EQ(zorle_sat_count(withoutLast, n), 2.0);
        EXPECT_EQ(zorle_forall(nullptr, disj, bottom), zorle_restrict(nullptr, disj, xb, 0));
        EXPECT_EQ(zorle_exists(nullptr, parity, bottom), zorle_termTrue);
        // The product of the conjunction and the parity over x(n-1).
        const Zorle_Edge product = zorle_relprod(nullptr, conj, parity, bottom);
        EXPECT_EQ(product, zorle_exists(nullptr, zorle_apply_limited(nullptr, ZORLE_OP_AND, conj, parity, 0), bottom));
        // Restriction and composition at the bottom.
        EXPECT_EQ(zorle_restrict(nullptr, conj, xb, 1), withoutLast);
        EXPECT_EQ(zorle_restrict(nullptr, conj, xb, 0), zorle_termFalse);
        EXPECT_EQ(zorle_compose(nullptr, parity, xb, Zorle_NOT(bottom)), Zorle_NOT(parity));
        const Zorle_Edge g = Zorle_NOT(bottom);
        zorle_substitution *s = zorle_substitution_new(&xb, &g, 1);
        EXPECT_EQ(zorle_compose_vector(nullptr, parity, s), Zorle_NOT(parity));
        zorle_substitution_free(s);
        EXPECT_EQ(zorle_apply_limited(nullptr, ZORLE_OP_XOR, parity, bottom, 0),
                  zorle_restrict(nullptr, parity, xb, 0));
    });
}

} // namespace
