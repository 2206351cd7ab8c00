#pragma once
// Values between automation clients and the program: text between the
// UTF-16 of a BSTR and vorn::String, the value reader and result writer
// between an automation value and vorn::Variant, the type coercion that
// late-bound arguments go through (VariantChangeType), and the option
// readers: an options argument is an automation object whose named
// properties are read late-bound, absent when it does not have them. The
// readers never fail: absence is their answer.

#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/com/ComInterfaces.h"

#include <cstdint>
#include <string>

namespace vorn::automation {

using com::AutomationValue;

std::u16string toUtf16(const String& text);
// The characters over the text's length, NULs kept.
String stringFromBstr(const std::u16string& text);

// The value reader: integers to Int32 (8 and 16 bits) or UInt32 (32 bits),
// VT_I8/VT_UI8 to 64 bits, reals, text and booleans; every other kind to
// the null Variant.
Variant readVariant(const AutomationValue& value);
// The result writer: Int32 to VT_I4, UInt32 (and the colour and CAN
// identifier kinds) to VT_UI4, 64 bits to VT_I8/VT_UI8, reals, booleans and
// String text; Null to VT_NULL, every other kind to VT_EMPTY.
AutomationValue writeVariant(const Variant& value);

// VariantChangeType to one of VT_BSTR, VT_BOOL, VT_I4, VT_INT, VT_UI4,
// VT_UINT, VT_I8, VT_UI8, VT_R4, VT_R8; false when the value has no such form
// (null, objects, text that is no number).
bool changeType(const AutomationValue& value, com::VarType type, AutomationValue& out);

// The options object of an options argument: the object of VT_DISPATCH,
// null for every other kind. No reference is added.
com::IDispatch* optionsDispatch(const AutomationValue& options);

// One property of an options object, read with GetIDsOfNames and a property
// get; absent when the object has no such name, the get fails or gives an
// object.
Variant readOption(com::IDispatch* object, const String& name);
Variant readOption(const AutomationValue& options, const String& name);
// A value a client gives for a number of a type's range (a property's, a
// simulator field's): as readVariant reads it, but a VT_I4 or VT_INT keeps
// its sign (-1 is Int32 -1, not the 32 bits 4294967295), so that a negative
// number is refused where it does not fit rather than taken wrapped.
Variant readGivenValue(const AutomationValue& value);
Variant readGivenOption(const AutomationValue& options, const String& name);
bool readOptionText(const String& name, com::IDispatch* object, String& text);
String optionText(com::IDispatch* object, const String& name);
String optionText(const AutomationValue& options, const String& name);
bool readOptionBool(const String& name, com::IDispatch* object, bool& value);
bool optionBool(bool defaultValue, const String& name, com::IDispatch* object);
bool optionBool(bool defaultValue, const String& name, const AutomationValue& options);
// The property "toggle".
bool optionToggle(const AutomationValue& options, bool& value);
// Reads the boolean property with the flag's state as its default.
void setOptionFlag(uint32_t& word, const String& name, uint32_t flag, com::IDispatch* object);

// The file options word when a member gets no options.
inline constexpr uint32_t kDefaultFileOptions = 6;
enum AutomationFileOption : uint32_t {
    OverwriteAllow = 1,
    OverwriteSilent = 2,
    SaveModifiedDiscard = 4,
    SaveModifiedPrompt = 8,
    UpdateRecentFiles = 16,
};
// From 6, the properties "allowFileOverwrite", "silentFileOverwrite",
// "discardModifiedFiles", "promptSaveModified" and "updateRecentFiles" set or
// clear their flags when present, and so do the names of a file-options
// object's flags ("OverwriteAllow", "OverwriteSilent", "SaveModifiedDiscard",
// "SaveModifiedPrompt", "UpdateRecentFiles"), so that an options object that
// copies a file-options object means what it says. A file-options object
// gives its own flags, as fileOptionsOf reads them.
uint32_t fileOptionsFromOptions(com::IDispatch* object);
uint32_t fileOptionsFromOptions(const AutomationValue& options);

// Whether a value given for an options argument (a VARIANT of options, a
// file-options object) is one the members take: left out, null, or an
// object whose file options are truth values, each flag's two names
// agreeing. Anything else (a number, a text, a list) would read as no
// options and put the defaults in force, which discard a modified document;
// it is refused instead, with the reason in why.
bool optionsArgumentTaken(const AutomationValue& options, String& why);
// An argument refused before its member runs: the reason is the last error,
// which the caller is told.
void refuseArgument(const String& why);

// An options object over a JSON object a client sent by value: each key is a
// property (exact name), read as the JSON value reads. Count 1, the caller's.
com::IDispatch* newJsonOptions(VariantMap properties);

}  // namespace vorn::automation
