// substitution.hpp -- a substitution of functions for variables, as vector
// composition reads it on one worker or many.  Internal to the companion
// library.
#pragma once

#include <cstdint>
#include <vector>

#include "zorle.h"

struct zorle_substitution {
    uintptr_t serial;                      // never reused: the computed table's key
    std::vector<Zorle_Edge> replacement;   // by variable; no node where none
    std::vector<Zorle_Variable> variables; // those with a replacement
};
