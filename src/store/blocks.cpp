// blocks.cpp -- node blocks: a further block of records when the free list
// is empty (with growth on, sized with the work and within the memory
// limit), and the linking of a new block's records into a free list.
// Besides the package itself, the companion library's reordering takes
// records through these, so that every block is one that Zorle_Exit
// releases.
#include <algorithm>
#include <cstdlib>

#include "store.hpp"

namespace zorle::core {

void linkRecords(Zorle_Node *block, int32_t n) noexcept {
    for (int32_t i = 0; i + 1 < n; ++i) block[i].list = &block[i + 1];
    block[n - 1].list = nullptr;
}

namespace {

// A block of records fills the memory it takes: the huge pages of a grown
// array are held in full, and their last one holds records too rather than
// nothing, when the limit leaves room for them (records alone fit; a
// block that stays at records does not count as reaching the limit).
int32_t filled(int32_t records) noexcept {
    const int64_t all = filledBlock(records);
    const int64_t room = memoryLimit() - tableBytes();
    return all > records && all * int64_t{sizeof(Zorle_Node)} <= room ? static_cast<int32_t>(all) : records;
}

// With growth on: at least half the records there are, so that the blocks
// grow with the work, and no more than fit within the memory limit; 0 when
// not even a small block fits.
ZORLE_COLD int32_t grownBlock(int32_t records) noexcept {
    constexpr int64_t smallest = 1024;
    const int32_t generated = zorleNodeTable.generated;
    int64_t want = std::max<int64_t>(records, generated / 2);
    want = std::min<int64_t>(want, int64_t{INT32_MAX} - std::max(generated, 0));
    const int64_t bytes = static_cast<int64_t>(sizeof(Zorle_Node));
    if (fitsWithin(want * bytes)) return filled(static_cast<int32_t>(want));
    // The last block is what is left below the limit.
    const int64_t left = memoryLimit() - tableBytes();
    const int64_t fit = left > 0 ? left / bytes : 0;
    return fit >= std::min<int64_t>(smallest, want) ? static_cast<int32_t>(std::min(fit, want)) : 0;
}

} // namespace

int64_t filledBlock(int64_t records) noexcept {
    const auto held = static_cast<int64_t>(grownArrayHolds(static_cast<size_t>(records) * sizeof(Zorle_Node)));
    const int64_t room = int64_t{INT32_MAX} - std::max(zorleNodeTable.generated, 0);
    return std::max(records, std::min<int64_t>(held / int64_t{sizeof(Zorle_Node)}, room));
}

Zorle_Node *takeBlock(int32_t &records) {
    records = zorleBlockSize;
    if (records < 1) configurationError("Zorle_FoaNode", "zorleBlockSize", 1, records);
    static const char outOfMemory[] = "\nZORLE (Zorle_FoaNode): Out of memory error!\n";
    if (ZORLE_UNLIKELY(growthOn())) {
        records = grownBlock(records);
        if (records == 0) nodeMemoryError(outOfMemory);
    }

    const size_t count = static_cast<size_t>(records);
    auto *block = static_cast<Zorle_Node *>(growthOn() ? allocateGrownArray(count, sizeof(Zorle_Node), false)
                                                       : allocateArray(count, sizeof(Zorle_Node), false));
    if (block == nullptr) nodeMemoryError(outOfMemory);
    bump(zorleNodeTable.blocknumber);
    auto *blocks = static_cast<Zorle_Node **>(std::realloc(
        zorleNodeTable.blocktable, static_cast<size_t>(zorleNodeTable.blocknumber) * sizeof(Zorle_Node *)));
    if (blocks == nullptr) nodeMemoryError(outOfMemory);
    zorleNodeTable.blocktable = blocks;
    blocks[zorleNodeTable.blocknumber - 1] = block;
    bump(zorleNodeTable.generated, records);
    return block;
}

void growBlocks() {
    int32_t records = 0;
    Zorle_Node *block = takeBlock(records);
    // Every record is written at once below: its pages are made present in one go.
    prefaultArray(block, static_cast<size_t>(records) * sizeof(Zorle_Node));
    zorleFreeNodes = block;
    linkRecords(block, records);
}

} // namespace zorle::core
