// variables.hpp -- the variables' internal interface: the variable table's
// creation and release, the order of a variable and the function of a
// variable alone.
#pragma once

#include "zorle.h"

namespace zorle::core {

// Start-up: releases the table of an earlier run with its name index, then
// makes the table of entry "1" alone and its index.
void releaseVariableTable() noexcept;
void createVariableTable();

// Position of v in the variable order; smaller lies nearer the root.  The
// constant's entry 0 lies below every variable.
inline int32_t orderOf(Zorle_Variable v) noexcept { return zorleVariableTable.table[v].order; }

// The variable alone, a fortified node; zorle_termNull for entry 0.
inline Zorle_Edge termOf(Zorle_Variable v) noexcept { return zorleVariableTable.table[v].term; }

// True when v indexes the variable table.
inline bool isVariableIndex(Zorle_Variable v) noexcept { return v >= 0 && v < zorleVariableTable.size; }

} // namespace zorle::core
