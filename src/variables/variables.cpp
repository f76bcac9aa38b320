// variables.cpp -- variables by name: the variable table and its name
// index, creation in order, lookup, and the name and order of a node's
// variable.  The table keeps the layout the interface gives it and grows by
// one entry per variable; beside it a hash index, open addressing over the
// entries' indices, finds a name in constant expected time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../store/store.hpp"
#include "variables.hpp"

namespace zorle::core {

namespace {

// A slot of the index: a variable and its name's hash, or kEmpty.
struct Slot {
    uint32_t hash;
    Zorle_Variable variable;
};
constexpr Zorle_Variable kEmpty = -1;
constexpr uint32_t kFirstCapacity = 64;

struct NameIndex {
    Slot *slots = nullptr;
    uint32_t mask = 0; // capacity - 1, a power of two less one
    uint32_t used = 0; // at most half the capacity
} names;

// 64-bit FNV-1a, folded to 32 bits.
uint32_t hashOf(const char *name) noexcept {
    uint64_t h = 0xcbf29ce484222325u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p != 0; ++p)
        h = (h ^ *p) * 0x100000001b3u;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

Slot *allocateSlots(uint32_t capacity) noexcept {
    auto *slots = static_cast<Slot *>(std::malloc(size_t{capacity} * sizeof(Slot)));
    if (slots != nullptr)
        for (uint32_t i = 0; i < capacity; ++i) slots[i] = Slot{0, kEmpty};
    return slots;
}

void place(Slot *slots, uint32_t mask, Slot s) noexcept {
    uint32_t i = s.hash & mask;
    while (slots[i].variable != kEmpty) i = (i + 1) & mask;
    slots[i] = s;
}

// The index of the entry called name, or -1.
Zorle_Variable lookUp(const char *name, uint32_t hash) noexcept {
    const Zorle_VariableEntry *entries = zorleVariableTable.table;
    for (uint32_t i = hash & names.mask;; i = (i + 1) & names.mask) {
        const Slot s = names.slots[i];
        if (s.variable == kEmpty) return -1;
        if (s.hash == hash && std::strcmp(entries[s.variable].name, name) == 0) return s.variable;
    }
}

// Adds variable v, whose name hashes to hash, doubling the index first
// when it would be more than half full.
void addName(Zorle_Variable v, uint32_t hash) {
    if (ZORLE_UNLIKELY(2 * (names.used + 1) > names.mask + 1)) {
        const uint32_t capacity = 2 * (names.mask + 1);
        Slot *slots = allocateSlots(capacity);
        if (slots == nullptr) memoryError("Zorle_FoaTerminal (name index): Out of memoy!\n");
        for (uint32_t i = 0; i <= names.mask; ++i)
            if (names.slots[i].variable != kEmpty) place(slots, capacity - 1, names.slots[i]);
        std::free(names.slots);
        names.slots = slots;
        names.mask = capacity - 1;
    }
    place(names.slots, names.mask, Slot{hash, v});
    ++names.used;
}

} // namespace

// The variable table outlives Zorle_Exit; the next start-up releases it.
void releaseVariableTable() noexcept {
    Zorle_VariableEntry *entries = zorleVariableTable.table;
    if (entries == nullptr) return;
    for (int32_t i = 0; i < zorleVariableTable.size; ++i) std::free(entries[i].name);
    std::free(entries);
    zorleVariableTable.table = nullptr;
    zorleVariableTable.size = 0;
    std::free(names.slots);
    names = NameIndex{};
}

void createVariableTable() {
    auto *entries = static_cast<Zorle_VariableEntry *>(std::malloc(sizeof(Zorle_VariableEntry)));
    if (entries == nullptr) memoryError("Zorle_Init (Variable table): Out of memoy!\n");
    char *name = strdup("1");
    if (name == nullptr) memoryError("Zorle_Init (Variable table): Out of memoy!\n");
    entries[0].name = name;
    entries[0].order = 0;
    entries[0].term = zorle_termNull;
    entries[0].value = 1;
    zorleVariableTable.table = entries;
    zorleVariableTable.size = 1;

    names.slots = allocateSlots(kFirstCapacity);
    if (names.slots == nullptr) memoryError("Zorle_Init (Name index): Out of memoy!\n");
    names.mask = kFirstCapacity - 1;
    names.used = 0;
    addName(0, hashOf(name));
}

namespace {

Zorle_Edge foaTerminal(const char *name) {
    const uint32_t hash = hashOf(name);
    const Zorle_Variable existing = lookUp(name, hash);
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
    addName(v, hash);

    // Find-or-add may collect and never moves the table, but read it anew.
    const Zorle_Edge term = findOrAdd(v, zorle_termFalse, zorle_termTrue);
    term.node->count = 0;
    bump(zorleNodeTable.numf);
    zorleVariableTable.table[v].term = term;
    return term;
}

Zorle_Edge findTerminal(const char *name) noexcept {
    const Zorle_Variable v = lookUp(name, hashOf(name));
    return v >= 0 ? zorleVariableTable.table[v].term : zorle_termNull;
}

} // namespace

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_FoaTerminal(const char *name) { return zorle::core::foaTerminal(name); }

ZORLE_API Zorle_Edge Zorle_FindTerminal(const char *name) { return zorle::core::findTerminal(name); }

ZORLE_API char *Zorle_GetVariableName(Zorle_Edge f) { return zorleVariableTable.table[f.node->variable].name; }

ZORLE_API char Zorle_GetVariableChar(Zorle_Edge f) { return zorleVariableTable.table[f.node->variable].name[0]; }

ZORLE_API char *Zorle_GetIthVariableName(Zorle_Variable i) { return zorleVariableTable.table[i].name; }

ZORLE_API int32_t Zorle_GetVariableOrder(Zorle_Edge f) { return zorle::core::orderOf(f.node->variable); }

} // extern "C"
