#pragma once
// Where the user left a splitter's sash, kept as a setting: the text
// "first,second" holds the first and second pane extents in pixels, -1 for
// a side that is not held fixed ("240,-1"). The splitter window's
// stateSetting makes its property with splitterStateSetting.

#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <utility>

namespace vorn {

String splitterStateText(int first, int second);

// The two extents of a stored text: pieces split at ",", each a whole number
// in the base its text tells ("0x20" is 32); a piece that is not a number
// is 0, a missing or empty one -1 (free). False when the text asks for
// nothing: empty, or both sides free.
bool readSplitterState(const String& text, int& first, int& second);

// A settings property named key whose getter formats extents() and whose
// setter hands a stored text that asks for something to setSashPosition.
// Whatever the two callables refer to must outlive the property's use.
std::shared_ptr<SettingsProperty> splitterStateSetting(const String& key, std::function<std::pair<int, int>()> extents,
                                                       std::function<void(int, int)> setSashPosition);

}  // namespace vorn
