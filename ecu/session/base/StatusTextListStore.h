#pragma once
// Reading and writing a status text list in an item of a store tree.

#include "ecu/session/base/Corvane5.h"
#include "framework/services/text/StatusTextList.h"

namespace vorn {

// Reads the list from an item of a store tree: false (the entries left as
// they were) when the item has no entry children.
bool loadStatusTextList(StatusTextList& list, const Corvane5::Item& item);
// Writes the list to an item of a store tree, replacing its entries: false
// when the store refused a write. More than 65,535 entries throw
// narrow_cast_error before anything is changed.
bool saveStatusTextList(const StatusTextList& list, Corvane5::Item item);

}  // namespace vorn
