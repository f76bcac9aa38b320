// consumer_check.cpp -- a C++ client of the installed model checker: the
// same toggling latch through zorle_check.hpp, with the witness checked.
#include <cstdio>
#include <cstring>

#include "zorle_check.hpp"

int main() {
    static const char text[] = "aag 1 0 1 0 0 1\n2 3\n2\n";
    zorle_aiger_error error;
    const zorle::model m(zorle_aiger_parse(text, std::strlen(text), "toggle.aag", &error));
    const zorle::reach_answer a = zorle::reach(m);
    const bool ok = a.ran && a.properties.size() == 1 && a.properties[0].answer == ZORLE_CHECK_UNSAFE &&
                    a.properties[0].depth == 1 && zorle::check_witness(m, 0, a.properties[0].witness).empty();
    std::printf("unsafe at depth %d\n", a.properties.empty() ? -1 : a.properties[0].depth);
    return ok ? 0 : 1;
}
