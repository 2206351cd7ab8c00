#pragma once
// Two pieces of function objects (definition objects whose values a user
// script computes: "getRaw", "setRaw", "rawFromReal", "realFromRaw",
// "getMinRaw", "getMaxRaw", "getAxes"): the array of site coordinates handed
// to those script functions, and the test by which two function objects are
// the same when calibrations are compared. The script engine reaches the
// arrays through IScriptArrays. GUI thread only: the array is never shared
// between threads.

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

// The script arrays of one script context, by handle; 0 is no array.
class IScriptArrays {
public:
    using Handle = uint64_t;
    virtual ~IScriptArrays() = default;
    // A new array of that length kept alive until released.
    virtual Handle newArray(uint32_t length) = 0;
    virtual uint32_t length(Handle array) const = 0;
    // Element index becomes the value as an unsigned integer number.
    virtual void setUnsigned(Handle array, uint32_t index, uint32_t value) = 0;
    virtual void release(Handle array) = 0;
};

// The coordinates argument of one function object's script binding: one
// array reused from call to call while the coordinate count stays the same.
class FxSiteArgument {
public:
    explicit FxSiteArgument(IScriptArrays& arrays) : m_arrays(arrays) {}
    ~FxSiteArgument();
    FxSiteArgument(const FxSiteArgument&) = delete;
    FxSiteArgument& operator=(const FxSiteArgument&) = delete;

    // The array for a site of count coordinates; a null coordinates pointer
    // reads every coordinate as 0.
    IScriptArrays::Handle siteArgument(uint32_t count, const uint32_t* coordinates);

private:
    IScriptArrays& m_arrays;
    IScriptArrays::Handle m_array = 0;
};

// Two function objects are the same when their names and their script texts
// are equal, character for character.
bool sameFunction(const String& nameA, const String& scriptA, const String& nameB, const String& scriptB);

}  // namespace vorn
