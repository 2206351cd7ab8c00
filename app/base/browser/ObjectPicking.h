#pragma once
// The window-free rules of the object picker: the search text turned into
// name patterns, which rows a tab hides, how far the dialog grows when its
// category pane opens, where a dialog placed at the mouse goes, and the
// state every picker of a run shares (the last search text and category,
// the grouping flag and the sort mode).
//
// GUI thread only.

#include "framework/core/FolderScan.h"
#include "framework/core/String.h"

#include <vector>

namespace vorncom {
class Category;
class MetaObject;
}  // namespace vorncom

// The search box's text as a pattern list text: trimmed, empty for no
// search; otherwise "*" + text + "*" with every "**" made "*", so a user's
// own leading or trailing star is not doubled. Parts split at ";" form the
// patterns, so "a;b" gives "*a" and "b*".
vorn::String objectSearchPatternText(const vorn::String& text);
// The non-empty ";" parts of that text, in order.
std::vector<vorn::String> objectSearchPatterns(const vorn::String& text);

// Whether a tab hides the row of the object: a row without object never;
// a row outside the chosen category (null: all) always; else one whose name
// matches none of the patterns (an empty list hides nothing).
bool objectRowHidden(const vorncom::MetaObject* object, const vorncom::Category* category,
                     const vorn::WildcardList& patterns);

// How far the dialog grows to the left when its category pane opens: 155
// for a saved pane width of at most 150, else that width plus 5.
int categoryPaneGrowth(int savedCategoriesWidth);

// The start of a window of the given extent centred on point along one
// axis and kept inside the area [areaStart, areaStart + areaExtent): first
// reduced so that start + extent <= areaStart + areaExtent - 1, then raised
// to at least areaStart.
int placeCentredInArea(int point, int extent, int areaStart, int areaExtent);

// Shared by every picker of a run. Each picker reads the grouping flag and
// the sort mode from the user settings as it opens and writes them back as
// it closes; the search text and the category live only as long as the
// process.
struct ObjectPickerState {
    vorn::String searchText;
    vorn::String categoryName;
    bool grouped = false;
    int sortMode = 1;  // 0 none, 1 ascending, 2 descending
};
ObjectPickerState& objectPickerState();
// Back to a fresh run's state (tests).
void resetObjectPickerState();

// The user settings keys of the picker.
inline constexpr const wchar_t* kObjectSelectSortKey = L"object_select_sort";
inline constexpr const wchar_t* kObjectSelectGroupKey = L"object_select_group";
inline constexpr const wchar_t* kObjectSelectElement = L"object_select";
