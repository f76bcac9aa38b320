// operations.hpp -- the companion library's operations on several workers,
// as its C entry points call them once they have checked their arguments
// and found more than one worker set (zorle_workers).  Internal to the
// companion libraries: the model checker's image computations call the
// marked ones (ZORLE_TOOLS_INTERNAL).
#pragma once

#include <atomic>
#include <cstdint>

#include "ops/cache.hpp"
#include "ops/counter.hpp"
#include "ops/substitution.hpp"
#include "pool.hpp"
#include "visibility.hpp"

namespace zorle::par {

// Whether the operations run on more than one worker: the pool exists only
// once zorle_workers has asked for more than one.
ZORLE_TOOLS_INTERNAL extern int32_t workersSet;
inline bool parallel() noexcept { return workersSet > 1; }

// zorle_ite, zorle_exists (vars a positive cube), zorle_relprod,
// zorle_restrict_cube (cube of literals), zorle_compose_vector (last: the
// largest level of a replaced variable).
// The limits of a checking job's operation: it gives up once the node
// table holds nodes nodes or now() passes deadline (0: none), which every
// worker reads now and then; timedOut tells which.
class Limits {
public:
    ZORLE_TOOLS_INTERNAL Limits(int32_t nodes, double deadline) noexcept;
    bool over(Worker &w) noexcept;
    bool timedOut() const noexcept { return timedOut_.load(std::memory_order_relaxed); }

private:
    int32_t nodes_;
    double deadline_;
    std::atomic<bool> over_{false};
    std::atomic<bool> timedOut_{false};
};

// With limits, a result without node when they were reached.
Zorle_Edge iteOnWorkers(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Limits *limits = nullptr);
ZORLE_TOOLS_INTERNAL Zorle_Edge exists(zorle_cache &cache, Zorle_Edge f, Zorle_Edge vars, Limits *limits = nullptr);
ZORLE_TOOLS_INTERNAL Zorle_Edge relprod(zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars,
                                        Limits *limits = nullptr);
Zorle_Edge restrictCube(zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube);
Zorle_Edge composeVector(zorle_cache &cache, const zorle_substitution &s, int32_t last, Zorle_Edge f);

// The counts of f's nodes over nvars variables put into memo, whose values
// lie beside the blocks (RecordMemo::inArrays), each the one a walk on one
// worker gives; false when the walk did not finish (a variable outside the
// count, a function of very many levels), the memo then holding whole
// counts only.  tool names the entry point for a recursion too deep.
bool countOnWorkers(const char *tool, tools::RecordMemo<tools::CountPair<tools::Real>> &memo, Zorle_Edge f,
                    int32_t nvars);
bool countOnWorkers(const char *tool, tools::RecordMemo<tools::CountPair<tools::Scaled>> &memo, Zorle_Edge f,
                    int32_t nvars);

} // namespace zorle::par
