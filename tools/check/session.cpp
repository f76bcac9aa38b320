// session.cpp -- a checking job's package run: start-up and shutdown, the
// functions it holds, the limited operations with their reordering and
// their limits, safe points, and the building of a net's functions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "ops/cache.hpp"
#include "counted.hpp"
#include "reorder/reorder_engine.hpp"
#include "resident.hpp"
#include "session.hpp"
#include "zorle.hpp" // the growth settings

namespace zorle::tools::check {

namespace {

using zorle::tools::counted;
using zorle::tools::residentBytes;

constexpr int32_t kFirstCache = 1 << 12;
constexpr int32_t kLargestCache = 1 << 23;
// The first table with table_size 0: growing from a small start, or as
// large as a memory limit allows up to this.
constexpr int32_t kGrowingTable = 10007, kLimitedTable = 524287;
constexpr double kRecord = double(sizeof(Zorle_Node));
// Within a memory limit: the share of it that the tools' table may take,
// the first block and the buckets together, and the slack left for what
// no count covers (stacks, small vectors, the heap's own overhead).
constexpr double kCacheShare = 1.0 / 16, kFirstBlockShare = 1.0 / 4, kSlackShare = 1.0 / 50;
// Bytes per record for what the walks keep beside the node blocks (the
// counts of zorle_sat_count, the maps of a renaming), which come and go
// between the readings of resident memory.
constexpr double kBesideRecord = 8;
// A sifting's moves overshoot the growth they allow by up to one exchange
// of levels, counted as a tenth of the live nodes; below this growth the
// limit leaves no room to sift.
constexpr double kOvershoot = 1.1, kLeastGrowth = 1.01;

void giveBackHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

Session::Session(const zorle_check_options &options, double start)
    : options_(options), start_(start), deadline_(options.timeout > 0 ? start + options.timeout : 0.0),
      limitBytes_(options.memory_mb > 0 ? options.memory_mb * 1048576.0 : 0.0), ops_(nullptr) {
    // Without a memory limit the tables start small and grow with the model
    // (zorle_growth.h); within one they are sized to it and keep their sizes,
    // so that the job's own account of its memory holds.
    ops_.setGrain(options.worker_grain);
    callerGrowth_ = zorle_growth;
    const bool growing = limitBytes_ <= 0;
    zorle_growth.on = growing ? 1 : 0;
    zorle_growth.at_limit = 0;
    zorle_growth.memory_limit = 0;
    int32_t first = options.table_size > 0 ? std::max(options.table_size, 2) : growing ? kGrowingTable : kLimitedTable;
    largestCache_ = kLargestCache;
    if (limitBytes_ > 0) {
        // The first block and the buckets take at most a share of what the
        // limit leaves, the tools' table at most its share of the limit.
        const double left = std::max(0.0, limitBytes_ - double(residentBytes()));
        const double fit = std::floor(left * kFirstBlockShare / (kRecord + double(sizeof(Zorle_Node *))));
        first = static_cast<int32_t>(std::clamp<double>(fit, 1024.0, double(first)));
        while (largestCache_ > 4096 && double(largestCache_) * sizeof(zorle_cache::Entry) > limitBytes_ * kCacheShare)
            largestCache_ /= 2;
    }
    zorleBlockSize = first;
    zorleIteCacheSize = growing ? 3001 : 65521;
    zorleEAxCacheSize = 0;
    Zorle_Init();
    // Later node blocks are a quarter of the first, so that the table grows
    // in smaller steps (and within a memory limit more closely).
    zorleBlockSize = std::max(first / 4, 1);
    cache_ = zorle_cache_new(std::min(kFirstCache, largestCache_));
    ops_.setCache(cache_);
    reorderNext_ = options.reorder_threshold > 0 ? options.reorder_threshold : 0;
    updateMemory();
}

Session::~Session() {
    zorle_cache_free(cache_);
    Zorle_Exit();
    const int64_t extension = zorle_growth.extension_bytes;
    zorle_growth = callerGrowth_;
    zorle_growth.extension_bytes = extension;
}

Zorle_Variable Session::variable(const std::string &name) {
    const Zorle_Edge e = Zorle_FoaTerminal(name.c_str());
    return e.node->variable;
}

void Session::keep(Zorle_Edge f) {
    Zorle_Fortify(f);
    kept_.push_back(f);
}

void Session::keepPassive(Zorle_Edge f) {
    keep(f);
    passiveNodes_ += Zorle_NodeNumber(f);
}

void Session::release(Zorle_Edge *f) {
    const auto it = std::find(held_.rbegin(), held_.rend(), f);
    if (it != held_.rend()) held_.erase(std::next(it).base());
}

void Session::release(std::vector<Zorle_Edge> *fs) {
    const auto it = std::find(heldLists_.rbegin(), heldLists_.rend(), fs);
    if (it != heldLists_.rend()) heldLists_.erase(std::next(it).base());
}

void Session::roots(std::vector<Zorle_Edge> &out) const {
    out = kept_;
    for (const Zorle_Edge *f : held_)
        if (f->node != nullptr) out.push_back(*f);
    for (const std::vector<Zorle_Edge> *fs : heldLists_)
        for (const Zorle_Edge &f : *fs)
            if (f.node != nullptr) out.push_back(f);
}

void Session::refresh() {
    Zorle_IncCounter();
    // On the workers, when the images run there.
    for (const Zorle_Edge *f : held_)
        if (f->node != nullptr) zorle_fresh(*f);
    for (const std::vector<Zorle_Edge> *fs : heldLists_)
        for (const Zorle_Edge &f : *fs)
            if (f.node != nullptr) zorle_fresh(f);
}

double Session::remaining() const { return deadline_ > 0 ? std::max(deadline_ - now(), 1e-3) : 0.0; }

void Session::checkLimits() {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Stop{kStopped};
    if (deadline_ > 0 && now() > deadline_) throw Stop{"time limit"};
    if (limitBytes_ <= 0) return;
    updateMemory();
    if (zorleNodeTable.num >= memoryNodes_) {
        // The node records are kept once allocated; what the collection
        // gives back is used again, so only the live nodes count.
        zorle_garbage();
        updateMemory();
        if (zorleNodeTable.num >= memoryNodes_) throw Stop{"memory limit"};
    }
}

double Session::cacheBytes() const { return double(zorle_cache_size(cache_)) * double(sizeof(zorle_cache::Entry)); }

// The records the memory limit leaves room for.  What the job holds beside
// the records (the buckets, the computed tables, the model, the working
// vectors) is read as the resident memory they leave over; the tools'
// table counts whole, since its pages fill in as it is used, and so do a
// slack and a share per record for the walks' memos.  The records
// allocated stay; a further block is made only when it fits whole.
void Session::updateMemory() {
    if (limitBytes_ <= 0) {
        memoryNodes_ = 0;
        return;
    }
    const double generated = double(zorleNodeTable.generated);
    const double beside = std::max(0.0, double(residentBytes()) - generated * kRecord);
    const double room = limitBytes_ * (1 - kSlackShare) - beside - cacheBytes();
    double fit = std::floor(std::max(0.0, room) / (kRecord + kBesideRecord));
    if (fit > generated) fit = generated + std::floor((fit - generated) / zorleBlockSize) * zorleBlockSize;
    memoryNodes_ = std::max<int64_t>(1, int64_t(std::min(fit, 2e9)));
}

// The growth of the table (as a sifting's max_growth), up to wanted, that a
// sifting may allow itself within the memory limit: the engine's workspace
// and the records its moves add, overshoot included, in what the limit
// leaves.
double Session::siftGrowth(double wanted) const {
    if (limitBytes_ <= 0) return wanted;
    const double live = std::max(1.0, double(zorleNodeTable.num - 1));
    const double workspace = double(zorle::tools::reorder::workspaceBytes(int64_t(live), zorleVariableTable.size - 1));
    const double left = limitBytes_ * (1 - kSlackShare) - double(residentBytes()) - cacheBytes() - workspace;
    if (left < 0) return 0.0;
    const double block = double(zorleBlockSize);
    const double addable = std::floor(std::max(0.0, left) / (block * kRecord)) * block;
    const double headroom = double(zorleNodeTable.generated - zorleNodeTable.num) + addable;
    return std::min(wanted, (live + headroom) / (kOvershoot * live));
}

// A table of about four entries per live node, within bounds and within
// its share of the memory limit.
void Session::resizeCache() {
    int64_t want = std::min(kFirstCache, largestCache_);
    while (want < largestCache_ && want < 2 * int64_t(zorleNodeTable.num)) want *= 2;
    if (want <= zorle_cache_size(cache_)) return;
    zorle_cache_free(cache_);
    cache_ = zorle_cache_new(static_cast<int32_t>(want));
    ops_.setCache(cache_);
    updateMemory();
}

// Sifts when the live nodes, the passive ones kept since the last sifting
// aside, have reached the next threshold.
void Session::maybeSift() {
    if (reorderNext_ <= 0 || zorleNodeTable.num - 1 - passiveNodes_ < reorderNext_) return;
    // Collecting to see whether the live nodes are due is itself a cost
    // (the computed tables are swept): not again before the table has
    // grown by the threshold and to twice its size after the last one.
    if (zorleNodeTable.num < collectedAt_ + std::max(reorderNext_, collectedAt_)) return;
    zorle_garbage();
    collectedAt_ = zorleNodeTable.num;
    if (zorleNodeTable.num - 1 - passiveNodes_ >= reorderNext_) sift();
}

void Session::sift() {
    if (reorderNext_ <= 0 || zorleVariableTable.size <= 2) return;
    zorle_reorder_options o;
    zorle_reorder_defaults(&o);
    o.max_growth = siftGrowth(o.max_growth);
    if (o.max_growth < kLeastGrowth) {
        // No room to sift: the next try waits as if it had.
        reorderNext_ = std::max<int64_t>(options_.reorder_threshold, 2 * int64_t(zorleNodeTable.num));
        passiveNodes_ = 0;
        if (options_.progress != nullptr)
            std::fprintf(options_.progress, "sifting skipped: the memory limit leaves no room for it, %.2f s\n",
                         elapsed());
        return;
    }
    std::vector<Zorle_Edge> all;
    roots(all);
    o.max_seconds = remaining();
    const int64_t live = zorle_sift(all.data(), static_cast<int32_t>(all.size()), &o);
    giveBackHeap();
    ++sifts_;
    // Twice what the sifting left, as automatic sifting has it; passive
    // functions kept from now on come on top.
    passiveNodes_ = 0;
    collectedAt_ = live;
    reorderNext_ = std::max<int64_t>(options_.reorder_threshold, 2 * live);
    if (options_.progress != nullptr)
        std::fprintf(options_.progress, "sifted: %s, next at %lld, %.2f s\n", counted(uint64_t(live), "node").c_str(),
                     static_cast<long long>(reorderNext_), elapsed());
}

Session::Order Session::order() const {
    Order o;
    o.levels.resize(static_cast<size_t>(zorleVariableTable.size - 1));
    zorle_order_get(o.levels.data(), static_cast<int32_t>(o.levels.size()));
    o.sifts = sifts_;
    return o;
}

void Session::restore(const Order &o) {
    // Going back through the levels has no bound on its growth: within a
    // memory limit only with a sifting's full room.
    zorle_reorder_options full;
    zorle_reorder_defaults(&full);
    if (siftGrowth(full.max_growth) < full.max_growth) return;
    refresh();
    std::vector<Zorle_Edge> all;
    roots(all);
    zorle_order_set(o.levels.data(), static_cast<int32_t>(o.levels.size()), all.data(),
                    static_cast<int32_t>(all.size()), nullptr);
    giveBackHeap();
    reorderNext_ = std::max<int64_t>(options_.reorder_threshold, 4 * int64_t(zorleNodeTable.num));
    passiveNodes_ = 0;
    if (options_.progress != nullptr)
        std::fprintf(options_.progress, "order restored: %s, next sifting at %lld, %.2f s\n",
                     counted(zorleNodeTable.num, "node").c_str(), static_cast<long long>(reorderNext_), elapsed());
}

void Session::safePoint() {
    refresh();
    maybeSift();
    checkLimits();
    resizeCache();
    safeAt_ = zorleNodeTable.num;
}

void Session::safePointIfGrown() {
    if (zorleNodeTable.num - safeAt_ >= std::max<int64_t>(65536, safeAt_ / 4))
        safePoint();
    else if (deadline_ > 0 && now() > deadline_)
        throw Stop{"time limit"};
    else if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
        throw Stop{kStopped};
}

// An operation gives up once the table has passed the next sifting's
// threshold and the operation has made half that many nodes: it is then
// large in this order, and the table is sifted (once per operation) before
// it starts again with twice the room.  At the memory limit, the table is
// collected and the operation tried once more before the job stops.
template <class Op>
Zorle_Edge Session::limited(Op op, std::initializer_list<Zorle_Edge> operands) {
    int64_t room = std::max<int64_t>(reorderNext_ / 2, 1024);
    bool sifted = false, memoryTried = false;
    for (;;) {
        int64_t limit = INT32_MAX;
        if (reorderNext_ > 0)
            limit = std::min<int64_t>(limit, std::max(reorderNext_ + 1 + passiveNodes_, zorleNodeTable.num + room));
        const bool memoryBound = memoryNodes_ > 0 && memoryNodes_ <= limit;
        if (memoryBound) limit = memoryNodes_;
        ops_.setLimits(static_cast<int32_t>(limit), deadline_);
        const Zorle_Edge r = op();
        if (r.node != nullptr) return r;
        if (ops_.timedOut()) {
            if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Stop{kStopped};
            throw Stop{"time limit"};
        }
        // What the operation made goes; the operands live on.
        std::vector<Zorle_Edge> args(operands);
        const Hold hold(*this, &args);
        refresh();
        zorle_garbage();
        if (!memoryBound && !sifted) {
            sift();
            sifted = true;
        } else {
            maybeSift();
        }
        updateMemory();
        checkLimits();
        resizeCache();
        if (memoryBound) {
            if (memoryTried || zorleNodeTable.num * 10 >= memoryNodes_ * 9) throw Stop{"memory limit"};
            memoryTried = true;
        }
        room = std::min<int64_t>(2 * room, INT32_MAX);
    }
}

Zorle_Edge Session::conj(Zorle_Edge f, Zorle_Edge g) {
    return limited([&] { return ops_.conj(f, g); }, {f, g});
}
Zorle_Edge Session::exor(Zorle_Edge f, Zorle_Edge g) {
    return limited([&] { return ops_.exor(f, g); }, {f, g});
}
Zorle_Edge Session::andExists(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
    return limited([&] { return ops_.andExists(f, g, cube); }, {f, g, cube});
}
Zorle_Edge Session::exists(Zorle_Edge f, Zorle_Edge cube) {
    return limited([&] { return ops_.exists(f, cube); }, {f, cube});
}
Zorle_Edge Session::rename(Zorle_Edge f, const std::vector<Zorle_Variable> &to) {
    return limited([&] { return ops_.rename(f, to); }, {f});
}

// ---- building a net's functions ------------------------------------------------

NetBuilder::NetBuilder(Session &session, const Net &net, std::vector<Zorle_Edge> leaves,
                       const std::vector<Lit> &targets)
    : s_(session), net_(net), forms_(gateForms(net)), targets_(targets), edges_(std::move(leaves)),
      uses_(net.size(), 0) {
    edges_.resize(net.size(), Zorle_Edge{nullptr, 0});
    edges_[0] = zorle_termFalse;
    // The gates the targets need, and who reads each node.
    const uint32_t first = net.firstAnd();
    std::vector<char> needed(net.size(), 0);
    std::vector<uint32_t> stack;
    for (const Lit t : targets) {
        ++uses_[nodeOf(t)];
        stack.push_back(nodeOf(t));
        while (!stack.empty()) {
            const uint32_t n = stack.back();
            stack.pop_back();
            if (needed[n] != 0 || !net.isAnd(n)) continue;
            needed[n] = 1;
            const GateForm &g = forms_[n - first];
            ++uses_[nodeOf(g.a)];
            ++uses_[nodeOf(g.b)];
            stack.push_back(nodeOf(g.a));
            stack.push_back(nodeOf(g.b));
        }
    }
    s_.hold(&edges_);
}

NetBuilder::~NetBuilder() { s_.release(&edges_); }

Zorle_Edge NetBuilder::build(size_t k) {
    const uint32_t first = net_.firstAnd();
    const auto edgeOf = [&](Lit l) { return withMark(edges_[nodeOf(l)], static_cast<unsigned char>(l & 1)); };
    const auto used = [&](uint32_t n) {
        if (--uses_[n] == 0 && net_.isAnd(n)) edges_[n] = Zorle_Edge{nullptr, 0};
    };
    const Lit target = targets_[k];
    // Depth first, each gate once its inputs are built.
    std::vector<std::pair<uint32_t, bool>> stack{{nodeOf(target), false}};
    while (!stack.empty()) {
        const auto [n, expanded] = stack.back();
        stack.pop_back();
        if (edges_[n].node != nullptr) continue;
        const GateForm &g = forms_[n - first];
        if (!expanded) {
            stack.push_back({n, true});
            if (edges_[nodeOf(g.b)].node == nullptr) stack.push_back({nodeOf(g.b), false});
            if (edges_[nodeOf(g.a)].node == nullptr) stack.push_back({nodeOf(g.a), false});
            continue;
        }
        const Zorle_Edge a = edgeOf(g.a), b = edgeOf(g.b);
        edges_[n] = g.exor ? s_.exor(a, b) : s_.conj(a, b);
        used(nodeOf(g.a));
        used(nodeOf(g.b));
    }
    const Zorle_Edge r = edgeOf(target);
    used(nodeOf(target));
    return r;
}

} // namespace zorle::tools::check
