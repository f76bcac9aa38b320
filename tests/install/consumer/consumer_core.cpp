// consumer_core.cpp -- a client of the installed C++ interface of the core
// alone: zorle.hpp and libzorle, nothing of the companion library.
#include <cstdio>

#include "zorle.hpp"

int main() {
    zorle::package pkg;
    const zorle::bdd a = pkg.var("a"), b = pkg.var("b");
    zorle::bdd f = a ^ b;
    pkg.collect();
    const int32_t nodes = f.node_count();
    std::printf("nodes %d\n", nodes);
    return nodes == 3 && f == ((a & ~b) | (~a & b)) ? 0 : 1;
}
