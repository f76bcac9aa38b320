// consumer.cpp -- a client of the installed C++ interface with the
// companion library: zorle_tools.hpp, zorle.hpp and both libraries.
#include <cstdio>

#include "zorle_tools.hpp"

int main() {
    zorle::package pkg;
    const zorle::bdd a = pkg.var("a"), b = pkg.var("b");
    const zorle::bdd f = a ^ b;
    const double solutions = sat_count(f, 2);
    std::printf("solutions %.0f\n", solutions);
    return solutions == 2.0 ? 0 : 1;
}
