#pragma once
// The rules behind the in-place editors of one value of an ECU object that
// need no window: which editor fits the object, how a committed value is
// written (read, compare, write only a change), the name of a comm-code
// object's byte-order option, and what a key does in a knob editor's field.

#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorncom {
class ComType;
class MetaObject;
class Option;
class Vyn;
}  // namespace vorncom

// The flag bits handed to the editor factory.
enum ComTypeEditorFlag : uint32_t {
    kEditorEvenReadOnly = 0x1,  // an editor even for a read-only object
    kEditorKnob = 0x2,          // a knob edit, else a spin-knob edit
    kEditorTextOnly = 0x4,      // the knob (or spin) part hidden
    kEditorNativeCombo = 0x8,   // native combo boxes
};

enum class ComTypeEditorKind {
    None,
    Enumeration,
    CommCode,
    TwoState,
    SwitchPin,
    PwmPin,
    AnalogPin,
    CanId,
    ProgrammingKnob,
    Knob,
    OutputPin,
};

// First match: none for a read-only object (unless kEditorEvenReadOnly), an
// object without definition or one whose definition has no calibration; an
// enumeration; a comm code; a two-state value (the 1-byte flag type, or a
// mask of one bit); the pin roles switch input, PWM selector, analog input;
// then, unless an output pin, "can_id", a channel that modifies a map, or
// the knob; an output pin last.
ComTypeEditorKind chooseEditorKind(const vorncom::ComType& object, uint32_t flags);

// Writes raw at the site with write mode 2 when it differs from the stored
// raw value; true when it wrote. An unchanged commit records nothing.
bool writeRawIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorncom::Var& raw);
// The text converted at the site; text that does not convert writes nothing.
bool writeTextIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorn::String& text);

// The names tried for a comm-code object's byte-order option, in order: the
// object's name + " bigend"; for a name containing "CTele" also the name with
// its first "B" made "." (when it has one), then the name up to its first "W"
// with "." and the decimal 2k - 1 after it (k the number that followed the
// "W", 0 without one), each + " bigend".
std::vector<vorn::String> byteOrderOptionNames(const vorn::String& name);
// The first of those names that the definition holds; null for none.
vorncom::Option* findByteOrderOption(const vorncom::Vyn& definition, const vorn::String& name);

// What a key-down does in a knob editor's text field.
enum class KnobKeyAction { Commit, Cancel, StepUp, StepDown, Type };
// caretAtStart and wholeSelected describe the field: a sign key types a sign
// when the caret is at the start and the text is not wholly selected.
KnobKeyAction knobKeyAction(int keyCode, bool caretAtStart, bool wholeSelected);
// Whether the key is one of the sign keys ("+", "=", "-" and their keypad
// forms, the subtract key), which show the edit tip when they step.
bool isKnobSignKey(int keyCode);
// The object's steps a knob step takes: one with Ctrl (the finest), sixteen
// with Shift, else one; the application's step multiplier makes sixteen the
// default and Ctrl one.
int knobStepCount(bool ctrl, bool shift, bool stepMultiplier);
// The same with the object's own small and large increments: in coarse mode
// Ctrl takes the small one and everything else the large one; otherwise Ctrl
// takes exactly 1 (the finest), Shift the large one and a plain key the
// small one.
int knobStepSize(bool ctrl, bool shift, bool coarse, int smallIncrement, int largeIncrement);
