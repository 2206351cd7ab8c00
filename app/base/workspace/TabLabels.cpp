/*
 * Turns tab positions into the digits 1 to 9 and 0, and finds the tab a script's key means. Since
 * 0 is the tenth tab's digit, numberedTabLabel and tabToolTipWithShortcut treat only a negative
 * result as "no number".
 */
#include "app/base/workspace/TabLabels.h"

#include "framework/core/Translator.h"

namespace vorn {

int tabShortcutNumber(int index) {
    if (index < 0 || index > 9) return -1;
    return index == 9 ? 0 : index + 1;
}

String numberedTabLabel(int index, const String& label) {
    const int n = tabShortcutNumber(index);
    return n < 0 ? label : String(String::Format("%d: ", n)) + label;
}

String tabToolTipWithShortcut(int index, const String& toolTip) {
    const int n = tabShortcutNumber(index);
    return n < 0 ? toolTip : toolTip + String(tr(" (Ctrl-%0)").arg(n));
}

int findTabIndex(const Variant& key, int currentIndex, const std::vector<TabKeyEntry>& tabs) {
    const int count = static_cast<int>(tabs.size());
    const uint32_t type = key.type();
    if (type == Variant::Null) return currentIndex >= 0 && currentIndex < count ? currentIndex : -1;
    // Bool and the numeric kinds.
    if (type >= Variant::Bool && type <= Variant::Float + 1) {
        // Compared as 64 bits before narrowing, so a huge index gives -1 instead of wrapping to an
        // existing tab.
        const int64_t index = key.toInt64();
        return index >= 0 && index < count ? static_cast<int>(index) : -1;
    }
    // A text of digits such as "2" is matched as id or title, not as an index. A later tab's id
    // wins over an earlier tab's title.
    const std::string text(key.toString().utf8_str());
    for (int i = 0; i < count; ++i)
        if (!tabs[size_t(i)].scriptId.empty() && tabs[size_t(i)].scriptId == text) return i;
    const String title(wxString::FromUTF8(text.c_str()));
    for (int i = 0; i < count; ++i)
        if (tabs[size_t(i)].title == title) return i;
    return -1;
}

}  // namespace vorn
