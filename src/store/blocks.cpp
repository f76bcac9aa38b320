// blocks.cpp -- node blocks: a further block of records when the free list
// is empty, and the linking of a new block's records into a free list.
// Besides the package itself, the companion library's reordering takes
// records through these, so that every block is one that Zorle_Exit
// releases.
#include <cstdlib>

#include "store.hpp"

namespace zorle::core {

void linkRecords(Zorle_Node *block, int32_t n) noexcept {
    for (int32_t i = 0; i + 1 < n; ++i) block[i].list = &block[i + 1];
    block[n - 1].list = nullptr;
}

void growBlocks() {
    const int32_t records = zorleBlockSize;
    if (records < 1) configurationError("Zorle_FoaNode", "zorleBlockSize", 1, records);
    static const char outOfMemory[] = "\nZORLE (Zorle_FoaNode): Out of memory error!\n";

    auto *block = static_cast<Zorle_Node *>(allocateArray(static_cast<size_t>(records), sizeof(Zorle_Node), false));
    if (block == nullptr) nodeMemoryError(outOfMemory);
    zorleFreeNodes = block;
    bump(zorleNodeTable.blocknumber);
    auto *blocks = static_cast<Zorle_Node **>(std::realloc(
        zorleNodeTable.blocktable, static_cast<size_t>(zorleNodeTable.blocknumber) * sizeof(Zorle_Node *)));
    if (blocks == nullptr) nodeMemoryError(outOfMemory);
    zorleNodeTable.blocktable = blocks;
    blocks[zorleNodeTable.blocknumber - 1] = block;
    linkRecords(block, records);
    bump(zorleNodeTable.generated, records);
}

} // namespace zorle::core
