/*
 * Splits the setting's text at semicolons, moves the entry to the front, trims from the back and
 * sets the rejoined text.
 */
#include "framework/core/RecentEntries.h"

#include "framework/core/Variant.h"

namespace vorn {

void addRecentEntry(SettingsProperty& setting, const String& entry) {
    StringList entries;
    String::split(entries, setting.get().toString(), L';', false);
    entries.remove(entry);
    entries.push_front(entry);
    while (entries.size() > kMaxRecentEntries) entries.pop_back();
    setting.set(Variant(entries.join(L";")));
}

}  // namespace vorn
