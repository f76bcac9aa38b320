// records.cpp -- the exported globals of the package and the accessors of
// edges and nodes.  None of the accessors checks its argument.
#include "store.hpp"

extern "C" {

ZORLE_API int32_t zorleBlockSize = ZORLE_DEFAULT_BLOCK_SIZE;
ZORLE_API int32_t zorleIteCacheSize = ZORLE_DEFAULT_ITE_CACHE_SIZE;
ZORLE_API int32_t zorleEAxCacheSize = ZORLE_DEFAULT_EAX_CACHE_SIZE;

ZORLE_API Zorle_Edge zorle_termTrue = {nullptr, 0};
ZORLE_API Zorle_Edge zorle_termFalse = {nullptr, 0};
ZORLE_API Zorle_Edge zorle_termNull = {nullptr, 0};

ZORLE_API Zorle_VariableTable zorleVariableTable = {nullptr, 0};
// All zeros make num equal generated, so the first find-or-add that reaches this test takes the
// full-blocks path.
ZORLE_API Zorle_NodeTable zorleNodeTable = {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
ZORLE_API Zorle_Cache zorleIteCache = {nullptr, 0, 0, 0, 0};
ZORLE_API Zorle_Cache zorleEAxCache = {nullptr, 0, 0, 0, 0};

// The tail of the node list, linked through list; makeNode writes through it without a null test,
// so it must be set before a node is made.
ZORLE_API Zorle_Node *zorleNewNodes = nullptr;
ZORLE_API Zorle_Node *zorleFirstNewNode = nullptr;
ZORLE_API Zorle_Node *zorleFreshNodes = nullptr;
// Null here sends makeNode to growBlocks for a further block.
ZORLE_API Zorle_Node *zorleFreeNodes = nullptr;

// The current generation, stamped into new nodes; at 0 they would count as fortified.
ZORLE_API int32_t zorleCount = 0;

ZORLE_API Zorle_CacheListNode *zorleCacheList = nullptr;

ZORLE_API unsigned char Zorle_isOK(Zorle_Edge f) { return zorle::core::isOK(f.node) ? 1 : 0; }

// The mark of f is not applied to the successor.
ZORLE_API Zorle_Edge Zorle_GetThen(Zorle_Edge f) { return f.node->thenEdge; }

ZORLE_API Zorle_Edge Zorle_GetElse(Zorle_Edge f) { return f.node->elseEdge; }

ZORLE_API Zorle_Variable Zorle_GetVariable(Zorle_Edge f) { return f.node->variable; }

ZORLE_API Zorle_Edge Zorle_NOT(Zorle_Edge f) { return zorle::core::complement(f); }

// For marks 0 and 1 this is exclusive or: 1 with 1 gives 0.
ZORLE_API Zorle_Edge Zorle_TransferMark(Zorle_Edge f, unsigned char mark) { return zorle::core::transferMark(f, mark); }

// Count 7 becomes -8 and 0 becomes -1; selecting again changes nothing, and deselecting restores
// the stamp.
ZORLE_API void Zorle_SelectNode(Zorle_Edge f) { zorle::core::select(f.node); }

ZORLE_API void Zorle_DeselectNode(Zorle_Edge f) { zorle::core::deselect(f.node); }

ZORLE_API unsigned char Zorle_isSelected(Zorle_Edge f) { return zorle::core::isSelected(f.node) ? 1 : 0; }

} // extern "C"
