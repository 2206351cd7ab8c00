#pragma once
// Two pieces of function objects (definition objects whose values a user
// script computes: "getRaw", "setRaw", "rawFromReal", "realFromRaw",
// "getMinRaw", "getMaxRaw", "getAxes"): the array of site coordinates handed
// to those script functions, one script array of the function's context,
// and the test by which two function objects are the same when calibrations
// are compared. GUI thread only: the array is never shared between threads.

#include "app/base/scripting/ScriptArrays.h"
#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

// The coordinates argument of one function object's script binding: one
// array reused from call to call while the coordinate count stays the same.
class FxSiteArgument {
public:
    explicit FxSiteArgument(jscript::ScriptArrays& arrays) : m_arrays(arrays) {}
    ~FxSiteArgument();
    FxSiteArgument(const FxSiteArgument&) = delete;
    FxSiteArgument& operator=(const FxSiteArgument&) = delete;

    // The array for a site of count coordinates; a null coordinates pointer
    // reads every coordinate as 0.
    jscript::ScriptArrays::Handle siteArgument(uint32_t count, const uint32_t* coordinates);

private:
    jscript::ScriptArrays& m_arrays;
    jscript::ScriptArrays::Handle m_array = 0;
};

// Two function objects are the same when their names and their script texts
// are equal, character for character.
bool sameFunction(const String& nameA, const String& scriptA, const String& nameB, const String& scriptB);

}  // namespace vorn
