// session.cpp -- a checking job's package run: start-up and shutdown, the
// functions it holds, the limited operations with their reordering and
// their limits, safe points, and the building of a net's functions.
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "session.hpp"

namespace zorle::tools::check {

namespace {

// The process's resident memory in bytes (0 when it cannot be read).
uint64_t residentBytes() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return n == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

constexpr int32_t kFirstCache = 1 << 18;
constexpr int32_t kLargestCache = 1 << 23;

} // namespace

Session::Session(const zorle_check_options &options, double start)
    : options_(options), start_(start), deadline_(options.timeout > 0 ? start + options.timeout : 0.0),
      ops_(nullptr) {
    zorleBlockSize = std::max(options.table_size, 2);
    zorleIteCacheSize = 65521;
    zorleEAxCacheSize = 0;
    Zorle_Init();
    // Later node blocks are of the same size.
    cache_ = zorle_cache_new(kFirstCache);
    ops_.setCache(cache_);
    reorderNext_ = options.reorder_threshold > 0 ? options.reorder_threshold : 0;
    updateMemory();
}

Session::~Session() {
    zorle_cache_free(cache_);
    Zorle_Exit();
}

Zorle_Variable Session::variable(const std::string &name) {
    const Zorle_Edge e = Zorle_FoaTerminal(name.c_str());
    return e.node->variable;
}

void Session::keep(Zorle_Edge f) {
    Zorle_Fortify(f);
    kept_.push_back(f);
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
    for (const Zorle_Edge *f : held_)
        if (f->node != nullptr) Zorle_Fresh(*f);
    for (const std::vector<Zorle_Edge> *fs : heldLists_)
        for (const Zorle_Edge &f : *fs)
            if (f.node != nullptr) Zorle_Fresh(f);
}

double Session::remaining() const { return deadline_ > 0 ? std::max(deadline_ - now(), 1e-3) : 0.0; }

void Session::checkLimits() {
    if (deadline_ > 0 && now() > deadline_) throw Stop{"time limit"};
    if (options_.memory_mb > 0 && residentBytes() > uint64_t(options_.memory_mb * 1048576.0)) {
        // The node records are kept once allocated; what the collection
        // gives back is used again, so only the live nodes count.
        Zorle_Garbage();
        updateMemory();
        if (memoryNodes_ > 0 && zorleNodeTable.num >= memoryNodes_) throw Stop{"memory limit"};
    }
}

// Room for nodes: the records allocated, and those that the memory left
// over would hold.
void Session::updateMemory() {
    if (options_.memory_mb <= 0) {
        memoryNodes_ = 0;
        return;
    }
    const double limit = options_.memory_mb * 1048576.0, used = double(residentBytes());
    const double spare = (limit - used) * 0.9 / double(sizeof(Zorle_Node) + 8);
    memoryNodes_ = std::max<int64_t>(1, int64_t(double(zorleNodeTable.generated) + std::min(spare, 2e9)));
    memoryNodes_ = std::min<int64_t>(memoryNodes_, INT32_MAX - 1);
}

int32_t Session::nodeLimit() const {
    int64_t limit = INT32_MAX;
    if (reorderNext_ > 0) limit = std::min(limit, reorderNext_ + 1);
    if (memoryNodes_ > 0) limit = std::min(limit, memoryNodes_);
    return static_cast<int32_t>(limit);
}

// A table of about four entries per live node, within bounds and a part
// of the memory limit.
void Session::resizeCache() {
    int64_t want = kFirstCache;
    while (want < kLargestCache && want < 2 * int64_t(zorleNodeTable.num)) want *= 2;
    if (options_.memory_mb > 0)
        while (want > kFirstCache && double(want) * 32.0 > options_.memory_mb * 1048576.0 / 8) want /= 2;
    if (want <= zorle_cache_size(cache_)) return;
    zorle_cache_free(cache_);
    cache_ = zorle_cache_new(static_cast<int32_t>(want));
    ops_.setCache(cache_);
}

// Sifts when the live nodes have reached the next threshold, or, with
// force, after an operation gave up at it: the order is then bad for what
// is being built, however small the table is.
void Session::maybeSift(bool force) {
    if (reorderNext_ <= 0 || zorleVariableTable.size <= 2) return;
    if (zorleNodeTable.num - 1 < reorderNext_) return;
    Zorle_Garbage();
    if (!force && zorleNodeTable.num - 1 < reorderNext_) return;
    std::vector<Zorle_Edge> all;
    roots(all);
    zorle_reorder_options o;
    zorle_reorder_defaults(&o);
    o.max_seconds = remaining();
    const int64_t live = zorle_sift(all.data(), static_cast<int32_t>(all.size()), &o);
    reorderNext_ = std::max<int64_t>(options_.reorder_threshold, 2 * live);
    if (options_.progress != nullptr)
        std::fprintf(options_.progress, "sifted: %lld nodes, next at %lld, %.2f s\n", static_cast<long long>(live),
                     static_cast<long long>(reorderNext_), elapsed());
}

void Session::safePoint() {
    refresh();
    maybeSift(false);
    checkLimits();
    resizeCache();
}

template <class Op>
Zorle_Edge Session::limited(Op op, std::initializer_list<Zorle_Edge> operands) {
    int32_t limit = nodeLimit();
    bool memoryTried = false;
    for (;;) {
        ops_.setLimits(limit, deadline_);
        const Zorle_Edge r = op();
        if (r.node != nullptr) return r;
        if (ops_.timedOut()) throw Stop{"time limit"};
        // Gave up at a size: what it made goes, the operands live on, and
        // the table is sifted or collected before the next try.
        std::vector<Zorle_Edge> args(operands);
        hold(&args);
        refresh();
        const bool atMemory = memoryNodes_ > 0 && limit >= memoryNodes_;
        maybeSift(limit <= reorderNext_ + 1);
        Zorle_Garbage();
        updateMemory();
        release(&args);
        checkLimits();
        resizeCache();
        if (atMemory) {
            if (memoryTried || (memoryNodes_ > 0 && zorleNodeTable.num * 10 >= memoryNodes_ * 9))
                throw Stop{"memory limit"};
            memoryTried = true;
        }
        const int32_t next = nodeLimit();
        limit = std::max(next, limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit);
        if (memoryNodes_ > 0) limit = std::min<int32_t>(limit, static_cast<int32_t>(memoryNodes_));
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
