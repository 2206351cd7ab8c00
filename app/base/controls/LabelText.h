#pragma once
// The text of a label view: the unit references "$[name]" it may hold,
// filled in with the units of the named ECU object, and the escaped form
// in which its properties show a label that spans lines. Window-free.

#include "framework/core/String.h"

#include <functional>
#include <optional>
#include <vector>

namespace vorncom {
class ICalibration;
class Vyn;
}  // namespace vorncom

namespace vorn {

// One piece of a scanned label: plain text, or the name inside a unit
// reference.
struct LabelTextPiece {
    enum Kind { Text = 0, Reference = 1 };
    Kind kind = Text;
    String text;
    bool operator==(const LabelTextPiece&) const = default;
};

// "$[" name "]" is a reference; "$$" is one literal "$", so "$$[rpm]"
// reads as the text "$[rpm]"; a "$[" that no "]" closes, and any other
// "$", stay text. Neighbouring text is joined into one piece.
std::vector<LabelTextPiece> scanLabelText(const String& label);

// The units of the object a reference names; none removes the reference.
using LabelUnitsLookup = std::function<std::optional<String>(const String& name)>;
String labelDisplayText(const String& label, const LabelUnitsLookup& unitsOf);

// The units shown for the first object of the definition, in definition
// order, whose name equals name ignoring case; none when no object has it.
std::optional<String> unitsOfObjectNamed(const vorncom::Vyn& definition, const String& name,
                                         vorncom::ICalibration* calibration);

// Tab as backslash-t, line break as backslash-n, backslash doubled.
String escapeLabelText(const String& text);
// The reverse; a backslash before any other character (or at the end)
// is dropped together with that character.
String unescapeLabelText(const String& text);

}  // namespace vorn
