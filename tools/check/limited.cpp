// limited.cpp -- and, exclusive or, relational product, quantification and
// renaming that give up at a table size or a deadline.  And and exclusive
// or are zorle_apply_limited's recursion (apply.hpp) with the deadline set:
// without one, a conjunction of two halves of a 22-bit comparison ran 34 s
// past a 0.1 s limit.  The others share one skeleton: terminal cases, the
// computed table, the cofactors under the top variable, the join, the
// limit checks (the deadline read once every 1024 expansions), the store.
#include <algorithm>

#include "large_stack.hpp"
#include "ops/apply.hpp"
#include "limited.hpp"
#include "parallel/operations.hpp"

namespace zorle::tools::check {

namespace {

const Zorle_Edge kGaveUp{nullptr, 0};
inline bool gaveUp(Zorle_Edge e) { return e.node == nullptr; }

// The cube from the first of its variables at or below level on.
inline Zorle_Edge cubeFrom(Zorle_Edge cube, int32_t level) {
    while (!isConstant(cube) && levelOf(cube) < level) cube = cube.node->thenEdge;
    return cube;
}

} // namespace

class Limited::Run {
public:
    Run(Limited &owner) : o_(owner), cache_(*owner.cache_), apply_(cache_, owner.limit_, nullptr, owner.deadline_) {
        o_.timedOut_ = false;
        cache_.prepare();
    }

    // And and exclusive or are zorle_apply_limited's, with the deadline.
    Zorle_Edge conj(Zorle_Edge f, Zorle_Edge g) { return noted(apply_.conj(f, g)); }
    Zorle_Edge exor(Zorle_Edge f, Zorle_Edge g) { return noted(apply_.exor(f, g)); }

    Zorle_Edge disj(Zorle_Edge f, Zorle_Edge g) {
        const Zorle_Edge r = conj(complement(f), complement(g));
        return gaveUp(r) ? r : complement(r);
    }

    Zorle_Edge exists(Zorle_Edge f, Zorle_Edge cube) {
        if (isConstant(f)) return f;
        cube = cubeFrom(cube, levelOf(f));
        if (isConstant(cube)) return f;
        const uintptr_t kf = zorle_cache::key(f), kc = zorle_cache::key(cube);
        Zorle_Edge r = cache_.find(zorle_cache::exists, kf, 0, kc);
        if (r.node != nullptr) return r;
        if (deep::beyondBudget()) [[unlikely]]
            return deep::continueDeeper([&] { return existsExpand(f, cube, kf, kc); });
        return existsExpand(f, cube, kf, kc);
    }

    Zorle_Edge andExists(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
        if (sameEdge(f, zorle_termFalse) || sameEdge(g, zorle_termFalse)) return zorle_termFalse;
        if (f.node == g.node) return f.mark == g.mark ? exists(f, cube) : zorle_termFalse;
        if (sameEdge(f, zorle_termTrue)) return exists(g, cube);
        if (sameEdge(g, zorle_termTrue)) return exists(f, cube);
        cube = cubeFrom(cube, std::min(levelOf(f), levelOf(g)));
        if (isConstant(cube)) return conj(f, g);
        if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
        const uintptr_t kf = zorle_cache::key(f), kg = zorle_cache::key(g), kc = zorle_cache::key(cube);
        Zorle_Edge r = cache_.find(zorle_cache::relprod, kf, kg, kc);
        if (r.node != nullptr) return r;
        if (deep::beyondBudget()) [[unlikely]]
            return deep::continueDeeper([&] { return andExistsExpand(f, g, cube, kf, kg, kc); });
        return andExistsExpand(f, g, cube, kf, kg, kc);
    }

    Zorle_Edge rename(Zorle_Edge f, const std::vector<Zorle_Variable> &to, NodeMap<Zorle_Edge> &done) {
        if (isConstant(f)) return f;
        if (const Zorle_Edge *r = done.find(f.node)) return withMark(*r, f.mark);
        if (deep::beyondBudget()) [[unlikely]]
            return deep::continueDeeper([&] { return renameExpand(f, to, done); });
        return renameExpand(f, to, done);
    }

private:
    // Whether the limits are reached: the table's size after every node
    // made, the clock now and then.
    Zorle_Edge noted(Zorle_Edge r) {
        if (apply_.timedOut()) o_.timedOut_ = true;
        return r;
    }

    bool over() {
        if (zorleNodeTable.num >= o_.limit_) return true;
        if ((++ticks_ & 1023) == 0 && ((o_.deadline_ > 0.0 && now() > o_.deadline_) ||
                                       (o_.stop_ != nullptr && o_.stop_->load(std::memory_order_relaxed)))) {
            o_.timedOut_ = true;
            return true;
        }
        return o_.timedOut_;
    }

    Zorle_Edge existsExpand(Zorle_Edge f, Zorle_Edge cube, uintptr_t kf, uintptr_t kc) {
        Zorle_Edge r;
        if (levelOf(cube) == levelOf(f)) {
            const Zorle_Edge rest = cube.node->thenEdge;
            r = exists(low(f), rest);
            if (gaveUp(r)) return r;
            if (!sameEdge(r, zorle_termTrue)) {
                const Zorle_Edge t = exists(high(f), rest);
                if (gaveUp(t)) return t;
                r = disj(r, t);
                if (gaveUp(r)) return r;
            }
        } else {
            const Zorle_Edge e = exists(low(f), cube);
            if (gaveUp(e)) return e;
            const Zorle_Edge t = exists(high(f), cube);
            if (gaveUp(t)) return t;
            r = Zorle_FoaNode(f.node->variable, e, t);
        }
        if (over()) return kGaveUp;
        cache_.store(zorle_cache::exists, kf, 0, kc, r);
        return r;
    }

    Zorle_Edge andExistsExpand(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube, uintptr_t kf, uintptr_t kg, uintptr_t kc) {
        const int32_t lf = levelOf(f), lg = levelOf(g), top = std::min(lf, lg);
        const Zorle_Variable v = (lf == top ? f : g).node->variable;
        const Zorle_Edge f0 = lf == top ? low(f) : f, f1 = lf == top ? high(f) : f;
        const Zorle_Edge g0 = lg == top ? low(g) : g, g1 = lg == top ? high(g) : g;
        Zorle_Edge r;
        if (levelOf(cube) == top) {
            const Zorle_Edge rest = cube.node->thenEdge;
            r = andExists(f0, g0, rest);
            if (gaveUp(r)) return r;
            if (!sameEdge(r, zorle_termTrue)) {
                const Zorle_Edge t = andExists(f1, g1, rest);
                if (gaveUp(t)) return t;
                r = disj(r, t);
                if (gaveUp(r)) return r;
            }
        } else {
            const Zorle_Edge e = andExists(f0, g0, cube);
            if (gaveUp(e)) return e;
            const Zorle_Edge t = andExists(f1, g1, cube);
            if (gaveUp(t)) return t;
            r = Zorle_FoaNode(v, e, t);
        }
        if (over()) return kGaveUp;
        cache_.store(zorle_cache::relprod, kf, kg, kc, r);
        return r;
    }

    Zorle_Edge renameExpand(Zorle_Edge f, const std::vector<Zorle_Variable> &to, NodeMap<Zorle_Edge> &done) {
        const Zorle_Edge regular{f.node, 0};
        const Zorle_Edge e = rename(low(regular), to, done);
        if (gaveUp(e)) return e;
        const Zorle_Edge t = rename(high(regular), to, done);
        if (gaveUp(t)) return t;
        const Zorle_Edge r = Zorle_FoaNode(to[static_cast<size_t>(f.node->variable)], e, t);
        if (over()) return kGaveUp;
        done.insert(f.node, r);
        return withMark(r, f.mark);
    }

    Limited &o_;
    zorle_cache &cache_;
    Apply apply_;
    uint32_t ticks_ = 0;
};

Zorle_Edge Limited::conj(Zorle_Edge f, Zorle_Edge g) {
    const deep::Budget budget("zorle_check");
    return Run(*this).conj(f, g);
}

Zorle_Edge Limited::exor(Zorle_Edge f, Zorle_Edge g) {
    const deep::Budget budget("zorle_check");
    return Run(*this).exor(f, g);
}

// The image computations run on the workers when there are several
// (zorle_workers), with the same limits and the same table's entries.
// A computation shorter than grain_ sends the next one to this thread
// alone: the workers' start and end would cost more than it shares.
template <class OnWorkers, class Here>
Zorle_Edge Limited::dispatch(OnWorkers onWorkers, Here here) {
    const double started = grain_ > 0 ? now() : 0.0;
    Zorle_Edge r;
    if (!lastSmall_ && par::parallel()) {
        cache_->prepare();
        par::Limits limits(limit_, deadline_);
        r = onWorkers(&limits);
        timedOut_ = limits.timedOut();
    } else {
        const deep::Budget budget("zorle_check");
        r = here(Run(*this));
    }
    lastSmall_ = grain_ > 0 && now() - started < grain_;
    return r;
}

Zorle_Edge Limited::andExists(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
    return dispatch([&](par::Limits *limits) { return par::relprod(*cache_, f, g, cube, limits); },
                    [&](Run &&run) { return run.andExists(f, g, cube); });
}

Zorle_Edge Limited::exists(Zorle_Edge f, Zorle_Edge cube) {
    return dispatch([&](par::Limits *limits) { return par::exists(*cache_, f, cube, limits); },
                    [&](Run &&run) { return run.exists(f, cube); });
}

Zorle_Edge Limited::rename(Zorle_Edge f, const std::vector<Zorle_Variable> &to) {
    const deep::Budget budget("zorle_check");
    NodeMap<Zorle_Edge> done;
    return Run(*this).rename(f, to, done);
}

} // namespace zorle::tools::check
