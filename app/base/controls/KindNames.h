#pragma once
// The names the program gives its comms port kinds and its hardware
// controller device and control kinds, each kept once so that every reader
// and writer of a configuration spells them alike.

#include "framework/core/String.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace vorn {

// One vocabulary: names looked up without regard to case, values back to
// names, and the entries in the order they were added.
class KindNameTable {
public:
    struct Entry {
        String name;
        int value = 0;
    };

    KindNameTable(int defaultValue, std::initializer_list<std::pair<const wchar_t*, int>> entries);

    // The entry's value with found true, or the default value with found false.
    int value(const String& name, bool* found = nullptr) const;
    // The entry's name; the shared empty string when no entry has the value.
    const String& name(int value) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    int defaultValue() const { return m_default; }

private:
    struct NoCaseLess {
        bool operator()(const String& a, const String& b) const { return a.CmpNoCase(b) < 0; }
    };

    int m_default;
    std::map<String, int, NoCaseLess> m_byName;
    std::map<int, String> m_byValue;
    std::vector<Entry> m_entries;
};

// The comms port kinds ("COM" 0 ... "XcpUDP" 14); default -1.
const KindNameTable& portKindNames();
// The hardware controller device kinds ("Unknown" 0 ... "ShuttleXpress" 4); default 0.
const KindNameTable& controllerDeviceKindNames();
// The hardware controller control kinds ("Unknown" 0 ... "JogWheel" 5); default 0.
const KindNameTable& controllerControlKindNames();

}  // namespace vorn
