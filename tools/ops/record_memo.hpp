// record_memo.hpp -- a value per node, for the counting walks: in a small
// map while it holds few nodes, then in arrays beside the node blocks,
// indexed by a record's place in its block, one access per lookup and no
// rehashing.  The arrays are reserved as address space for a whole block
// and become resident page by page as they are written, so a memo costs
// the pages its nodes touch and never a copy.  Internal to the companion
// library.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "graph.hpp"

namespace zorle::tools {

// Value is trivially copyable and its all-zero bytes mean "no value":
// memoEmpty(value) tells them apart, and no value stored is empty.
template <class Value>
class RecordMemo {
    static_assert(std::is_trivially_copyable_v<Value>, "the arrays start as zero pages");

public:
    RecordMemo() noexcept = default;
    ~RecordMemo() { releaseBlocks(); }
    RecordMemo(RecordMemo &&other) noexcept { *this = std::move(other); }
    RecordMemo &operator=(RecordMemo &&other) noexcept {
        if (this != &other) {
            releaseBlocks();
            map_ = std::move(other.map_);
            blocks_ = std::move(other.blocks_);
            known_ = std::exchange(other.known_, 0);
            knownRecords_ = std::exchange(other.knownRecords_, 0);
            other.blocks_.clear();
        }
        return *this;
    }
    RecordMemo(const RecordMemo &) = delete;
    RecordMemo &operator=(const RecordMemo &) = delete;

    bool find(const Zorle_Node *n, Value &out) {
        if (const Value *p = place(n)) {
            if (memoEmpty(*p)) return false;
            out = *p;
            return true;
        }
        const Value *p = map_.find(n);
        if (p == nullptr) return false;
        out = *p;
        return true;
    }

    // n has no value yet.
    void insert(const Zorle_Node *n, const Value &v) {
        if (Value *p = place(n)) {
            *p = v;
            return;
        }
        map_.insert(n, v);
        if (blocks_.empty() && map_.size() > static_cast<size_t>(zorleNodeTable.generated) / kSpread) spread();
    }

    void prefetch(const Zorle_Node *n) const {
        if (const Value *p = place(n))
            __builtin_prefetch(p);
        else
            map_.prefetch(n);
    }

    // Takes in the blocks allocated since the last call, once the values
    // live beside the blocks.  Nodes outside every known block (none, when
    // this is called before each walk) go to the map.
    void addNewBlocks() {
        if (!blocks_.empty()) takeNewBlocks();
    }

    // Whether the values live beside the blocks: from addNewBlocks() on,
    // every node of the table then has its place (at()), as the workers of
    // one walk share it.
    bool inArrays() const noexcept { return !blocks_.empty(); }

    // n's place beside its block, or null while the values are in the map
    // or n lies in no block taken in.
    Value *at(const Zorle_Node *n) const { return place(n); }

private:
    struct Block {
        uintptr_t start;
        size_t records;
        Value *values;
        void *mapped; // the mapping, or null for a small array from the heap
        size_t bytes;
    };

    static constexpr size_t kHuge = size_t{2} << 20;
    static constexpr size_t kSmall = size_t{64} << 10;
    // Beyond this many blocks the values stay in the map: a lookup would
    // search too many blocks, and each block would take a mapping.
    static constexpr int32_t kMaxBlocks = 1024;
    // The map gives way to the arrays once it holds a sixteenth as many
    // nodes as there are records: a quarter makes the counting of the
    // circuits' signals 1.5x slower for 2 % of their peak memory.
    static constexpr size_t kSpread = 16;

    // The block that holds n, or null.
    const Block *blockOf(const Zorle_Node *n) const {
        if (blocks_.empty()) return nullptr;
        const uintptr_t a = reinterpret_cast<uintptr_t>(n);
        size_t lo = 0, hi = blocks_.size();
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            if (blocks_[mid].start <= a)
                lo = mid;
            else
                hi = mid;
        }
        const Block &b = blocks_[lo];
        if (a < b.start || (a - b.start) / sizeof(Zorle_Node) >= b.records) return nullptr;
        return &b;
    }

    Value *place(const Zorle_Node *n) const {
        const Block *b = blockOf(n);
        if (b == nullptr) return nullptr;
        return b->values + (reinterpret_cast<uintptr_t>(n) - b->start) / sizeof(Zorle_Node);
    }

    // Zeroed storage for records values of a block.
    static Block allocateFor(uintptr_t start, size_t records) {
        Block b{start, records, nullptr, nullptr, records * sizeof(Value)};
        if (b.bytes < kSmall) {
            b.values = static_cast<Value *>(std::calloc(records, sizeof(Value)));
            if (b.values == nullptr) throw std::bad_alloc();
            return b;
        }
        const bool huge = b.bytes >= kHuge;
        const size_t length = b.bytes + (huge ? kHuge : 0);
        void *m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        b.mapped = m;
        b.bytes = length;
        uintptr_t at = reinterpret_cast<uintptr_t>(m);
        if (huge) {
            at = (at + kHuge - 1) & ~(kHuge - 1);
            // Advice only: the values are read at random, as the records.
            madvise(reinterpret_cast<void *>(at), (records * sizeof(Value)) & ~(kHuge - 1), MADV_HUGEPAGE);
        }
        b.values = reinterpret_cast<Value *>(at);
        return b;
    }

    static void release(Block &b) noexcept {
        if (b.mapped != nullptr)
            munmap(b.mapped, b.bytes);
        else
            std::free(b.values);
    }

    void releaseBlocks() noexcept {
        for (Block &b : blocks_) release(b);
        blocks_.clear();
    }

    // The blocks are the package's: a block allocated since the last look
    // holds at most the records added to generated since then (exactly
    // that, when it is the only one), and no more than fit before the next
    // block in address order, since blocks do not overlap.
    void takeNewBlocks() {
        const int32_t count = zorleNodeTable.blocknumber;
        if (known_ == count) return;
        const size_t added = static_cast<uint32_t>(zorleNodeTable.generated) - knownRecords_;
        std::vector<uintptr_t> starts;
        for (const Block &b : blocks_) starts.push_back(b.start);
        for (int32_t i = known_; i < count; ++i)
            starts.push_back(reinterpret_cast<uintptr_t>(zorleNodeTable.blocktable[i]));
        std::sort(starts.begin(), starts.end());
        blocks_.reserve(static_cast<size_t>(count));
        for (int32_t i = known_; i < count; ++i) {
            const auto start = reinterpret_cast<uintptr_t>(zorleNodeTable.blocktable[i]);
            size_t records = added;
            const auto next = std::upper_bound(starts.begin(), starts.end(), start);
            if (next != starts.end()) records = std::min(records, (*next - start) / sizeof(Zorle_Node));
            blocks_.push_back(allocateFor(start, std::max<size_t>(records, 1)));
            known_ = i + 1;
        }
        knownRecords_ = static_cast<uint32_t>(zorleNodeTable.generated);
        std::sort(blocks_.begin(), blocks_.end(), [](const Block &a, const Block &b) { return a.start < b.start; });
    }

    void spread() {
        if (zorleNodeTable.blocknumber > kMaxBlocks) return;
        takeNewBlocks();
        NodeMap<Value> all(0);
        std::swap(all, map_);
        all.forEach([this](const Zorle_Node *n, const Value &v) { insert(n, v); });
    }

    NodeMap<Value> map_{0};
    std::vector<Block> blocks_;
    int32_t known_ = 0;
    uint32_t knownRecords_ = 0;
};

} // namespace zorle::tools
