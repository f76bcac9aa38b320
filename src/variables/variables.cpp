// variables.cpp -- variables by name: creation in order, lookup, and the
// name and order of a node's variable.  Lookup is a linear scan in index
// order; creation grows the table by one entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../store/store.hpp"
#include "variables.hpp"

namespace zorle::core {

namespace {

// The index of the entry called name, or -1.
Zorle_Variable lookUp(const char *name) noexcept {
    const Zorle_VariableEntry *entries = zorleVariableTable.table;
    for (int32_t i = 0; i < zorleVariableTable.size; ++i)
        if (std::strcmp(entries[i].name, name) == 0) return i;
    return -1;
}

} // namespace

Zorle_Edge foaTerminal(const char *name) {
    const Zorle_Variable existing = lookUp(name);
    if (existing >= 0) return zorleVariableTable.table[existing].term;

    const Zorle_Variable v = zorleVariableTable.size;
    bump(zorleVariableTable.size);
    auto *entries = static_cast<Zorle_VariableEntry *>(std::realloc(
        zorleVariableTable.table, static_cast<size_t>(zorleVariableTable.size) * sizeof(Zorle_VariableEntry)));
    if (entries == nullptr) nodeMemoryError("\nZORLE (Zorle_FoaTerminal): Out of memory error!\n");
    zorleVariableTable.table = entries;

    Zorle_VariableEntry &entry = entries[v];
    entry.name = strdup(name);
    if (entry.name == nullptr) memoryError("Zorle_FoaTerminal (name): Out of memoy!\n");
    entry.order = entries[0].order;
    bump(entries[0].order);
    entry.term = zorle_termNull;
    entry.value = 0;

    // Find-or-add may collect and never moves the table, but read it anew.
    const Zorle_Edge term = findOrAdd(v, zorle_termFalse, zorle_termTrue);
    term.node->count = 0;
    bump(zorleNodeTable.numf);
    zorleVariableTable.table[v].term = term;
    return term;
}

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_FoaTerminal(const char *name) { return zorle::core::foaTerminal(name); }

ZORLE_API Zorle_Edge Zorle_FindTerminal(const char *name) {
    const Zorle_Variable v = zorle::core::lookUp(name);
    return v >= 0 ? zorleVariableTable.table[v].term : zorle_termNull;
}

ZORLE_API char *Zorle_GetVariableName(Zorle_Edge f) { return zorleVariableTable.table[f.node->variable].name; }

ZORLE_API char Zorle_GetVariableChar(Zorle_Edge f) { return zorleVariableTable.table[f.node->variable].name[0]; }

ZORLE_API char *Zorle_GetIthVariableName(Zorle_Variable i) { return zorleVariableTable.table[i].name; }

ZORLE_API int32_t Zorle_GetVariableOrder(Zorle_Edge f) { return zorle::core::orderOf(f.node->variable); }

} // extern "C"
