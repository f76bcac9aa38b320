// entries.hpp -- the meaning of the ITE computed table's entries: every valid
// entry whose nodes are all OK holds the ITE of its arguments.  Entries that
// name obsolete nodes are left out, since such a node's successors may be
// records that a collection freed.  Needs at most kMaxVars variables.
#pragma once

#include <string>

#include "invariants.hpp"
#include "truth.hpp"
#include "zorle.h"

namespace zt {

inline std::string checkIteEntries() {
    if (zorleVariableTable.size > kMaxVars + 1) return "too many variables for the entry check; ";
    Faults fault;
    NodeTables tables;
    const auto *entries = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    for (int32_t i = 0; i < zorleIteCache.size; ++i) {
        const Zorle_IteEntry &e = entries[i];
        if (e.ok != 1 || !isLive(e.f) || !isLive(e.g) || !isLive(e.h) || !isLive(e.result.node)) continue;
        const Table f = tables.of({e.f, 0}), g = tables.of({e.g, 0}), h = tables.of({e.h, e.hmark});
        if (tables.of(e.result) != ite(f, g, h))
            fault.add("an ITE entry holds a wrong result", "entry " + std::to_string(i));
    }
    return fault.str();
}

} // namespace zt
