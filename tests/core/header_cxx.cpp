// header_cxx.cpp -- the public header compiles as C++ without warnings,
// gives C linkage to its functions and lays out the records as published.
#include <cstddef>
#include <type_traits>

#include "zorle.h"

static_assert(std::is_same_v<decltype(&Zorle_ITE), Zorle_Edge (*)(Zorle_Edge, Zorle_Edge, Zorle_Edge)>);
static_assert(std::is_standard_layout_v<Zorle_Node> && std::is_trivial_v<Zorle_Edge>);
static_assert(sizeof(Zorle_Variable) == 4 && sizeof(unsigned char) == 1);

// Clients that read the records rely on these widths and offsets.
static_assert(sizeof(Zorle_Edge::mark) == 1);
static_assert(offsetof(Zorle_Node, prev) == 0);
static_assert(offsetof(Zorle_Node, next) == 8);
static_assert(offsetof(Zorle_Node, list) == 16);
static_assert(offsetof(Zorle_Node, variable) == 24);
static_assert(offsetof(Zorle_Node, elseEdge) == 32);
static_assert(offsetof(Zorle_Node, thenEdge) == 48);
static_assert(offsetof(Zorle_Node, count) == 64);
static_assert(sizeof(Zorle_Node::count) == 4);
static_assert(offsetof(Zorle_IteEntry, result) < offsetof(Zorle_IteEntry, hmark));
static_assert(offsetof(Zorle_IteEntry, hmark) + 1 == offsetof(Zorle_IteEntry, ok));
static_assert(offsetof(Zorle_EAxEntry, f) < offsetof(Zorle_EAxEntry, result));
static_assert(offsetof(Zorle_EAxEntry, result) < offsetof(Zorle_EAxEntry, ok));
static_assert(offsetof(Zorle_NodeTable, blocknumber) - offsetof(Zorle_NodeTable, size) == 9 * 4);
