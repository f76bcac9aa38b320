// visibility.hpp -- ZORLE_TOOLS_INTERNAL, the mark of the few internal
// functions that libzorle_tools exports for libzorle_check, the model
// checker built on it and released with it at the same version: the
// computed table's preparation for a package run, the limited and and
// exclusive or, the AIGER model checks, the .bench reader on text in
// memory, and the reordering's workspace estimate.  No installed header declares
// them, and zorle_tools.map exports no other name outside zorle_.
// Internal to the companion libraries.
#pragma once

#if defined(__GNUC__) && __GNUC__ >= 4
#define ZORLE_TOOLS_INTERNAL __attribute__((visibility("default")))
#else
#define ZORLE_TOOLS_INTERNAL
#endif
