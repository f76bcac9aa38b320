// core_only.cpp -- a client of zorle.hpp alone, built and run with
// libzorle alone.  The tests compile it again with each ZORLE_USE_* macro,
// each of which names a member of the companion library: that must not
// compile, and the compiler must say which header it needs.
#include "zorle.hpp"

int main() {
    zorle::options o;
#ifdef ZORLE_USE_REORDERING
    o.automatic_reordering = true;
#endif
    zorle::package pkg(o);
    const zorle::bdd a = pkg.var("a"), b = pkg.var("b");
#if defined(ZORLE_USE_COUNT)
    (void)a.sat_count(1);
#elif defined(ZORLE_USE_ONE_VARIABLE)
    (void)a.exists(1);
#elif defined(ZORLE_USE_SET)
    (void)pkg.cube({1, 2});
#elif defined(ZORLE_USE_ORDER)
    (void)pkg.order();
#endif
    return (a ^ b).node_count() == 3 && !o.automatic_reordering ? 0 : 1;
}
