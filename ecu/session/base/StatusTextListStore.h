#pragma once
// Reading and writing a status text list in an item of a store tree.

#include "framework/services/text/StatusTextList.h"
#include "store/corvane5.h"

namespace vorn {

// Reads the list from an item of a store tree: false (the entries left as
// they were) when the item has no entry children.
bool loadStatusTextList(StatusTextList& list, QX5_Item* item);
// Writes the list to an item of a store tree, replacing its entries. More
// than 65,535 entries throw narrow_cast_error before anything is changed.
bool saveStatusTextList(const StatusTextList& list, QX5_Item* item);

}  // namespace vorn
