#pragma once
// The toolkit's side of the theme colours: conversions between smart colours
// and wxColour, the current colour of a theme colour id, colour helpers, the
// HTML colours of rich tips, gradient drawing, and the installation of the
// platform's system colours into the colour model (framework/core).

#include "framework/gui/controls/CoreTypes.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;

namespace vorn::gui::wx {

// The colour's red, green, blue and alpha.
ColourRgba toRgba(const wxColour& colour);
wxColour toWxColour(const ColourRgba& colour);
// The colour's current value; a fixed colour of a wxColour is
// SmartColour(toRgba(colour)).
wxColour toWxColour(const SmartColour& colour);

// The current colour of System entry id (through the theme's overrides).
wxColour themeColour(int id);
wxColour blendThemeColours(int idA, int idB, double t);
// Red, green and blue int((c2 - c1) * t + c1), truncated; alpha 255.
wxColour blendColours(const wxColour& c1, const wxColour& c2, double t);
// Black on light backgrounds, white on dark ones.
wxColour contrastingTextColour(const wxColour& background);
// The Named entry's colour; opaque black when there is none.
wxColour namedColour(const String& name);

// Gives the System entries the platform's colours (wxSystemSettings) and the
// models' fold headers and property rows their theme colours. The
// application object calls it when it is created.
void installColourServices();

// Makes the colour theme of the application object (App::isDarkTheme) what
// the windows show, before the first of them is made: in the dark theme the
// System entries the controls paint with take the dark colours and GTK
// draws the native controls in its dark variant; otherwise the entries show
// the platform's colours and GTK its light variant. Start-up calls it once
// the theme setting is read.
void applyDarkThemeColours();

// One line per column (orientations 1 left to right, 3 right to left) or
// row (0 bottom to top, 2 top to bottom), line i of n coloured colourAt(i / n).
void drawGradient(wxDC& dc, const wxRect& rect, const Gradient& gradient, int orientation);

// The page of a rich tip or notification, in the theme's colours at the time
// it was made.
class HtmlColourText {
public:
    HtmlColourText();

    void addParagraph(const String& text);
    String toHtml() const;

    SmartColour background;
    SmartColour text;
    SmartColour link;
    String body;
};

}  // namespace vorn::gui::wx
