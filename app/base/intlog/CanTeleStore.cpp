/*
 * Thin wrappers over the tree store's item reads and session writes, which turn a missing value or
 * bookmark into a default or false.
 */
#include "app/base/intlog/CanTeleStore.h"

namespace qvcore {

bool storeGetBool(const Corvane5::Item& item, int valueId, bool defaultValue) {
    bool found = false;
    uint8_t value = item.getValue<uint8_t>(valueId, uint8_t{0}, &found);
    // Any non-zero byte is true; a stored 0 is a real false and does not fall back to the default.
    return found ? value != 0 : defaultValue;
}

uint16_t storeGetUInt16(const Corvane5::Item& item, int valueId, uint16_t defaultValue, bool* found) {
    return item.getValue<uint16_t>(valueId, defaultValue, found);
}

bool storeSetValue64(Corvane5::LegacySession& session, int valueId, uint64_t value) {
    return session.setValue(valueId, value);
}

bool storeReferenceBookmark(Corvane5::LegacySession& session, int bookmarkId, int referenceId) {
    if (session.bookmarkedItem(bookmarkId).isNull()) return false;
    return session.createReference(bookmarkId, referenceId, 1002);
}

}  // namespace qvcore
