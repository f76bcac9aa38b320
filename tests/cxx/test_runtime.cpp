// test_runtime.cpp -- one C++ runtime state for a program and the
// shared objects it uses: the program and a module built with
// -fvisibility=hidden both hold zorle::bdd values across generations and
// collections that either of them opens, and neither loses a function.
// Built three ways: linked with the module (ZORLE_MODULE_LINKED), loading
// it with dlopen from a program that exports its symbols, and loading it
// from one that does not, whose module has a runtime of its own and must
// end the process at its first operation rather than lose functions
// (ZORLE_MODULE_SEPARATE).
#include <dlfcn.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_module.hpp"
#include "support/truth.hpp"
#include "zorle.hpp"

namespace {

module_entries loadModule() {
#ifdef ZORLE_MODULE_LINKED
    return {module_runtime, module_build, module_step, module_wrong, module_release};
#else
    void *module = dlopen(ZORLE_RUNTIME_MODULE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    if (module == nullptr) return {};
    const auto entry = [&](const char *name) {
        void *symbol = dlsym(module, name);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    };
    // Function pointers from dlsym's object pointers, as POSIX allows.
    module_entries m{};
    *reinterpret_cast<void **>(&m.runtime) = entry("module_runtime");
    *reinterpret_cast<void **>(&m.build) = entry("module_build");
    *reinterpret_cast<void **>(&m.step) = entry("module_step");
    *reinterpret_cast<void **>(&m.wrong) = entry("module_wrong");
    *reinterpret_cast<void **>(&m.release) = entry("module_release");
    return m;
#endif
}

struct Held {
    zorle::bdd f;
    zt::Table table;
};

std::vector<zorle::bdd> variables(const zorle::package &pkg) {
    std::vector<zorle::bdd> x;
    for (int i = 1; i <= zt::kMaxVars; ++i) x.push_back(pkg.var("x" + std::to_string(i)));
    return x;
}

#ifndef ZORLE_MODULE_SEPARATE

TEST(CxxRuntime, TheProgramAndItsModuleShareOneRuntime) {
    const module_entries module = loadModule();
    ASSERT_NE(module.runtime, nullptr);
    EXPECT_EQ(module.runtime(), &zorle::detail::state) << "the module has a runtime state of its own";

    // Small blocks, so that the automatic collection runs all the time.
    zorle::package pkg({.block_size = 61});
    const std::vector<zorle::bdd> x = variables(pkg);
    module.build(x.data(), 7);
    std::mt19937 engine(3);
    std::vector<Held> mine;
    for (size_t i = 0; i < x.size(); ++i) mine.push_back({x[i], zt::variableTable(static_cast<int>(i) + 1)});
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Held &a = mine[engine() % mine.size()];
        const Held &b = mine[engine() % mine.size()];
        const Held &c = mine[engine() % mine.size()];
        if (engine() % 2 == 0) {
            a = {ite(c.f, a.f ^ b.f, ~a.f), zt::ite(c.table, a.table ^ b.table, ~a.table)};
        } else {
            mine.push_back({(a.f | b.f) & ~c.f, (a.table | b.table) & ~c.table});
        }
        switch (round % 4) {
        case 0: pkg.collect(); break;
        case 1: module.step(); break;
        case 2: pkg.new_generation(); break;
        default: break;
        }
        ASSERT_EQ(module.wrong(), 0) << "the module's functions";
        for (const Held &h : mine) {
            ASSERT_TRUE(Zorle_isOK(h.f.edge())) << "the program's functions";
            ASSERT_EQ(zt::tableOf(h.f.edge()), h.table);
        }
    }
    EXPECT_GT(zorleNodeTable.garbage, 100);
    module.release();
}

#else

TEST(CxxRuntimeDeath, AModuleWithARuntimeOfItsOwnEndsTheProcess) {
    const module_entries module = loadModule();
    ASSERT_NE(module.runtime, nullptr);
    ASSERT_NE(module.runtime(), &zorle::detail::state) << "the program exports its runtime after all";
    EXPECT_EXIT(
        {
            zorle::package pkg;
            const std::vector<zorle::bdd> x = variables(pkg);
            module.build(x.data(), 7);
        },
        ::testing::ExitedWithCode(1),
        "zorle: an operation with no zorle::package alive in this module's C\\+\\+ runtime");
}

#endif

} // namespace
