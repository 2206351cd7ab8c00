#pragma once
// References between items of one tree: reference items that name their
// target by tid and a key value, resolved through the value index to the
// nearest equivalent item; and the check that every reference resolves.

#include <cstdint>
#include <unordered_map>

namespace corvane {

class Item;
class SessionImpl;

// What a reference item resolved to, per subtree root (null: the whole
// tree), valid while the key's index entry keeps its generation.
struct ReferenceCache {
    uint64_t generation = 0;
    uint16_t keyVid = 0;
    uint16_t targetTid = 0;
    std::unordered_map<const Item*, Item*> targets;
};

// Reads a 2-byte value; false when the item has none of that size.
bool readNumber16(Item* item, uint16_t vid, uint16_t* out);

// The first attached reference item of item with this id; null when none.
Item* findReferenceItem(Item* item, uint16_t id);
// The vid of a reference item's key; 0 when it has none.
uint16_t referenceKeyVid(const Item* reference);

// Null with *code set when the reference cannot be made.
Item* createReference(Item* item, uint16_t id, uint16_t vid, Item* target, int* code);
int removeReference(Item* item, uint16_t id);
// The target of a reference item within subtree (null: the whole tree).
// Null when nothing matches; *code is 11 when the reference item lacks its
// target tid or key, else left alone.
Item* resolveReference(Item* reference, Item* subtree, int* code);
// Fills the session's result list with the reference items inside subtree
// that resolve to target.
void findAllReferences(Item* target, Item* subtree);
// 0 when every reference of the tree resolves, else 11; *resolved counts
// those that did.
int checkIntegrity(SessionImpl* session, int* resolved);

} // namespace corvane
