/*
 * Carries colours between the core colour model and wx. A theme id becomes a SmartColour, whose
 * current value is turned into a wxColour, so overrides set for the dark theme reach callers of
 * themeColour. In the other direction, installColourServices hands the model two functions, one
 * reading the platform's system colours and one resolving theme ids. Gradient drawing and the HTML
 * page of a tip build on the same conversions.
 */
#include "framework/gui/controls/Colours.h"

#include "framework/core/ModelProxyFold.h"
#include "framework/gui/shell/App.h"

#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdint>

namespace vorn::gui::wx {

// ---- toolkit conversions ------------------------------------------------------------

ColourRgba toRgba(const wxColour& colour) {
    if (!colour.IsOk()) return kOpaqueBlack;
    return ColourRgba{colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
}

wxColour toWxColour(const ColourRgba& colour) { return wxColour(colour.red, colour.green, colour.blue, colour.alpha); }

wxColour toWxColour(const SmartColour& colour) { return toWxColour(colour.value()); }

// ---- theme colours ------------------------------------------------------------------------

wxColour themeColour(int id) { return toWxColour(SmartColour(id)); }

wxColour blendThemeColours(int idA, int idB, double t) { return blendColours(themeColour(idA), themeColour(idB), t); }

wxColour blendColours(const wxColour& c1, const wxColour& c2, double t) {
    auto mix = [t](unsigned char a, unsigned char b) {
        // Worked out in double and truncated: from 10 to 20 at t = 0.25 gives 12.5, stored as 12.
        // Nothing clamps t, so callers keep it within 0 to 1 for the result to fit a byte.
        return static_cast<unsigned char>(int((double(b) - double(a)) * t + double(a)));
    };
    return wxColour(mix(c1.Red(), c2.Red()), mix(c1.Green(), c2.Green()), mix(c1.Blue(), c2.Blue()), 255);
}

wxColour contrastingTextColour(const wxColour& background) {
    // Summed in this order: grey 128 must come out at 127.
    const int luma = int(0.587 * background.Green() + 0.299 * background.Red() + 0.114 * background.Blue());
    // A luma of 128 leaves 127 and gets black text; 127 leaves 128 and gets white. Grey 128,
    // summed to 127, therefore gets white.
    return 255 - luma < 128 ? *wxBLACK : *wxWHITE;
}

wxColour namedColour(const String& name) {
    IColourSource* entry = namedGroup().findEntry(name);
    ColourRgba value = kOpaqueBlack;
    if (entry) entry->colour(value);
    return toWxColour(value);
}

namespace {

ColourRgba readPlatformColour(int index) {
    // Before the toolkit has opened its display the platform has no colours
    // to give.
    if (!gdk_display_get_default()) return classicSystemColour(index);
    const wxColour colour = wxSystemSettings::GetColour(static_cast<wxSystemColour>(index));
    // An index the platform has no valid colour for falls back to the classic table as well.
    return colour.IsOk() ? toRgba(colour) : classicSystemColour(index);
}

uint32_t modelThemeColour(int id) { return packRgba(toRgba(themeColour(id))); }

}  // namespace

void installColourServices() {
    setSystemColourReader(&readPlatformColour);
    setThemeColourLookup(&modelThemeColour);
}

// Writes the same ids in both themes, so a call in the light theme clears what an earlier dark
// call set. The table holds red, green and blue from the high byte down: 0x2D2D30 for id 15 splits
// into 45, 45 and 48.
void applyDarkThemeColours() {
    const bool dark = App::isDarkTheme();
    struct Entry {
        int id;
        uint32_t rgb;
    };
    static constexpr Entry kDark[] = {
        {4, 0x252526},  {5, 0x252526},  {7, 0xF1F1F1},  {8, 0xF1F1F1},  {18, 0xF1F1F1},
        {19, 0xF1F1F1}, {9, 0xFFFFFF},  {12, 0x1E1E1E}, {22, 0x1E1E1E}, {15, 0x2D2D30},
        {16, 0x3F3F46}, {20, 0x696972},
    };
    for (const Entry& e : kDark) {
        // An override with alpha 0 is none: the platform's colour shows.
        const ColourRgba value{static_cast<unsigned char>(e.rgb >> 16), static_cast<unsigned char>(e.rgb >> 8),
                               static_cast<unsigned char>(e.rgb), 255};
        setSystemColourOverride(e.id, dark ? value : ColourRgba{0, 0, 0, 0});
    }
    // The native controls (text fields, scroll bars, check marks) follow
    // GTK's theme, which has a dark variant of its own.
    if (GtkSettings* settings = gdk_display_get_default() ? gtk_settings_get_default() : nullptr)
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

// ---- gradients ---------------------------------------------------------------------------------

void drawGradient(wxDC& dc, const wxRect& rect, const Gradient& gradient, int orientation) {
    const bool columns = orientation == 1 || orientation == 3;
    const int n = columns ? rect.width : rect.height;
    if (n <= 0 || rect.width <= 0 || rect.height <= 0) return;
    const wxPen oldPen = dc.GetPen();
    for (int i = 0; i < n; ++i) {
        // The position stops short of 1: with n = 4 the lines take 0, 0.25, 0.5 and 0.75.
        dc.SetPen(wxPen(toWxColour(gradient.colourAt(double(i) / double(n))), 1, wxPENSTYLE_SOLID));
        // DrawLine leaves out its end point, while GetRight and GetBottom name the last pixel
        // inside, hence the + 1 on the far ends. Cases 0 and 3 count back from the far edge, which
        // reverses the gradient.
        switch (orientation) {
        case 0: dc.DrawLine(rect.x, rect.GetBottom() - i, rect.GetRight() + 1, rect.GetBottom() - i); break;
        case 1: dc.DrawLine(rect.x + i, rect.y, rect.x + i, rect.GetBottom() + 1); break;
        case 2: dc.DrawLine(rect.x, rect.y + i, rect.GetRight() + 1, rect.y + i); break;
        default: dc.DrawLine(rect.GetRight() - i, rect.y, rect.GetRight() - i, rect.GetBottom() + 1); break;
        }
    }
    dc.SetPen(oldPen);
}

// ---- HTML colours ------------------------------------------------------------------------------

HtmlColourText::HtmlColourText()
    : background(SmartColour(5).value()), text(SmartColour(8).value()), link(SmartColour(13).value()) {}

// The paragraph goes in as HTML: tags in it take effect, and plain text holding < or & has to be
// escaped by the caller.
void HtmlColourText::addParagraph(const String& paragraph) { body += String(L"<p>") + paragraph + String(L"</p>"); }

String HtmlColourText::toHtml() const {
    String html(L"<html><body");
    html += String(L" bgcolor=\"") + background.text() + String(L"\"");
    html += String(L" text=\"") + text.text() + String(L"\"");
    html += String(L" link=\"") + link.text() + String(L"\"");
    html += String(L">\n");
    html += body;
    html += String(L"\n</body>\n");
    html += String(L"</html>\n");
    return html;
}

}  // namespace vorn::gui::wx
