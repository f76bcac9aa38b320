// header_cxx.cpp -- the public header compiles as C++ without warnings and
// gives C linkage to its functions.
#include <type_traits>

#include "zorle.h"

static_assert(std::is_same_v<decltype(&Zorle_ITE), Zorle_Edge (*)(Zorle_Edge, Zorle_Edge, Zorle_Edge)>);
static_assert(std::is_standard_layout_v<Zorle_Node> && std::is_trivial_v<Zorle_Edge>);
static_assert(sizeof(Zorle_Variable) == 4 && sizeof(unsigned char) == 1);
