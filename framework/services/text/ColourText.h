#pragma once
// Colours written as text in archives, settings and layouts: "#" with two
// hexadecimal digits each for red, green and blue (opaque), or for alpha,
// red, green and blue; read back from those or from decimal lists
// "red, green, blue[, alpha]".

#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace vorn {

// "#RRGGBB" when alpha is 255, else "#AARRGGBB"; upper-case digits.
String colourToHex(const ColourRgba& colour);
// Three pairs give an opaque colour, four alpha first; anything else is
// false and leaves out unchanged.
bool colourFromHex(const String& text, ColourRgba& out);
// "#..." through colourFromHex; else three or four comma-separated decimal
// numbers (low 8 bits each); with three, alpha stays as it was.
bool colourFromText(const String& text, ColourRgba& out);

}  // namespace vorn
