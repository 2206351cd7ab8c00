#pragma once
// Values between scripts and the program: the program's tagged variant,
// lists of text and the automation value. All work in the isolate's current
// context (entered, with a handle scope open). 64-bit integers cross as
// numbers only below 2^48 - 1 in magnitude, as decimal text otherwise.

#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/com/AutomationValue.h"

#include <v8.h>

#include <vector>

namespace jscript {

v8::Local<v8::Value> variantToValue(const vorn::Variant& value, v8::Isolate* isolate);
// Arrays to lists, other objects to maps of their enumerable string-named
// properties (index names skipped), numbers to doubles, strings, booleans;
// anything else the null variant.
vorn::Variant valueToVariant(v8::Local<v8::Value> value, v8::Isolate* isolate);

v8::Local<v8::Array> stringListToArray(v8::Isolate* isolate, const std::vector<vorn::String>& list);
// Each element's text when the value is an array; else an empty list.
std::vector<vorn::String> arrayToStringList(v8::Isolate* isolate, v8::Local<v8::Value> value);

// Unsigned 32-bit integers VT_UI4, other 32-bit integers VT_I4, other
// numbers VT_R8, booleans VT_BOOL, strings VT_BSTR, null VT_NULL, anything
// else VT_EMPTY.
vorn::com::AutomationValue valueToAutomation(v8::Isolate* isolate, v8::Local<v8::Value> value);
v8::Local<v8::Value> automationToValue(v8::Isolate* isolate, const vorn::com::AutomationValue& value);

// An argument's text; false, with the script's exception pending, when its
// conversion threw (the operation then does not run).
bool textArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index, vorn::String& out);

}  // namespace jscript
