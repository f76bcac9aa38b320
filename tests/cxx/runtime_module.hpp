// runtime_module.hpp -- the interface of the shared object that
// test_runtime.cpp loads: a module of a program, built with
// -fvisibility=hidden, that holds zorle::bdd values of its own and makes
// them with its own copy of zorle.hpp's inline code.
#pragma once

#include <cstdint>

#include "zorle.hpp"

#define ZORLE_MODULE_API extern "C" [[gnu::visibility("default")]]

// The module's view of the C++ runtime state.
ZORLE_MODULE_API const void *module_runtime();
// Builds its functions from the program's variables x1 .. x8.
ZORLE_MODULE_API void module_build(const zorle::bdd *vars, uint32_t seed);
// Replaces some of its functions by functions made from them, then opens a
// generation and collects, as the program does.
ZORLE_MODULE_API void module_step();
// The number of its functions that are no longer alive or not the
// functions they were made as.
ZORLE_MODULE_API int module_wrong();
// Lets its functions go.
ZORLE_MODULE_API void module_release();

// The same, as pointers, for a program that loads the module with dlopen.
struct module_entries {
    const void *(*runtime)();
    void (*build)(const zorle::bdd *, uint32_t);
    void (*step)();
    int (*wrong)();
    void (*release)();
};
