#pragma once
// Typed access to values of the tree data store that the CAN telemetry
// set-up files use: a value counts only when it has exactly the expected
// width.

#include "ecu/session/base/Corvane5.h"

#include <cstdint>

namespace qvcore {

// The item's 1-byte value of that id as a flag, else the default.
bool storeGetBool(const Corvane5::Item& item, int valueId, bool defaultValue);
// The item's 2-byte value, else the default; *found tells which.
uint16_t storeGetUInt16(const Corvane5::Item& item, int valueId, uint16_t defaultValue, bool* found = nullptr);
// Writes the 8-byte value under the id on the session's current item.
bool storeSetValue64(Corvane5::LegacySession& session, int valueId, uint64_t value);
// A reference (kind 1002) under referenceId on the current item to the
// bookmarked item; false when the bookmark is unknown or the reference
// cannot be made.
bool storeReferenceBookmark(Corvane5::LegacySession& session, int bookmarkId, int referenceId);

}  // namespace qvcore
