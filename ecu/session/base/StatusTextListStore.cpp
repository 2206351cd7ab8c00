#include "ecu/session/base/StatusTextListStore.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Type and value ids of the list in a store tree.
constexpr int kTidEntry = 110;
constexpr int kVidFlag = 1139;
constexpr int kVidMask16 = 1048;
constexpr int kVidCode = 1054;
constexpr int kVidMask32 = 10016;
constexpr int kVidMask64 = 13500;
constexpr int kVidText = 1007;

// A value of exactly `size` bytes, little-endian; false when it is missing
// or has another length.
bool readStoreNumber(QX5_Item* item, int vid, uint32_t size, uint64_t* out) {
    uint8_t bytes[8] = {};
    if (QX5_getValueSize(item, vid) != size || QX5_getValue(item, vid, bytes, sizeof bytes) != size)
        return false;
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; ++i)
        v |= uint64_t(bytes[i]) << (8 * i);
    *out = v;
    return true;
}

void writeStoreNumber(QX5_Item* item, int vid, uint32_t size, uint64_t v) {
    uint8_t bytes[8];
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(v >> (8 * i));
    QX5_setValue(item, vid, bytes, size);
}

void writeStoreMask(QX5_Item* item, uint64_t mask) {
    writeStoreNumber(item, kVidMask16, 2, mask & 0xFFFF);
    writeStoreNumber(item, kVidMask32, 4, mask & 0xFFFFFFFF);
    writeStoreNumber(item, kVidMask64, 8, mask);
}

String storeEntryText(QX5_Item* item) {
    uint32_t size = QX5_getUtf8(item, kVidText, nullptr, 0);
    if (size == 0)
        return String();
    std::string utf8(size, '\0');
    QX5_getUtf8(item, kVidText, utf8.data(), size);
    utf8.resize(utf8.find('\0') == std::string::npos ? utf8.size() : utf8.find('\0'));
    return String(wxString::FromUTF8(utf8.data(), utf8.size()));
}

}  // namespace

bool loadStatusTextList(StatusTextList& list, QX5_Item* item) {
    uint64_t v = 0;
    list.flag = readStoreNumber(item, kVidFlag, 1, &v) && v != 0;
    if (readStoreNumber(item, kVidMask64, 8, &v) || readStoreNumber(item, kVidMask32, 4, &v) ||
        readStoreNumber(item, kVidMask16, 2, &v))
        list.mask = v;
    else
        list.mask = 0;
    uint16_t n = QX5_getItemCount(item, kTidEntry);
    if (n == 0)
        return false;
    std::vector<StatusTextList::Entry> entries(n);
    for (uint16_t i = 0; i < n; ++i) {
        QX5_Item* child = QX5_getItem(item, kTidEntry, i);
        StatusTextList::Entry& e = entries[i];
        e.code = readStoreNumber(child, kVidCode, 2, &v) ? uint16_t(v) : 0;
        uint64_t m = 0;
        if (readStoreNumber(child, kVidMask64, 8, &m) && m != 0)
            e.mask = m;
        else if (readStoreNumber(child, kVidMask32, 4, &m) && m != 0)
            e.mask = m;
        else
            e.mask = readStoreNumber(child, kVidMask16, 2, &m) ? m : 0;
        e.text = storeEntryText(child);
    }
    list.setEntries(std::move(entries));
    return true;
}

bool saveStatusTextList(const StatusTextList& list, QX5_Item* item) {
    // Checked first, so that a list too long to store leaves the old one.
    auto count = narrow_cast<uint16_t>(list.entries().size());
    writeStoreNumber(item, kVidFlag, 1, list.flag ? 1 : 0);
    if (list.mask != 0) {
        writeStoreMask(item, list.mask);
    } else {
        QX5_deleteValue(item, kVidMask16);
        QX5_deleteValue(item, kVidMask32);
        QX5_deleteValue(item, kVidMask64);
    }
    QX5_deleteItems(item, kTidEntry);
    if (count == 0)
        return true;
    QX5_appendItems(item, kTidEntry, count);
    std::vector<unsigned char> utf8;
    for (uint16_t i = 0; i < count; ++i) {
        QX5_Item* child = QX5_getItem(item, kTidEntry, i);
        const StatusTextList::Entry& e = list.entries()[i];
        writeStoreNumber(child, kVidCode, 2, e.code);
        writeStoreMask(child, e.mask);
        toUtf8Bytes(e.text, utf8);
        QX5_setUtf8(child, kVidText, reinterpret_cast<const char*>(utf8.data()));
    }
    return true;
}

}  // namespace vorn
