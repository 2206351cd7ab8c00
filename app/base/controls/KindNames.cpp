/*
 * Translates between configuration names and integer kinds through three fixed tables, each built
 * on the first call of its function and shared from then on. The constructor feeds every entry
 * into two maps, one per direction, and into a list that keeps the order. Lookups only read, and a
 * miss yields the default value or an empty name instead of an exception.
 */
#include "app/base/controls/KindNames.h"

namespace vorn {

KindNameTable::KindNameTable(int defaultValue, std::initializer_list<std::pair<const wchar_t*, int>> entries)
    : m_default(defaultValue) {
    for (const auto& [text, value] : entries) {
        const String name(text);
        // emplace leaves an existing key alone, so the first entry wins in both maps: of two names
        // for one value, name() gives the earlier, while the list keeps both.
        m_byName.emplace(name, value);
        m_byValue.emplace(value, name);
        m_entries.push_back({name, value});
    }
}

// The default can also be a listed value: "Unknown" and an unlisted device name both give 0, and
// only found tells them apart.
int KindNameTable::value(const String& name, bool* found) const {
    const auto it = m_byName.find(name);
    if (found) *found = it != m_byName.end();
    return it != m_byName.end() ? it->second : m_default;
}

const String& KindNameTable::name(int value) const {
    // Static because the function returns a reference, which must outlive the call.
    static const String empty;
    const auto it = m_byValue.find(value);
    return it != m_byValue.end() ? it->second : empty;
}

const KindNameTable& portKindNames() {
    // "VectorCAN" came after "KvaserCAN" with the next free value of its
    // day; the entry order is kept as it grew.
    static const KindNameTable table(-1, {{L"", -1},
                                          {L"COM", 0},
                                          {L"VSB", 1},
                                          {L"USB", 2},
                                          {L"Simulator", 3},
                                          {L"FTDI", 4},
                                          {L"HID", 5},
                                          {L"PCAN", 6},
                                          {L"Ethernet", 7},
                                          {L"ZeravidCAN", 8},
                                          {L"DebugCAN", 9},
                                          {L"XcpCAN", 10},
                                          {L"KvaserCAN", 11},
                                          {L"VectorCAN", 15},
                                          {L"vCAN_UDP", 12},
                                          {L"XcpTCP", 13},
                                          {L"XcpUDP", 14}});
    return table;
}

// Values hold only within their own table: "HID" is 3 here but 5 among the port kinds.
const KindNameTable& controllerDeviceKindNames() {
    static const KindNameTable table(
        0, {{L"Unknown", 0}, {L"VornPotBox", 1}, {L"Midi", 2}, {L"HID", 3}, {L"ShuttleXpress", 4}});
    return table;
}

const KindNameTable& controllerControlKindNames() {
    static const KindNameTable table(0, {{L"Unknown", 0},
                                         {L"Encoder", 1},
                                         {L"EncoderButton", 2},
                                         {L"Button", 3},
                                         {L"CC", 4},
                                         {L"JogWheel", 5}});
    return table;
}

}  // namespace vorn
