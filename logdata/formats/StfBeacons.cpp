/*
 * Converts CAN identifiers and beacon records between store items and plain values. The identifier
 * sits in one of two alternative values: reading tries them in turn, and writing deletes the one
 * not used. Beacons go through a cycle of read, edit and write, in which readBeacons numbers each
 * record by its item's position and writeBeacons finds the items again by those numbers. The
 * numbers therefore hold only while the parent's beacon items stay unchanged in between.
 */
#include "logdata/formats/StfBeacons.h"

#include <algorithm>

namespace yev::stf {

namespace {

constexpr int kVidShortCanId = 1124;
constexpr int kVidLongCanId = 1144;
constexpr uint16_t kTidBeacon = 137;

}  // namespace

uint32_t readLoggerCanId(const Corvane5::Item& item) {
    bool found = false;
    // The found flag decides, not the value, so a stored short form of 0 still counts. If both
    // forms exist, the short one wins.
    const uint16_t shortForm = item.getValue<uint16_t>(kVidShortCanId, uint16_t(0), &found);
    if (found) return vorn::CanId::fromShortForm(shortForm).value();
    const uint32_t longForm = item.getValue<uint32_t>(kVidLongCanId, 0u, &found);
    if (found) return vorn::CanId::fromLongForm(longForm).value();
    return 0;
}

void writeLoggerCanId(Corvane5::Item& item, uint32_t identifier) {
    const vorn::CanId id(identifier);
    if ((identifier & vorn::CanId::kExtended) != 0) {
        // A short value left behind would hide the new identifier, as readLoggerCanId looks at it
        // first.
        item.deleteValue(kVidShortCanId);
        item.setValue<uint32_t>(kVidLongCanId, id.longForm());
    } else {
        item.deleteValue(kVidLongCanId);
        item.setValue<uint16_t>(kVidShortCanId, id.shortForm());
    }
}

std::vector<BeaconRecord> readBeacons(const Corvane5::Item& parent) {
    std::vector<BeaconRecord> beacons;
    int32_t number = 0;
    for (const Corvane5::Item& item : parent.children(kTidBeacon)) {
        BeaconRecord b;
        b.milliseconds = item.getValue<uint16_t>(1067, uint16_t(0));
        b.second = item.getValue<uint8_t>(1068, uint8_t(0));
        b.minute = item.getValue<uint8_t>(1069, uint8_t(0));
        b.hour = item.getValue<uint8_t>(1070, uint8_t(0));
        b.day = item.getValue<uint8_t>(1071, uint8_t(0));
        b.month = item.getValue<uint8_t>(1072, uint8_t(0));
        b.year = item.getValue<uint16_t>(1073, uint16_t(0));
        b.type = item.getValue<uint8_t>(1074, uint8_t(0));
        b.timeMs = item.getValue<uint32_t>(1018, 0u);
        b.flagA = item.getValue<uint8_t>(1097, uint8_t(1));
        b.flagB = item.getValue<uint8_t>(1104, uint8_t(1));
        b.extra = item.getValue<uint8_t>(6017, uint8_t(0));
        b.name = item.getUtf16(1002);
        b.text = item.getUtf16(1135);
        // The store keeps value 6047 in one byte.
        bool coded = false;
        // The flag tells a stored 0 from a missing value, which becomes -1.
        const uint8_t code = item.getValue<uint8_t>(6047, uint8_t(0), &coded);
        b.code = coded ? int32_t(code) : -1;
        b.itemNumber = number++;
        beacons.push_back(std::move(b));
    }
    return beacons;
}

void writeBeacons(Corvane5::Item& parent, std::vector<BeaconRecord>& beacons) {
    const int32_t existing = parent.childCount(kTidBeacon);
    std::vector<Corvane5::Item> items;
    // Taken before anything is appended or removed, so a record's number still means the position
    // it was read from.
    for (int32_t i = 0; i < existing; ++i) items.push_back(parent.childAt(kTidBeacon, uint32_t(i)));
    std::vector<bool> kept(items.size(), false);
    std::vector<Corvane5::Item> written;
    for (BeaconRecord& b : beacons) {
        Corvane5::Item item;
        // Each item can be claimed once. With items 0, 1, 2 and records numbered 2, 0, 0, the
        // first two records reuse items 2 and 0, the third gets an appended item, and item 1 is
        // removed below.
        if (b.itemNumber >= 0 && b.itemNumber < existing && !kept[size_t(b.itemNumber)]) {
            item = items[size_t(b.itemNumber)];
            kept[size_t(b.itemNumber)] = true;
        } else {
            item = parent.appendChild(kTidBeacon);
        }
        // Stored even when null, to keep this list parallel to the records; such a record ends
        // with number -1.
        written.push_back(item);
        if (!item) continue;
        item.setValue<uint16_t>(1067, b.milliseconds);
        item.setValue<uint8_t>(1068, b.second);
        item.setValue<uint8_t>(1069, b.minute);
        item.setValue<uint8_t>(1070, b.hour);
        item.setValue<uint8_t>(1071, b.day);
        item.setValue<uint8_t>(1072, b.month);
        item.setValue<uint16_t>(1073, b.year);
        item.setValue<uint8_t>(1074, b.type);
        item.setValue<uint32_t>(1018, b.timeMs);
        item.setValue<uint8_t>(1097, b.flagA);
        item.setValue<uint8_t>(1104, b.flagB);
        item.setValue<uint8_t>(6017, b.extra);
        item.setUtf16OrDelete(1002, b.name);
        item.setUtf16OrDelete(1135, b.text);
        // A code that does not fit is stored as none: 300 deletes the value, where a bare cast
        // would store 44.
        if (b.code >= 0 && b.code <= 0xFF)
            item.setValue<uint8_t>(6047, uint8_t(b.code));
        else
            item.deleteValue(6047);
    }
    for (size_t i = items.size(); i-- > 0;)
        if (!kept[i]) items[i].remove();
    // Numbers follow the items as they now stand.
    for (size_t i = 0; i < beacons.size(); ++i) beacons[i].itemNumber = written[i] ? written[i].index() : -1;
}

}  // namespace yev::stf
