#include "ecu/session/base/StatusTextListStore.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/TextConversion.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Type and value ids of the list in a store tree.
constexpr uint16_t kTidEntry = 110;
constexpr int kVidFlag = 1139;
constexpr int kVidMask16 = 1048;
constexpr int kVidCode = 1054;
constexpr int kVidMask32 = 10016;
constexpr int kVidMask64 = 13500;
constexpr int kVidText = 1007;

// A mask from the widest of its three values that is there; 0 when none is.
// An entry skips wide values that hold 0, the list takes the first present.
uint64_t readMask(const Corvane5::Item& item, bool skipZero) {
    bool found = false;
    const uint64_t wide = item.getValue(kVidMask64, uint64_t(0), &found);
    if (found && (wide != 0 || !skipZero)) return wide;
    const uint32_t middle = item.getValue(kVidMask32, uint32_t(0), &found);
    if (found && (middle != 0 || !skipZero)) return middle;
    return item.getValue(kVidMask16, uint16_t(0));
}

bool writeMask(Corvane5::Item& item, uint64_t mask) {
    bool ok = item.setValue(kVidMask16, uint16_t(mask & 0xFFFF));
    ok = item.setValue(kVidMask32, uint32_t(mask & 0xFFFFFFFF)) && ok;
    return item.setValue(kVidMask64, mask) && ok;
}

}  // namespace

bool loadStatusTextList(StatusTextList& list, const Corvane5::Item& item) {
    list.flag = item.getValue(kVidFlag, uint8_t(0)) != 0;
    list.mask = readMask(item, false);
    const uint16_t n = item.childCount(kTidEntry);
    if (n == 0)
        return false;
    std::vector<StatusTextList::Entry> entries;
    entries.reserve(n);
    for (const Corvane5::Item& child : item.children(kTidEntry)) {
        StatusTextList::Entry e;
        e.code = child.getValue(kVidCode, uint16_t(0));
        e.mask = readMask(child, true);
        e.text = DecodeString(child.getUtf8(kVidText), 65001);
        entries.push_back(std::move(e));
    }
    list.setEntries(std::move(entries));
    return true;
}

bool saveStatusTextList(const StatusTextList& list, Corvane5::Item item) {
    // Checked first, so that a list too long to store leaves the old one.
    auto count = narrow_cast<uint16_t>(list.entries().size());
    bool ok = item.setValue(kVidFlag, uint8_t(list.flag ? 1 : 0));
    if (list.mask != 0) {
        ok = writeMask(item, list.mask) && ok;
    } else {
        item.deleteValue(kVidMask16);
        item.deleteValue(kVidMask32);
        item.deleteValue(kVidMask64);
    }
    if (item.deleteChildren(kTidEntry) != 0)
        return false;
    if (count == 0)
        return ok;
    if (item.appendChildren(kTidEntry, count) != 0)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        Corvane5::Item child = item.child(kTidEntry, i);
        const StatusTextList::Entry& e = list.entries()[i];
        ok = child.setValue(kVidCode, e.code) && ok;
        ok = writeMask(child, e.mask) && ok;
        ok = child.setUtf8(kVidText, toUtf8(e.text)) == 0 && ok;
    }
    return ok;
}

}  // namespace vorn
