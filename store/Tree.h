#pragma once
// Operations that change the shape of a document tree. They act directly:
// undo routing and the last error are the C interface's business.

#include <cstdint>

namespace corvane {

class Item;
class ItemGroup;
class SessionImpl;
class ValueHandle;

// Bookkeeping after a change: cached hashes and block sizes along the path
// to the root.
void valuesChanged(Item* item);
void childrenChanged(Item* parent, ItemGroup* group);
// A data block's size was overwritten through its handle: the block takes
// another number of bytes in the file, so the block sizes of the item that
// holds it and of its ancestors are recomputed (its hashes stay).
void dataSizeRewritten(SessionImpl* session, const ValueHandle* dataSize);

int appendItems(Item* item, uint16_t tid, uint32_t count);
int deleteItem(Item* item);
int deleteItems(Item* item, uint16_t tid);
int detachItem(Item* item);
int restoreItem(Item* item);
int changeTid(Item* item, uint16_t tid);
int moveItem(Item* item, uint32_t index);
int moveGroupIndex(ItemGroup* group, uint32_t index);

// Null when appending fails; *code receives the result.
Item* copyItem(Item* source, Item* parent, int* code);
int copyContents(Item* source, Item* target);
int copyValues(Item* source, Item* target);
int copyValue(uint16_t vid, Item* source, Item* target);

} // namespace corvane
