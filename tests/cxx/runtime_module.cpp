// runtime_module.cpp -- a module of a program that uses the C++
// interface on its own: built as a shared object with -fvisibility=hidden,
// it holds functions across the program's generations and collections and
// opens generations and collections of its own (see runtime_module.hpp).
#include "runtime_module.hpp"

#include <random>
#include <vector>

#include "support/truth.hpp"

namespace {

struct Held {
    zorle::bdd f;
    zt::Table table;
};

std::vector<zorle::bdd> variables;
std::vector<Held> held;
std::mt19937 engine;

// A literal of a random variable.
Held literal() {
    const size_t v = engine() % variables.size();
    const zt::Table t = zt::variableTable(static_cast<int>(v) + 1);
    return engine() % 2 != 0 ? Held{variables[v], t} : Held{~variables[v], ~t};
}

// A random function of the variables, made by the module's operators.
Held make() {
    Held h = literal();
    for (int k = 0; k < 3; ++k) {
        const Held l = literal();
        switch (engine() % 3) {
        case 0: h = {h.f & l.f, h.table & l.table}; break;
        case 1: h = {h.f | l.f, h.table | l.table}; break;
        default: h = {h.f ^ l.f, h.table ^ l.table}; break;
        }
    }
    return h;
}

} // namespace

ZORLE_MODULE_API const void *module_runtime() { return &zorle::detail::state; }

ZORLE_MODULE_API void module_build(const zorle::bdd *vars, uint32_t seed) {
    engine.seed(seed);
    variables.assign(vars, vars + zt::kMaxVars);
    for (int i = 0; i < 40; ++i) held.push_back(make());
}

ZORLE_MODULE_API void module_step() {
    for (int i = 0; i < 10; ++i) {
        const Held c = make();
        Held &a = held[engine() % held.size()];
        const Held &b = held[engine() % held.size()];
        a = {ite(c.f, a.f, b.f), zt::ite(c.table, a.table, b.table)};
    }
    zorle::new_generation();
    Zorle_Garbage();
}

ZORLE_MODULE_API int module_wrong() {
    int wrong = 0;
    for (const Held &h : held)
        if (!Zorle_isOK(h.f.edge()) || zt::tableOf(h.f.edge()) != h.table) ++wrong;
    return wrong;
}

ZORLE_MODULE_API void module_release() {
    held.clear();
    variables.clear();
}
