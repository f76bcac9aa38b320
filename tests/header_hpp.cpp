// header_hpp.cpp -- the C++ interface compiles with pedantic warnings, and a
// function object is its edge and two links: nothing allocated per object,
// moves that cannot throw (so containers move rather than copy).
#include <type_traits>

#include "zorle.hpp"

static_assert(sizeof(zorle::bdd) == 2 * sizeof(void *) + sizeof(Zorle_Edge));
static_assert(std::is_nothrow_move_constructible_v<zorle::bdd> && std::is_nothrow_copy_constructible_v<zorle::bdd>);
static_assert(std::is_nothrow_move_assignable_v<zorle::bdd>);
static_assert(std::is_default_constructible_v<zorle::bdd> && !std::is_polymorphic_v<zorle::bdd>);
static_assert(!std::is_copy_constructible_v<zorle::package> && !std::is_move_constructible_v<zorle::package>);
