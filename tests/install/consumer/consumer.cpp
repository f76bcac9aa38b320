// consumer.cpp -- a client of the installed C++ interface and tools.
#include <cstdio>

#include "zorle.hpp"

int main() {
    zorle::package pkg;
    const zorle::bdd a = pkg.var("a"), b = pkg.var("b");
    const zorle::bdd f = a ^ b;
    const double solutions = f.sat_count(2);
    std::printf("solutions %.0f\n", solutions);
    return solutions == 2.0 ? 0 : 1;
}
