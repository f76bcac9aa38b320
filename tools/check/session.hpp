// session.hpp -- one checking job's package run: start-up with the job's
// sizes, the functions it holds (kept ones, fortified, for the whole run;
// working ones, refreshed at each safe point), the limited operations that
// reorder, collect or stop when they give up, the job's limits of time and
// memory, and the building of a net's functions.  Internal to the
// companion library.
#pragma once

#include "zorle_growth.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "limited.hpp"
#include "model.hpp"
#include "zorle_check.h"

namespace zorle::tools::check {

// Thrown when a limit of the job runs out, or when another engine of the
// job answered first; caught at the job's entry.
inline constexpr const char *kStopped = "stopped: another engine answered";
struct Stop {
    std::string why; // "time limit", "memory limit"
};

class Session {
public:
    Session(const zorle_check_options &options, double start);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const zorle_check_options &options() const { return options_; }

    // Makes a variable, last in the order.
    Zorle_Variable variable(const std::string &name);
    static Zorle_Edge term(Zorle_Variable v) { return zorleVariableTable.table[v].term; }

    // Keeps f for the rest of the run: fortified, and a root of every
    // reordering.
    void keep(Zorle_Edge f);
    // As keep, for a function that is kept but no longer worked on (a
    // frontier kept for the witnesses): its nodes do not count towards the
    // next sifting, only towards those after it.
    void keepPassive(Zorle_Edge f);

    // The working functions of the caller, refreshed at every safe point
    // and roots of every reordering while they are registered; null edges
    // are passed over.  Registrations nest: release the last one first.
    void hold(Zorle_Edge *f) { held_.push_back(f); }
    void hold(std::vector<Zorle_Edge> *fs) { heldLists_.push_back(fs); }
    void release(Zorle_Edge *f);
    void release(std::vector<Zorle_Edge> *fs);

    // The operations; each stops the job (throws Stop) at a limit, and
    // with reordering on sifts when it outgrows the next threshold and
    // starts again (see limited in session.cpp).
    Zorle_Edge conj(Zorle_Edge f, Zorle_Edge g);
    Zorle_Edge exor(Zorle_Edge f, Zorle_Edge g);
    Zorle_Edge disj(Zorle_Edge f, Zorle_Edge g) { return complement(conj(complement(f), complement(g))); }
    Zorle_Edge andExists(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube);
    Zorle_Edge exists(Zorle_Edge f, Zorle_Edge cube);
    Zorle_Edge rename(Zorle_Edge f, const std::vector<Zorle_Variable> &to);
    zorle_cache *cache() const { return cache_; }

    // Opens a generation, refreshes the working functions, sifts when the
    // live nodes have reached the next threshold, and stops the job at a
    // limit.
    void safePoint();
    // A safe point once the table has grown by a quarter (and at least
    // 65536 nodes) since the last one; before that only the deadline is
    // looked at.  Refreshing costs a walk of the working functions.
    void safePointIfGrown();

    // The variable order and the number of siftings so far; restore puts
    // that order back (with every function held as a root) and waits four
    // times as long before the next sifting.
    struct Order {
        std::vector<Zorle_Variable> levels;
        int64_t sifts = 0;
    };
    Order order() const;
    void restore(const Order &o);

    // Stops the job when a limit has run out, or when another thread has
    // set the flag of setStop.
    void checkLimits();
    void setStop(const std::atomic<bool> *stop) {
        stop_ = stop;
        ops_.setStop(stop);
    }
    double elapsed() const { return now() - start_; }
    // Seconds left, or 0 when there is no deadline.
    double remaining() const;

private:
    template <class Op>
    Zorle_Edge limited(Op op, std::initializer_list<Zorle_Edge> operands);
    void roots(std::vector<Zorle_Edge> &out) const;
    void refresh();
    void maybeSift();
    void sift();
    void updateMemory();
    double cacheBytes() const;
    double siftGrowth(double wanted) const;
    void resizeCache();

    zorle_check_options options_;
    double start_;
    double deadline_;
    double limitBytes_;        // the memory limit; 0: none
    int32_t largestCache_ = 0; // entries the tools' table may grow to
    zorle_cache *cache_ = nullptr;
    Limited ops_;
    std::vector<Zorle_Edge> kept_;
    std::vector<Zorle_Edge *> held_;
    std::vector<std::vector<Zorle_Edge> *> heldLists_;
    int64_t passiveNodes_ = 0; // nodes of the passive functions kept since the last sifting
    int64_t sifts_ = 0;
    int64_t safeAt_ = 0;                   // the table's size after the last safe point
    int64_t collectedAt_ = 0;              // the table's size after the last collection to see that
    int64_t reorderNext_ = 0;              // live nodes, passive ones aside, at the next sifting; 0: never
    int64_t memoryNodes_ = 0;              // nodes the memory limit leaves room for; 0: no limit
    zorle_growth_settings callerGrowth_{}; // the caller's growth settings, given back at the end
    const std::atomic<bool> *stop_ = nullptr;
};

// Holds a working function, or a list of them, for as long as it lives.
class Hold {
public:
    Hold(Session &s, Zorle_Edge *f) : s_(s), one_(f) { s.hold(f); }
    Hold(Session &s, std::vector<Zorle_Edge> *fs) : s_(s), list_(fs) { s.hold(fs); }
    ~Hold() {
        if (one_ != nullptr)
            s_.release(one_);
        else
            s_.release(list_);
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    Session &s_;
    Zorle_Edge *one_ = nullptr;
    std::vector<Zorle_Edge> *list_ = nullptr;
};

// The functions of a net's literals, built gate by gate with the session's
// operations.  The leaves' functions are given (inputs and latches); a
// gate's function is kept while gates or targets still to build read it.
class NetBuilder {
public:
    NetBuilder(Session &session, const Net &net, std::vector<Zorle_Edge> leaves, const std::vector<Lit> &targets);
    ~NetBuilder();
    NetBuilder(const NetBuilder &) = delete;
    NetBuilder &operator=(const NetBuilder &) = delete;

    // The function of targets[k] (fresh), building what it needs; its
    // gates are forgotten once nothing else to build reads them.  Targets
    // are taken in their order.
    Zorle_Edge build(size_t k);

private:
    Session &s_;
    const Net &net_;
    std::vector<GateForm> forms_;
    std::vector<Lit> targets_;
    std::vector<Zorle_Edge> edges_; // by node; null when not built or forgotten
    std::vector<uint32_t> uses_;    // by node: reads by gates and targets still to build
};

} // namespace zorle::tools::check
