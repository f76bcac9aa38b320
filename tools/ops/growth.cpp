// growth.cpp -- the switch and the memory limit of the package's growth
// (zorle_growth.h) for C programs.  The settings record itself is the one
// zorle.hpp defines, an inline variable that every module of a program
// shares; this file only writes it, so that its copy here is never taken
// for the program's.
#include "zorle.hpp"
#include "zorle_tools.h"

extern "C" {

ZORLE_TOOLS_API void zorle_table_growth(int on) { zorle_growth.on = on != 0 ? 1 : 0; }

ZORLE_TOOLS_API void zorle_memory_limit(int64_t bytes) { zorle_growth.memory_limit = bytes; }

} // extern "C"
