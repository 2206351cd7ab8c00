#pragma once
// Finds the object-name macros in label texts: "$[name]" names an object of
// the program, "$$" stands for one literal dollar sign. The scanner only
// reports where they are; the label views build the shown text from the
// records, copying the text outside them and replacing each record's outer
// range by the named object's value.
//
// Names are ASCII; any other character is plain text, so a label with
// accented words still has every macro found.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

// Four positions into the scanned text; valid while that text is neither
// changed nor freed.
struct MacroMatch {
    const wchar_t* outerBegin;  // what a caller replaces
    const wchar_t* outerEnd;
    const wchar_t* nameBegin;   // the macro's name (empty for an escape)
    const wchar_t* nameEnd;
};

// The records of the last scan, in text order. One list for the process,
// used on the GUI thread only.
const std::vector<MacroMatch>& macroMatches();

// Empties the match list and scans [begin, end): records "$[name]" with its
// outer range and name, and "$$" with its second dollar sign as outer range
// and an empty name. A "$[" without a closing "]" (or whose name holds a
// character outside ASCII) is plain text. Returns whether the scan reached
// the end of the text, which it always does.
bool scanMacros(const wchar_t* begin, const wchar_t* end);
// The text's own characters are scanned; the records point into text.
bool scanMacros(const String& text);

}  // namespace vorn
