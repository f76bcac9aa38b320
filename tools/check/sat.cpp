// sat.cpp -- the SAT solver of the model checker over CaDiCaL (Debian:
// libcadical-dev): clauses, assumptions, and the terminator that ends a
// solve at its deadline or at another engine's request.
#include "sat.hpp"

#include <algorithm>

#include <cadical.hpp>

#include "clock.hpp"

namespace zorle::tools::check {

struct Sat::Impl : CaDiCaL::Terminator {
    CaDiCaL::Solver solver;
    double deadline = 0.0;
    const std::atomic<bool> *stop = nullptr;
    // The solver asks seldom (at restarts and between its simplifications),
    // so each time the clock is read.
    bool terminate() override {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
        return deadline > 0.0 && zorle::tools::now() > deadline;
    }
};

Sat::Sat() : impl_(new Impl) {
    impl_->solver.set("quiet", 1);
    impl_->solver.connect_terminator(impl_.get());
}

Sat::~Sat() { impl_->solver.disconnect_terminator(); }

void Sat::clause(std::initializer_list<int> lits) {
    for (const int l : lits) impl_->solver.add(l);
    impl_->solver.add(0);
}

void Sat::clause(const std::vector<int> &lits) {
    for (const int l : lits) impl_->solver.add(l);
    impl_->solver.add(0);
}

int Sat::solve(const std::vector<int> &assumptions, int64_t conflicts, double deadline, const std::atomic<bool> *stop) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return 0;
    if (deadline > 0.0 && zorle::tools::now() > deadline) return 0;
    impl_->deadline = deadline;
    impl_->stop = stop;
    for (const int a : assumptions) impl_->solver.assume(a);
    if (conflicts >= 0) impl_->solver.limit("conflicts", static_cast<int>(std::min<int64_t>(conflicts, INT32_MAX)));
    const int r = impl_->solver.solve();
    return r == 10 || r == 20 ? r : 0;
}

bool Sat::value(int v) { return v <= impl_->solver.vars() && impl_->solver.val(v) > 0; }

} // namespace zorle::tools::check
