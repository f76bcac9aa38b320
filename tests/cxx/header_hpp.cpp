// header_hpp.cpp -- the C++ interface compiles with pedantic warnings, and a
// function object is its edge and two links: nothing allocated per object,
// moves that cannot throw (so containers move rather than copy).  Built
// once with zorle.hpp alone and once with zorle_tools.hpp as well
// (ZORLE_WITH_TOOLS) and zorle_check.hpp, whose tables move but do not copy.
#include <type_traits>

#include "zorle.hpp"
#ifdef ZORLE_WITH_TOOLS
#include "zorle_check.hpp"
#include "zorle_tools.hpp"

static_assert(std::is_nothrow_move_constructible_v<zorle::cache> && !std::is_copy_constructible_v<zorle::cache>);
static_assert(std::is_copy_constructible_v<zorle::substitution>);
#endif

static_assert(sizeof(zorle::bdd) == 2 * sizeof(void *) + sizeof(Zorle_Edge));
static_assert(std::is_nothrow_move_constructible_v<zorle::bdd> && std::is_nothrow_copy_constructible_v<zorle::bdd>);
static_assert(std::is_nothrow_move_assignable_v<zorle::bdd>);
static_assert(std::is_default_constructible_v<zorle::bdd> && !std::is_polymorphic_v<zorle::bdd>);
static_assert(!std::is_copy_constructible_v<zorle::package> && !std::is_move_constructible_v<zorle::package>);
