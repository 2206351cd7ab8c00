#pragma once
// The document area's rules for its tabs, without windows: the number that
// the first ten tabs show before their title and in the shortcut hint of
// their tool tip (1 to 9, then 0 for the tenth; none from the eleventh on),
// and which tab a script's key names.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <string>
#include <vector>

namespace vorn {

// n of "n: title" for the tab at index, or -1 when it shows no number.
int tabShortcutNumber(int index);
// "n: label" for the first ten tabs; the label as it is after them.
String numberedTabLabel(int index, const String& label);
// The tool tip with " (Ctrl-n)" appended for the first ten tabs.
String tabToolTipWithShortcut(int index, const String& toolTip);

// What a key is matched against, per tab in tab order.
struct TabKeyEntry {
    std::string scriptId;  // the script id of the tab's view; empty for none
    String title;
};

// The index of the tab the key names: an empty key names the current tab,
// a number or bool the tab at that index (-1 when out of range), a text
// first the tab whose view has that script id, else the first tab of that
// title (case-sensitive); -1 for none.
int findTabIndex(const Variant& key, int currentIndex, const std::vector<TabKeyEntry>& tabs);

}  // namespace vorn
