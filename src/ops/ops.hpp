// ops.hpp -- the Boolean operations' internal interface: ITE, restriction,
// quantification and composition, and the set-up and release of their two
// computed tables, which start-up and shutdown call.
#pragma once

#include <cstdint>

#include "zorle.h"

namespace zorle::core {

// ITE with the argument checks of Zorle_ITE, and without them for
// arguments known to be OK (cofactors of OK nodes, fresh results).
Zorle_Edge ite(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);
Zorle_Edge iteRecur(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);

Zorle_Edge restrictVariable(Zorle_Edge f, Zorle_Variable v, unsigned char value);
Zorle_Edge forAll(Zorle_Edge f, Zorle_Variable v);
Zorle_Edge exists(Zorle_Edge f, Zorle_Variable v);
Zorle_Edge compose(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g);

// Allocate the entry array, clear every entry and register the callback.
void iteCacheSetUp();
void eaxCacheSetUp();
// With growth on: the computed tables grow when their hit rate asks for
// it, up to an entry for each of records (the node records in use soon)
// and within the memory limit.  Called only at safe points (the node
// blocks full, a collection).
void reviewComputedTables(int64_t records);
// Release the entry array.
void iteCacheRelease() noexcept;
void eaxCacheRelease() noexcept;

} // namespace zorle::core
