// Allocation failures in the companion library: for every C entry that
// allocates, each of its allocations is failed in turn.  The call must end
// the process at once with "entry: Out of memory!" on standard error and
// status 1, never throw through C and never go on as if nothing happened;
// the .bench reader returns its documented error instead.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmp.h>

#include "support/failing_alloc.hpp"
#include "support/fatal.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "zorle_tools.h"

namespace {

using zt::Pause;
using zt::Stream;

// What the calls work on, made before the failure is armed.
struct World {
    std::vector<Zorle_Edge> x;
    Zorle_Edge f{}, g{}, cube{};
    Zorle_Edge wide{}; // an equality of 2 x 14 bits in the worst order: 2^15 nodes
    zorle_substitution *substitution = nullptr;
    zorle_circuit *circuit = nullptr;
    std::vector<Zorle_Edge> signals;
    std::string saved;
    FILE *in = nullptr, *out = nullptr;
    char inBuffer[256], outBuffer[256];
    mpz_t count;
};
World w;

// A started package, with the tools' collection callback registered, and
// streams whose buffers are the caller's, so that stdio allocates nothing.
void setUp(bool wide) {
    zt::start({.block = 10007, .ite = 65521, .eax = 0});
    w.x = zt::makeVariables();
    (void)zorle_sat_count(zorle_termTrue, 0);
    zt::RandomTables tables(3);
    w.f = zt::build(tables.next());
    w.g = zt::build(tables.next());
    const Zorle_Variable some[] = {2, 5, 7};
    w.cube = zorle_cube(some, 3);
    const Zorle_Variable replaced[] = {3, 6};
    const Zorle_Edge by[] = {w.g, zt::XOR(w.x[1], w.x[8])};
    w.substitution = zorle_substitution_new(replaced, by, 2);
    if (wide) {
        std::vector<Zorle_Edge> a, b;
        for (int i = 0; i < 14; ++i) a.push_back(zt::var(("a" + std::to_string(i)).c_str()));
        for (int i = 0; i < 14; ++i) b.push_back(zt::var(("b" + std::to_string(i)).c_str()));
        w.wide = zorle_termTrue;
        for (int i = 0; i < 14; ++i) w.wide = zt::AND(w.wide, Zorle_NOT(zt::XOR(a[size_t(i)], b[size_t(i)])));
    }
    std::string text = "INPUT(x1)\nINPUT(x2)\nOUTPUT(y)\ny = xor(";
    for (int i = 0; i < 20; ++i) text += i % 2 ? ", x2" : (i ? ", x1" : "x1");
    text += ")\n";
    w.circuit = zorle_circuit_parse(text.c_str(), nullptr, nullptr);
    w.signals.resize(3);
    w.saved = "zorle-bdd 1\nvar 1 \"x1\"\nvar 2 \"x2\"\nnode 1 2 ~0 0\nnode 2 1 1 ~1\nroot \"f\" ~2\nend\n";
    w.in = fmemopen(w.saved.data(), w.saved.size(), "r");
    std::setvbuf(w.in, w.inBuffer, _IOFBF, sizeof w.inBuffer);
    w.out = std::fopen("/dev/null", "w");
    std::setvbuf(w.out, w.outBuffer, _IOFBF, sizeof w.outBuffer);
    mpz_init2(w.count, 1024); // the caller's integer has room: GMP allocates nothing
}

void tearDown() {
    std::fclose(w.in);
    std::fclose(w.out);
    mpz_clear(w.count);
    zorle_circuit_free(w.circuit);
    zorle_substitution_free(w.substitution);
    Zorle_Exit();
    zt::restoreDefaults();
}

int noCube(const signed char *, int32_t, void *) { return 0; }

struct Entry {
    const char *name;
    std::function<void()> call;
    bool wide = false;
};

const Entry entries[] = {
    {"zorle_sat_count", [] { (void)zorle_sat_count(w.f, 8); }},
    {"zorle_sat_count_log2", [] { (void)zorle_sat_count_log2(w.f, 8); }},
    // Its map of counts is large enough to come from aligned_alloc.
    {"zorle_sat_count_log2", [] { (void)zorle_sat_count_log2(w.wide, 36); }, true},
    {"zorle_sat_count_mpz", [] { (void)zorle_sat_count_mpz(w.count, w.f, 8); }},
    {"zorle_sat_count_exact",
     [] {
         uint64_t count;
         (void)zorle_sat_count_exact(w.f, 8, &count);
     }},
    {"zorle_sat_one",
     [] {
         signed char values[8];
         (void)zorle_sat_one(w.f, 8, values);
     }},
    {"zorle_sat_random",
     [] {
         unsigned char values[8];
         (void)zorle_sat_random(w.f, 8, 1, values);
     }},
    {"zorle_for_each_cube", [] { (void)zorle_for_each_cube(w.f, 8, noCube, nullptr); }},
    {"zorle_support",
     [] {
         Zorle_Variable vars[8];
         (void)zorle_support(w.f, vars, 8);
     }},
    {"zorle_support_cube", [] { (void)zorle_support_cube(w.f); }},
    {"zorle_cube",
     [] {
         const Zorle_Variable vars[] = {8, 1, 4};
         (void)zorle_cube(vars, 3);
     }},
    {"zorle_cache_new", [] { (void)zorle_cache_new(100); }},
    {"zorle_exists", [] { (void)zorle_exists(nullptr, w.f, w.cube); }},
    {"zorle_forall", [] { (void)zorle_forall(nullptr, w.f, w.cube); }},
    {"zorle_relprod", [] { (void)zorle_relprod(nullptr, w.f, w.g, w.cube); }},
    {"zorle_substitution_new",
     [] {
         const Zorle_Variable vars[] = {2, 8};
         const Zorle_Edge by[] = {w.f, w.g};
         (void)zorle_substitution_new(vars, by, 2);
     }},
    {"zorle_compose_vector", [] { (void)zorle_compose_vector(nullptr, w.f, w.substitution); }},
    {"zorle_dot",
     [] {
         const Zorle_Edge functions[] = {w.f, w.g};
         (void)zorle_dot(w.out, functions, nullptr, 2);
     }},
    {"zorle_save",
     [] {
         const Zorle_Edge functions[] = {w.f, w.g};
         (void)zorle_save(w.out, functions, nullptr, 2);
     }},
    {"zorle_load",
     [] {
         zorle_loaded loaded;
         (void)zorle_load(w.in, &loaded);
     }},
    {"zorle_circuit_build", [] { zorle_circuit_build(w.circuit, w.signals.data()); }},
};

// The allocations that entry's call makes on a fresh world.
int allocationsOf(const Entry &entry) {
    setUp(entry.wide);
    constexpr int far = 1000000;
    zt::failAllocation(far);
    entry.call();
    const int made = far - zt::allocationsLeft();
    zt::failAllocation(0);
    tearDown();
    return made;
}

void PrintTo(const Entry &e, std::ostream *os) { *os << e.name; }

class FailingAllocation : public ::testing::TestWithParam<Entry> {};

TEST_P(FailingAllocation, EndsTheProcessWithTheEntrysMessage) {
    const Entry &entry = GetParam();
    const int allocations = allocationsOf(entry);
    ASSERT_GT(allocations, 0) << "the call allocates";
    for (int n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
        setUp(entry.wide);
        zt::expectFatal(
            [&] {
                zt::failAllocation(n);
                entry.call();
            },
            Stream::err, std::string(entry.name) + ": Out of memory!\n", Pause::no);
        tearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, FailingAllocation, ::testing::ValuesIn(entries),
                         [](const ::testing::TestParamInfo<Entry> &test) {
                             return std::string(test.param.name) + (test.param.wide ? "_wide" : "");
                         });

// A circuit as text: its signals, gates, outputs and order.
std::string describe(const zorle_circuit &c) {
    std::string d;
    for (int32_t s = 0; s < c.ninputs + c.ngates; ++s) d += std::string(c.names[s]) + " ";
    for (int32_t g = 0; g < c.ngates; ++g) {
        d += std::string(zorle_gate_kind_name(c.gates[g].kind)) + "(";
        for (int32_t i = 0; i < c.gates[g].nfanin; ++i) d += std::to_string(c.gates[g].fanin[i]) + ",";
        d += ")@" + std::to_string(c.gates[g].line) + " ";
    }
    for (int32_t o = 0; o < c.noutputs; ++o) d += "out" + std::to_string(c.outputs[o]) + " ";
    for (int32_t g = 0; g < c.ngates; ++g) d += "#" + std::to_string(c.order[g]);
    return d;
}

// The reader reports a failed allocation as its error, at whichever
// allocation it happens, and leaves nothing half-made.  (The sort of the
// uses may do without its buffer, and then the circuit is read whole.)
TEST(FailingAllocation, TheReaderReportsOutOfMemory) {
    const std::string path = std::string(ZORLE_CIRCUITS_DIR) + "/c17.bench";
    for (const bool fromFile : {false, true}) {
        const auto read = [&](zorle_circuit_error *error) {
            return fromFile ? zorle_circuit_read(path.c_str(), error)
                            : zorle_circuit_parse("INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = nand(a, z)\nz = or(b, a)\n",
                                                  "text", error);
        };
        zorle_circuit_error error;
        zt::failAllocation(1000000);
        zorle_circuit *whole = read(&error);
        const int allocations = 1000000 - zt::allocationsLeft();
        zt::failAllocation(0);
        ASSERT_NE(whole, nullptr) << error.message;
        const std::unique_ptr<zorle_circuit, void (*)(zorle_circuit *)> keep(whole, zorle_circuit_free);
        int refused = 0;
        for (int n = 1; n <= allocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            zt::failAllocation(n);
            zorle_circuit *c = read(&error);
            zt::failAllocation(0);
            if (c != nullptr) {
                EXPECT_EQ(describe(*c), describe(*whole));
                zorle_circuit_free(c);
                continue;
            }
            ++refused;
            EXPECT_EQ(error.line, 0);
            EXPECT_EQ(std::string(error.message), (fromFile ? path : std::string("text")) + ": out of memory");
        }
        EXPECT_GT(refused, allocations - 3);
    }
}

} // namespace
